#pragma once
// One scheduled clock callback, shared by the clock that fires it and the
// handles that may cancel it. Whoever wins the state change from pending owns
// the callback: the clock calls it, a cancel destroys it.
#include <atomic>
#include <cstdint>

#include "platform/concurrency/Clock.hpp"

namespace platform::detail {

struct TimerEntry {
    enum State : int { pending, fired, cancelled };

    TimerEntry(Clock::time_point d, std::uint64_t seq, Clock::Callback cb)
        : deadline(d), sequence(seq), callback(std::move(cb)) {}

    bool claim(State to) noexcept {
        int expected = pending;
        return state.compare_exchange_strong(expected, to, std::memory_order_acq_rel);
    }

    /// Fires the callback if still pending; returns whether it ran.
    bool fire() {
        if (!claim(fired)) return false;
        Clock::Callback cb = std::move(callback);
        cb();
        return true;
    }

    const Clock::time_point deadline;
    const std::uint64_t sequence;
    std::atomic<int> state{pending};
    Clock::Callback callback;
};

/// Min-heap order: earlier deadline first, then earlier sequence.
struct TimerEntryLater {
    template <class P>
    bool operator()(const P& a, const P& b) const noexcept {
        if (a->deadline != b->deadline) return a->deadline > b->deadline;
        return a->sequence > b->sequence;
    }
};

}  // namespace platform::detail
