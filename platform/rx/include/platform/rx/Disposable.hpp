#pragma once
// A handle on a subscription or another resource that ends once. Copies share
// the resource; dropping a handle does not end it (keep it in a DisposeBag).
#include <functional>
#include <memory>

namespace platform::rx {

class DisposeBag;

class Disposable {
public:
    /// A handle with nothing to end.
    Disposable() = default;
    /// Runs `action` on the first dispose() and then releases it.
    explicit Disposable(std::function<void()> action);

    static Disposable empty() { return Disposable(); }

    /// Ends the resource; later calls do nothing. Thread-safe.
    void dispose() const;
    bool isDisposed() const;

    /// Hands the subscription to `bag`, which ends it when the bag ends.
    void disposed(DisposeBag& bag) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform::rx
