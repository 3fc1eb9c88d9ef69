#pragma once
// A dispatch delay or interval: whole seconds, milliseconds, microseconds or
// nanoseconds, or never.
#include <cstdint>

#include "platform/concurrency/Clock.hpp"

namespace platform {

class DispatchTimeInterval {
public:
    static constexpr DispatchTimeInterval seconds(std::int64_t n) { return fromNs(n * 1'000'000'000); }
    static constexpr DispatchTimeInterval milliseconds(std::int64_t n) { return fromNs(n * 1'000'000); }
    static constexpr DispatchTimeInterval microseconds(std::int64_t n) { return fromNs(n * 1'000); }
    static constexpr DispatchTimeInterval nanoseconds(std::int64_t n) { return fromNs(n); }
    static constexpr DispatchTimeInterval never() { return DispatchTimeInterval(0, true); }
    /// From fractional seconds (rounded to the nanosecond).
    static DispatchTimeInterval fromSeconds(double s) { return fromNs(Clock::fromSeconds(s).count()); }

    constexpr bool isNever() const noexcept { return never_; }
    /// The length (meaningless for never).
    constexpr Clock::duration duration() const noexcept { return Clock::duration(ns_); }
    constexpr bool operator==(const DispatchTimeInterval&) const = default;

private:
    constexpr DispatchTimeInterval(std::int64_t ns, bool never) : ns_(ns), never_(never) {}
    static constexpr DispatchTimeInterval fromNs(std::int64_t ns) { return DispatchTimeInterval(ns, false); }

    std::int64_t ns_;
    bool never_;
};

}  // namespace platform
