#pragma once
// The live clock: the steady clock, with one timer thread (started on first
// use) that fires callbacks at their deadlines.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/concurrency/ClockSource.hpp"
#include "platform/concurrency/detail/TimerEntry.hpp"

namespace platform::detail {

class LiveClock final : public ClockSource {
public:
    /// The process-wide instance (never destroyed: its thread outlives main).
    static const std::shared_ptr<LiveClock>& shared();

    Clock::time_point now() const noexcept override;
    std::chrono::system_clock::time_point wallNow() const noexcept override;
    TimerHandle schedule(Clock::time_point deadline, Clock::Callback callback) override;

    /// Timers held, pending or cancelled ahead of their deadline.
    std::size_t heldTimers();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    static constexpr std::size_t kFirstSweep = 64;

    std::vector<std::shared_ptr<TimerEntry>> heap_;
    std::size_t sweepAt_ = kFirstSweep;  // heap size at which cancelled timers are swept out
    std::uint64_t sequence_ = 0;
    bool started_ = false;
};

}  // namespace platform::detail
