#pragma once
// Cancels what it holds when cancelled or destroyed. Store it in a set of
// cancellables to keep a subscription alive for as long as its owner.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/combine/Subscription.hpp"

namespace platform::combine {

class AnyCancellable {
public:
    AnyCancellable() = default;
    explicit AnyCancellable(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    explicit AnyCancellable(std::shared_ptr<Cancellable> cancellable)
        : cancel_([c = std::move(cancellable)] { c->cancel(); }) {}
    AnyCancellable(AnyCancellable&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    AnyCancellable& operator=(AnyCancellable&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    AnyCancellable(const AnyCancellable&) = delete;
    AnyCancellable& operator=(const AnyCancellable&) = delete;
    ~AnyCancellable() { cancel(); }

    void cancel() {
        if (auto c = std::exchange(cancel_, nullptr)) c();
    }
    void store(std::vector<AnyCancellable>& set) && { set.push_back(std::move(*this)); }

private:
    std::function<void()> cancel_;
};

}  // namespace platform::combine
