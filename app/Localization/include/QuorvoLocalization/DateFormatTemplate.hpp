#pragma once
// The fixed date-format patterns of the calendar and usage-statistics
// screens (Unicode date-field patterns).
#include <string_view>

namespace quorvo::ui {

enum class DateFormatTemplate {
    time = 0,         // "h:mm a"
    slashedDate = 1,  // "MM/dd/yyyy"
    dottedDate = 2,   // "MM.dd.yyyy"
    dateTime = 3,     // "MM/dd/yyyy hh:mm a"
    mediumDate = 4,   // "MMM d, yyyy"
    monthDay = 5,     // "MMM d"
    weekday = 6,      // "EEEE"
    monthName = 7,    // "MMMM"
    year = 8,         // "yyyy"
    monthYear = 9,    // "MMMM yyyy"
    iso8601 = 10,     // "yyyy-MM-dd'T'HH:mm:ssZ" (calendar year, not week-based)
};

constexpr std::string_view pattern(DateFormatTemplate format) {
    switch (format) {
        case DateFormatTemplate::time: return "h:mm a";
        case DateFormatTemplate::slashedDate: return "MM/dd/yyyy";
        case DateFormatTemplate::dottedDate: return "MM.dd.yyyy";
        case DateFormatTemplate::dateTime: return "MM/dd/yyyy hh:mm a";
        case DateFormatTemplate::mediumDate: return "MMM d, yyyy";
        case DateFormatTemplate::monthDay: return "MMM d";
        case DateFormatTemplate::weekday: return "EEEE";
        case DateFormatTemplate::monthName: return "MMMM";
        case DateFormatTemplate::year: return "yyyy";
        case DateFormatTemplate::monthYear: return "MMMM yyyy";
        case DateFormatTemplate::iso8601: return "yyyy-MM-dd'T'HH:mm:ssZ";
    }
    return {};
}

}  // namespace quorvo::ui
