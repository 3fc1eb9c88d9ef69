#pragma once
// The one clock of the process. Every sleep, timer, dispatch-after, time-out
// and animation reads it. Live it is the steady clock (time since boot) with a
// timer thread; under test it is a ManualClock that moves only when the test
// advances it. Clock also satisfies the standard Clock requirements, so
// std::chrono arithmetic works on its time points.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class ClockSource;
class TimerHandle;

class Clock {
public:
    using rep = std::int64_t;
    using period = std::nano;
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static constexpr bool is_steady = true;

    /// Runs once at its deadline. Live it runs on the timer thread, under a
    /// manual clock on the thread that advances time: keep it short and hand
    /// real work to an executor.
    using Callback = std::move_only_function<void()>;

    /// Monotonic time since an arbitrary epoch (system uptime when live).
    static time_point now() noexcept;
    /// Wall-clock time. Live the system clock; under a manual clock a settable
    /// start that moves with the manual time.
    static std::chrono::system_clock::time_point wallNow() noexcept;

    /// Calls `callback` once `now() >= deadline`. Deadlines in the past are
    /// due at once. Callbacks run in deadline order, equal deadlines in the
    /// order they were scheduled.
    static TimerHandle schedule(time_point deadline, Callback callback);
    static TimerHandle scheduleAfter(duration delay, Callback callback);

    /// The installed source.
    static ClockSource& source() noexcept;
    static bool isManual() noexcept;

    /// Installs a source (nullptr restores the live clock) and returns the
    /// previous one. Not for use while other threads read the clock; the test
    /// world and the host call it.
    static std::shared_ptr<ClockSource> install(std::shared_ptr<ClockSource> source);

    /// Seconds as a duration (rounded to the nanosecond) and back.
    static duration fromSeconds(double seconds) noexcept;
    static double toSeconds(duration d) noexcept;
};

}  // namespace platform
