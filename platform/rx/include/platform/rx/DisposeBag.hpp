#pragma once
// Holds subscriptions for as long as its owner lives: destroying the bag (or
// assigning a fresh one over it) ends every subscription it holds.
#include <mutex>
#include <vector>

#include "platform/rx/Disposable.hpp"

namespace platform::rx {

class DisposeBag {
public:
    DisposeBag() = default;
    ~DisposeBag();
    DisposeBag(const DisposeBag&) = delete;
    DisposeBag& operator=(const DisposeBag&) = delete;
    /// Takes over the other bag's subscriptions; the other bag is left empty.
    DisposeBag(DisposeBag&& other) noexcept;
    /// Ends this bag's subscriptions first, then takes over the other's.
    DisposeBag& operator=(DisposeBag&& other) noexcept;

    void insert(Disposable disposable);
    /// How many subscriptions the bag holds (ended ones included).
    std::size_t count() const;

private:
    void disposeAll();

    mutable std::mutex mutex_;
    std::vector<Disposable> disposables_;
};

}  // namespace platform::rx
