#pragma once
// The test clock: time moves only when advanced. Due callbacks run in
// deadline order, equal deadlines first-in first-out, each with now() set to
// its deadline. Safe to use from several threads (the threaded test mode).
//
// Most tests do not drive it directly: Runtime::advance and the test world's
// advance() interleave it with the executors so that work a callback starts
// runs before the next deadline is reached.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/concurrency/ClockSource.hpp"
#include "platform/concurrency/detail/TimerEntry.hpp"

namespace platform {

class ManualClock final : public ClockSource {
public:
    /// The default start: one hour of uptime, and 2024-01-01 00:00:00 UTC on
    /// the wall clock.
    static constexpr Clock::time_point defaultStart{std::chrono::hours(1)};
    static std::chrono::system_clock::time_point defaultWallStart() noexcept;

    explicit ManualClock(Clock::time_point start = defaultStart,
                         std::chrono::system_clock::time_point wallStart = defaultWallStart());

    Clock::time_point now() const noexcept override;
    std::chrono::system_clock::time_point wallNow() const noexcept override;
    TimerHandle schedule(Clock::time_point deadline, Clock::Callback callback) override;
    bool isManual() const noexcept override { return true; }

    /// The earliest pending deadline.
    std::optional<Clock::time_point> nextDeadline() const;
    /// Pending (not fired, not cancelled) callbacks.
    std::size_t pendingCount() const;
    /// How many callbacks were ever scheduled: a mark to look back to.
    std::uint64_t scheduledCount() const;
    /// The deadlines of the pending callbacks scheduled after the mark
    /// `scheduledCount()` gave, earliest first.
    std::vector<Clock::time_point> pendingDeadlinesSince(std::uint64_t mark) const;

    /// Fires the earliest pending callback whose deadline is <= `limit`,
    /// first moving now() to its deadline when that is later. Returns false
    /// when nothing is due by `limit`.
    bool fireNext(Clock::time_point limit);
    /// Fires every callback due by now(); returns how many ran.
    std::size_t fireDue();
    /// Moves time forward by `d`, firing what falls due in order; ends at
    /// now() + d. Nothing else runs in between (see Runtime::advance).
    void advance(Clock::duration d);
    /// Moves now() to `t` without firing anything (never backwards).
    void setNow(Clock::time_point t);
    /// Sets the wall-clock time that corresponds to the current now().
    void setWallTime(std::chrono::system_clock::time_point wall);

    /// When set, a callback scheduled at or before now() runs at once on the
    /// scheduling thread instead of waiting for the next fire (threaded mode).
    void setFiresDueCallbacksOnSchedule(bool on) { firesOnSchedule_ = on; }
    /// Drops every pending callback without running it.
    void clear();

private:
    std::shared_ptr<detail::TimerEntry> popDue(Clock::time_point limit);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<detail::TimerEntry>> heap_;
    std::atomic<std::int64_t> now_;
    std::atomic<std::int64_t> wallOffset_;  // wall ns since 1970 minus now_ ns
    std::uint64_t sequence_ = 0;
    std::atomic<bool> firesOnSchedule_{false};
};

}  // namespace platform
