#pragma once
// Dates of the calendar and usage-statistics screens: fixed-pattern
// formatting in the user's locale, the last second of a period, and the
// Monday-to-Sunday week of a date; the positional time texts of the player
// and transcript views.
#include <optional>
#include <string>

#include "QuorvoLocalization/DateFormatTemplate.hpp"
#include "platform/foundation/Calendar.hpp"
#include "platform/foundation/Date.hpp"

namespace quorvo::ui {

/// The date with the template's pattern, in the user's current locale and
/// the device's time zone (a new formatter per call).
std::string formatted(platform::Date date, DateFormatTemplate format);

/// The last second of the period of the component (day, week of year,
/// month, year, ...) that holds the date, in the user's current calendar:
/// the period's end minus one second (the end itself when the calendar
/// gives no date). Only components with such a period are meaningful; for
/// another one the date itself is returned.
platform::Date endOfPeriod(platform::Date date, platform::CalendarComponent component);

/// Monday 00:00 of the Monday-to-Sunday week holding the date. The week is
/// found from the year-for-week-of-year and week of year of a Gregorian
/// calendar whose weeks begin on Sunday, so weeks across a new year are
/// found from any of their days.
std::optional<platform::Date> startOfWeek(platform::Date date);

/// Sunday 23:59:59 of that week.
std::optional<platform::Date> endOfWeek(platform::Date date);

/// A time in positional style with every field two digits wide, minutes and
/// seconds below an hour, hours too from 3600 s on: "00:07", "59:59",
/// "01:00:00"; the empty text for a non-finite time.
std::string positionalTimeText(double seconds);

}  // namespace quorvo::ui
