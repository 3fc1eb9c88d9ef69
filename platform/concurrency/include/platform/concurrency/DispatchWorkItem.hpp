#pragma once
// A block that can be submitted to queues and cancelled before it starts.
// Copies share one item.
#include <atomic>
#include <functional>
#include <memory>

namespace platform {

class DispatchWorkItem {
public:
    explicit DispatchWorkItem(std::function<void()> block)
        : state_(std::make_shared<State>(std::move(block))) {}

    /// Runs the block now, unless the item was cancelled.
    void perform() const {
        if (!state_->cancelled.load()) state_->block();
    }
    /// Stops runs that have not started yet; a running block finishes.
    void cancel() const noexcept { state_->cancelled.store(true); }
    bool isCancelled() const noexcept { return state_->cancelled.load(); }

private:
    struct State {
        explicit State(std::function<void()> b) : block(std::move(b)) {}
        std::function<void()> block;
        std::atomic<bool> cancelled{false};
    };
    std::shared_ptr<State> state_;
};

}  // namespace platform
