/*
 * Holds calendar fields as separate optionals, reachable by member name or, through value and
 * setValue, by a CalendarComponent picked at run time.
 */
#pragma once
// A set of calendar fields (the platform's DateComponents); absent fields
// are empty.
#include <optional>

#include "platform/foundation/TimeZone.hpp"

namespace platform {

enum class CalendarComponent {
    era,
    year,
    month,
    day,
    hour,
    minute,
    second,
    nanosecond,
    weekday,
    weekdayOrdinal,
    quarter,
    weekOfMonth,
    weekOfYear,
    yearForWeekOfYear,
    dayOfYear,
};

struct DateComponents {
    std::optional<TimeZone> timeZone;
    // Plain integers with no range check on direct assignment: month = 13 stays 13.
    std::optional<int> era, year, month, day, hour, minute, second, nanosecond, weekday, weekdayOrdinal, quarter,
        weekOfMonth, weekOfYear, yearForWeekOfYear, dayOfYear;

    std::optional<int> value(CalendarComponent component) const;
    void setValue(std::optional<int> value, CalendarComponent component);

    // Compares the fields as stored, time zone included, so an empty minute differs from minute 0.
    friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

}  // namespace platform
