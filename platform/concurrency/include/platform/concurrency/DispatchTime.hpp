/*
 * Turns clock readings into unsigned nanosecond counts, shifts them by intervals and converts them
 * back to Clock time points. The largest 64-bit value doubles as the distant future, so a sum that
 * overflows becomes that marker. The double overloads build an interval first; the interval
 * operators settle never and the distant future before handing a signed count to offset.
 */
#pragma once
// A point on the dispatch timeline: nanoseconds of the Clock's monotonic time
// (uptime), with a distant future that never comes. Arithmetic saturates.
#include <compare>
#include <cstdint>
#include <limits>

#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/DispatchTimeInterval.hpp"

namespace platform {

struct DispatchTime {
    std::uint64_t uptimeNanoseconds = 0;

    static DispatchTime now() noexcept {
        auto ns = Clock::now().time_since_epoch().count();
        // A negative count cast to unsigned would land near the distant future, so it becomes 0.
        return DispatchTime{ns < 0 ? 0 : static_cast<std::uint64_t>(ns)};
    }
    static constexpr DispatchTime distantFuture() noexcept {
        return DispatchTime{std::numeric_limits<std::uint64_t>::max()};
    }
    constexpr bool isDistantFuture() const noexcept { return *this == distantFuture(); }

    /// The Clock time point (distant future saturates to the largest one).
    Clock::time_point timePoint() const noexcept {
        // Clock::rep is signed: without this cap the distant future would cast to -1 and be due at
        // once.
        constexpr auto maxRep = static_cast<std::uint64_t>(std::numeric_limits<Clock::rep>::max());
        return Clock::time_point(Clock::duration(
            static_cast<Clock::rep>(uptimeNanoseconds > maxRep ? maxRep : uptimeNanoseconds)));
    }

    friend constexpr DispatchTime operator+(DispatchTime t, DispatchTimeInterval d) noexcept {
        if (d.isNever() || t.isDistantFuture()) return distantFuture();
        return t.offset(d.duration().count());
    }
    friend constexpr DispatchTime operator-(DispatchTime t, DispatchTimeInterval d) noexcept {
        // Tested before the distant future, so distantFuture() minus never is also 0.
        if (d.isNever()) return DispatchTime{0};
        if (t.isDistantFuture()) return t;
        return t.offset(-d.duration().count());
    }
    /// now() + 0.5 and the like: fractional seconds.
    friend DispatchTime operator+(DispatchTime t, double seconds) noexcept {
        return t + DispatchTimeInterval::fromSeconds(seconds);
    }
    friend DispatchTime operator-(DispatchTime t, double seconds) noexcept {
        return t - DispatchTimeInterval::fromSeconds(seconds);
    }
    constexpr auto operator<=>(const DispatchTime&) const = default;

private:
    constexpr DispatchTime offset(std::int64_t ns) const noexcept {
        if (ns >= 0) {
            // Comparing with the room left avoids a wrapped sum.
            auto room = std::numeric_limits<std::uint64_t>::max() - uptimeNanoseconds;
            return DispatchTime{static_cast<std::uint64_t>(ns) >= room ? std::numeric_limits<std::uint64_t>::max()
                                                                       : uptimeNanoseconds + static_cast<std::uint64_t>(ns)};
        }
        // Going back stops at 0: from 5, an offset of -8 gives back = 8 and the result 0.
        auto back = static_cast<std::uint64_t>(-ns);
        return DispatchTime{back >= uptimeNanoseconds ? 0 : uptimeNanoseconds - back};
    }
};

}  // namespace platform
