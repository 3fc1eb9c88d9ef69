#pragma once
// Owns the cancel function of a repeating scheduler action: replacing or
// dropping the holder stops the repetition (the scheduler's own cancel
// function does not stop it when dropped).
#include <utility>

#include "ZNTChronel/Scheduler.hpp"

namespace nimbl::detail {

class RepeatingTimer {
public:
    RepeatingTimer() = default;
    explicit RepeatingTimer(zntchronel::Scheduler::Cancel cancel) : cancel_(std::move(cancel)) {}
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;
    RepeatingTimer(RepeatingTimer&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    RepeatingTimer& operator=(RepeatingTimer&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    ~RepeatingTimer() { cancel(); }

    bool isSet() const noexcept { return static_cast<bool>(cancel_); }
    /// Stops the repetition; the holder stays set (as a called handle does).
    void call() {
        if (cancel_) cancel_();
    }
    void cancel() {
        if (cancel_) std::exchange(cancel_, nullptr)();
    }

private:
    zntchronel::Scheduler::Cancel cancel_;
};

}  // namespace nimbl::detail
