/*
 * Describes a period by two dates and a calendar type, which selects how the title is written. All
 * three values are required when decoding.
 */
#include "QuorvoSDK/DateRange.hpp"

#include "QuorvoLocalization/DateHelpers.hpp"
#include "platform/foundation/Calendar.hpp"

namespace quorvo::sdk {

using platform::Calendar;
using platform::CalendarComponent;
using platform::Date;

std::string DateRange::title() const {
    // The year is taken from startDate. A weekly range of 3 to 9 March 2025 gives the formatted
    // start, "-", the formatted end and then " 2025"; a yearly one gives just "2025".
    const std::string year = std::to_string(Calendar::current().component(CalendarComponent::year, startDate));
    switch (calendarType) {
        case CalendarType::weekly:
            return ui::formatted(startDate, ui::DateFormatTemplate::monthDay) + "-" +
                   ui::formatted(endDate, ui::DateFormatTemplate::monthDay) + " " + year;
        case CalendarType::monthly: return ui::formatted(startDate, ui::DateFormatTemplate::monthName) + " " + year;
        case CalendarType::yearly: return year;
    }
    // Reached only by a calendarType that matches none of the cases.
    return year;
}

DateRange DateRange::currentYear(CalendarType calendarType, Date now) {
    const auto year = Calendar::current().dateInterval(CalendarComponent::year, now);
    // If the calendar gives no interval for the year, the range starts at now instead.
    return {year ? year->start : now, ui::endOfPeriod(now, CalendarComponent::year), calendarType};
}

DateRange DateRange::statisticsBounds(Date now) {
    // Runs from a fixed starting moment up to now, with the yearly type, so its title is the year
    // of that start.
    return {Date::withTimeIntervalSince1970(statisticsStartSince1970), now, CalendarType::yearly};
}

void DateRange::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("startDate", startDate);
    c.encode("endDate", endDate);
    c.encode("calendarType", calendarType);
}

DateRange DateRange::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return {c.decode<Date>("startDate"), c.decode<Date>("endDate"), c.decode<CalendarType>("calendarType")};
}

}  // namespace quorvo::sdk
