/*
 * Turns dates and durations into the texts and period limits that the screens show. Week limits
 * are built in two steps: startOfWeek finds the Monday, and endOfWeek counts on from that Monday.
 * The limits are reached by calendar arithmetic, not by adding a fixed number of seconds, so a day
 * of 23 or 25 hours still ends at local midnight. Locale and calendar are read again on each call,
 * so a changed setting shows at the next one.
 */
#include "QuorvoLocalization/DateHelpers.hpp"

#include "platform/foundation/DateComponentsFormatter.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/Locale.hpp"

namespace quorvo::ui {

using platform::Calendar;
using platform::CalendarComponent;
using platform::Date;

std::string formatted(Date date, DateFormatTemplate format) {
    platform::DateFormatter formatter;
    formatter.setLocale(platform::Locale::current());
    formatter.setDateFormat(std::string(pattern(format)));
    return formatter.string(date);
}

Date endOfPeriod(Date date, CalendarComponent component) {
    const Calendar calendar = Calendar::current();
    auto interval = calendar.dateInterval(component, date);
    if (!interval) return date;
    // The interval's end is already the first moment of the next period: for a date in February
    // 2024 it is 1 March 00:00, and one second less gives 29 February 23:59:59.
    const Date end = interval->end();
    return calendar.dateByAdding(CalendarComponent::second, -1, end).value_or(end);
}

std::optional<Date> startOfWeek(Date date) {
    // The Sunday-first Gregorian week, whatever day the region's weeks begin
    // on: on a Monday-first region the week found would be the Monday's, and
    // the steps below would give Tuesday to Monday.
    Calendar gregorian(Calendar::Identifier::gregorian);
    gregorian.setFirstWeekday(1);
    const auto parts = gregorian.dateComponents({CalendarComponent::yearForWeekOfYear, CalendarComponent::weekOfYear}, date);
    const auto sunday = gregorian.date(parts);
    if (!sunday) return std::nullopt;
    const Date sundayStart = Calendar::current().startOfDay(*sunday);
    const auto nextDay = gregorian.dateByAdding(CalendarComponent::day, 1, sundayStart);
    if (!nextDay) return std::nullopt;
    // Sunday opens this calendar's week but closes the wanted one. Wednesday 6 March 2024 gives
    // Sunday the 3rd, and one day more is Monday the 4th; Sunday 10 March gives itself, and six
    // days less is the same Monday.
    const bool onThatSunday = date >= sundayStart && date < *nextDay;
    return gregorian.dateByAdding(CalendarComponent::day, onThatSunday ? -6 : 1, sundayStart);
}

std::optional<Date> endOfWeek(Date date) {
    const auto start = startOfWeek(date);
    if (!start) return std::nullopt;
    const auto nextWeek = Calendar(Calendar::Identifier::gregorian).dateByAdding(CalendarComponent::day, 7, *start);
    if (!nextWeek) return std::nullopt;
    return Calendar::current().dateByAdding(CalendarComponent::second, -1, *nextWeek).value_or(*nextWeek);
}

std::string positionalTimeText(double seconds) {
    platform::DateComponentsFormatter formatter;
    formatter.unitsStyle = platform::DateComponentsFormatter::UnitsStyle::positional;
    formatter.zeroFormattingBehavior = platform::DateComponentsFormatter::ZeroFormattingBehavior::pad;
    if (seconds >= 3600) {
        formatter.allowedUnits = {platform::CalendarComponent::hour, platform::CalendarComponent::minute,
                                  platform::CalendarComponent::second};
    } else {
        formatter.allowedUnits = {platform::CalendarComponent::minute, platform::CalendarComponent::second};
    }
    auto text = formatter.string(seconds);
    if (!text) return {};
    // The formatter leaves the first field unpadded.
    std::size_t start = (!text->empty() && (*text)[0] == '-') ? 1 : 0;
    // Only a lone digit before the first colon gets a zero, placed after a minus sign if there is
    // one: "0:07" becomes "00:07", "10:00:00" stays.
    std::size_t colon = text->find(':', start);
    if (colon != std::string::npos && colon - start == 1) text->insert(start, 1, '0');
    return *text;
}

}  // namespace quorvo::ui
