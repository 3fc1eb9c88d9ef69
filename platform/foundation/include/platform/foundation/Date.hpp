#pragma once
// An instant (the platform's Date): seconds since the reference date
// 2001-01-01 00:00:00 UTC. `Date::now()` reads the platform's wall clock,
// which tests replace; nothing here reads the host's time directly.
#include <compare>
#include <functional>

namespace platform {

class Date {
public:
    /// Seconds from 1970-01-01 to 2001-01-01.
    static constexpr double timeIntervalBetween1970AndReferenceDate = 978307200.0;

    /// The reference date itself. `Date::now()` is the current instant.
    constexpr Date() noexcept = default;

    static constexpr Date withTimeIntervalSinceReferenceDate(double seconds) noexcept {
        Date d;
        d.t_ = seconds;
        return d;
    }
    static constexpr Date withTimeIntervalSince1970(double seconds) noexcept {
        return withTimeIntervalSinceReferenceDate(seconds - timeIntervalBetween1970AndReferenceDate);
    }
    /// The current instant from the installed wall clock.
    static Date now();
    /// 0001-01-01 00:00:00 UTC and 4001-01-01 00:00:00 UTC.
    static constexpr Date distantPast() noexcept { return withTimeIntervalSinceReferenceDate(-63114076800.0); }
    static constexpr Date distantFuture() noexcept { return withTimeIntervalSinceReferenceDate(63113904000.0); }

    constexpr double timeIntervalSinceReferenceDate() const noexcept { return t_; }
    constexpr double timeIntervalSince1970() const noexcept { return t_ + timeIntervalBetween1970AndReferenceDate; }
    constexpr double timeIntervalSince(Date other) const noexcept { return t_ - other.t_; }
    /// Seconds from now to this date (negative when it is past).
    double timeIntervalSinceNow() const { return t_ - now().t_; }
    constexpr Date addingTimeInterval(double seconds) const noexcept {
        return withTimeIntervalSinceReferenceDate(t_ + seconds);
    }

    friend constexpr bool operator==(Date a, Date b) noexcept { return a.t_ == b.t_; }
    friend constexpr auto operator<=>(Date a, Date b) noexcept { return a.t_ <=> b.t_; }

    /// Replaces the wall clock (tests and the platform clock install theirs);
    /// an empty function restores the system clock. A reset restores it too.
    using NowProvider = std::function<Date()>;
    static void setNowProvider(NowProvider provider);

private:
    double t_ = 0;
};

}  // namespace platform
