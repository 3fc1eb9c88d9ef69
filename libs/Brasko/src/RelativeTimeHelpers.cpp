/*
 * Turns an elapsed time into a short English phrase by passing the value down a chain of
 * functions, one for each unit from minutes to years. A function either words the count itself or,
 * once its unit is full, divides it and hands it to the next. Each division drops the remainder:
 * 7199 seconds become 119 minutes, then 1 hour, and read "one hour ago". The last function is
 * separate from the chain and looks up when the documents directory was created.
 */
#include "Brasko/RelativeTimeHelpers.hpp"

#include <cmath>
#include <string>

#include "platform/foundation/Error.hpp"
#include "platform/foundation/FileManager.hpp"

namespace brasko {
namespace {

std::string counted(std::int64_t count, std::string_view unitPhrase) {
    std::string text = std::to_string(count);
    text += unitPhrase;
    return text;
}

}  // namespace

std::string relativeTimeText(double elapsedSeconds) {
    // Truncate toward zero. Future dates (and NaN) read as "just now"; an
    // elapsed time beyond the 64-bit range saturates to its largest value.
    if (std::isnan(elapsedSeconds) || elapsedSeconds < 15.0) return "just now";
    // The bound is 2^63, the first double past the 64-bit range; casting it or anything larger
    // would be undefined behaviour, so the comparison has to come before the cast.
    const std::int64_t seconds = elapsedSeconds >= 9223372036854775808.0
                                     ? INT64_MAX
                                     : static_cast<std::int64_t>(std::trunc(elapsedSeconds));
    if (seconds < 15) return "just now";
    if (seconds <= 59) return "a few secs ago";
    return minutesAgoText(seconds / 60);
}

std::string relativeTimeText(platform::Date date) {
    return relativeTimeText(platform::Date::now().timeIntervalSince(date));
}

std::string minutesAgoText(std::int64_t minutes) {
    if (minutes == 1) return "one min ago";
    if (minutes >= 60) return hoursAgoText(minutes / 60);
    return counted(minutes, " min ago");
}

std::string hoursAgoText(std::int64_t hours) {
    if (hours == 1) return "one hour ago";
    if (hours >= 24) return daysAgoText(hours / 24);
    return counted(hours, " hours ago");
}

std::string daysAgoText(std::int64_t days) {
    if (days == 1) return "one day ago";
    // The day count goes along because 30-day months and 365-day years don't line up, and the year
    // can't be worked out from the months.
    if (days >= 30) return monthsAgoText(days / 30, days);
    return counted(days, " days ago");
}

std::string monthsAgoText(std::int64_t months, std::int64_t days) {
    if (months == 1) return "one month ago";
    if (days >= 365) return yearsAgoText(days / 365);
    // Catches 360 to 364 days: 362 / 30 is 12 months, yet 362 is still below the 365 that lead to
    // the year wording.
    if (months == 12) return "one year ago";
    return counted(months, " months ago");
}

std::string yearsAgoText(std::int64_t years) {
    if (years == 1) return "one year ago";
    return counted(years, " years ago");
}

std::optional<platform::Date> documentsDirectoryCreationDate() {
    const auto fileManager = platform::FileManager::defaultManager();
    const auto urls = fileManager->urls(platform::SearchPathDirectory::documentDirectory);
    const std::string path = urls.empty() ? std::string() : urls.back().path();
    try {
        return fileManager->attributesOfItem(path).creationDate;
    } catch (const platform::Error&) {
        // A failed attribute lookup is reported as an absent date, so callers don't have to catch
        // platform errors.
        return std::nullopt;
    }
}

}  // namespace brasko
