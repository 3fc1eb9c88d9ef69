#pragma once
// Calendars (the platform's Calendar) over ICU's calendar: Gregorian and
// ISO 8601 (Monday first, four days in the first week). `Calendar::current()`
// is Gregorian with the device's locale and time zone. A Calendar is a value;
// its ICU calendar is built once and shared by copies with equal settings.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.hpp"
#include "platform/foundation/DateComponents.hpp"
#include "platform/foundation/DateInterval.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/TimeZone.hpp"

namespace platform {

class Calendar {
public:
    enum class Identifier { gregorian, iso8601 };
    using Component = CalendarComponent;

    /// A half-open range of values, [lowerBound, upperBound).
    struct Range {
        int lowerBound = 0;
        int upperBound = 0;
        int count() const noexcept { return upperBound - lowerBound; }
        friend bool operator==(const Range&, const Range&) = default;
    };

    /// `Calendar(identifier:)`, with the device's locale and time zone.
    explicit Calendar(Identifier identifier);
    static Calendar current();

    Identifier identifier() const noexcept { return identifier_; }
    const TimeZone& timeZone() const noexcept { return timeZone_; }
    void setTimeZone(TimeZone zone);
    const Locale& locale() const noexcept { return locale_; }
    void setLocale(Locale locale);
    /// 1 = Sunday ... 7 = Saturday.
    int firstWeekday() const noexcept { return firstWeekday_; }
    void setFirstWeekday(int weekday);
    int minimumDaysInFirstWeek() const noexcept { return minimumDaysInFirstWeek_; }
    void setMinimumDaysInFirstWeek(int days);

    int component(Component component, Date date) const;
    DateComponents dateComponents(std::initializer_list<Component> components, Date date) const;
    /// The difference between two dates in the given components.
    DateComponents dateComponents(std::initializer_list<Component> components, Date from, Date to) const;
    /// `date(from:)`; unset fields take their smallest value.
    std::optional<Date> date(const DateComponents& components) const;
    /// `date(byAdding:value:to:)`.
    std::optional<Date> dateByAdding(Component component, int value, Date date) const;
    std::optional<Date> dateByAdding(const DateComponents& components, Date date) const;
    /// `date(bySettingHour:minute:second:of:)`.
    std::optional<Date> dateBySettingHour(int hour, int minute, int second, Date date) const;
    /// `dateInterval(of:for:)`: the era, year, quarter, month, week, day, hour,
    /// minute or second holding the date.
    std::optional<DateInterval> dateInterval(Component component, Date date) const;
    /// `range(of:in:for:)`, e.g. the days of the month holding the date.
    std::optional<Range> range(Component smaller, Component larger, Date date) const;
    /// `ordinality(of:in:for:)`.
    std::optional<int> ordinality(Component smaller, Component larger, Date date) const;
    Date startOfDay(Date date) const;

    bool isDate(Date a, Date inSameDayAs) const;
    bool isDateInToday(Date date) const;
    bool isDateInYesterday(Date date) const;
    bool isDateInTomorrow(Date date) const;
    bool isDateInWeekend(Date date) const;

    std::vector<std::string> weekdaySymbols() const;
    std::vector<std::string> shortWeekdaySymbols() const;
    std::vector<std::string> veryShortWeekdaySymbols() const;
    std::vector<std::string> monthSymbols() const;
    std::vector<std::string> shortMonthSymbols() const;
    std::vector<std::string> veryShortMonthSymbols() const;

    friend bool operator==(const Calendar& a, const Calendar& b) {
        return a.identifier_ == b.identifier_ && a.timeZone_ == b.timeZone_ && a.locale_ == b.locale_ &&
               a.firstWeekday_ == b.firstWeekday_ && a.minimumDaysInFirstWeek_ == b.minimumDaysInFirstWeek_;
    }

    class Engine;  // the shared ICU calendar

private:
    Engine& engine() const;
    Identifier identifier_;
    TimeZone timeZone_;
    Locale locale_;
    int firstWeekday_ = 1;
    int minimumDaysInFirstWeek_ = 1;
    mutable std::shared_ptr<Engine> engine_;
};

}  // namespace platform
