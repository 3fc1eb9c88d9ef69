/*
 * Formats a length of time as one number with one unit, chosen by size: 59 is given in seconds, 60
 * and 3599 in mins, 3600 in hours.
 */
#include "QuorvoUI/DurationText.hpp"

#include "platform/foundation/DateComponentsFormatter.hpp"

namespace quorvo::ui {

std::string durationText(double seconds) {
    platform::DateComponentsFormatter formatter;
    formatter.zeroFormattingBehavior = platform::DateComponentsFormatter::ZeroFormattingBehavior::pad;
    const char* unit = "seconds";
    if (seconds >= 3600) {
        formatter.allowedUnits = {platform::CalendarComponent::hour};
        unit = "hours";
    } else if (seconds >= 60) {
        formatter.allowedUnits = {platform::CalendarComponent::minute};
        unit = "mins";
    } else {
        // Negative values and NaN fail both comparisons above and end up here too.
        formatter.allowedUnits = {platform::CalendarComponent::second};
    }
    return formatter.string(seconds).value_or("") + " " + unit;
}

}  // namespace quorvo::ui
