#pragma once
// Short fixed English texts for how long ago something happened ("just
// now", "a few secs ago", "one day ago", "3 months ago"). 30-day months and
// 365-day years; the texts are not localised. Also the creation date of the
// app's documents directory.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Date.hpp"

namespace brasko {

/// The text for a moment that many seconds in the past (truncated toward
/// zero; anything under 15 seconds, the future included, is "just now").
std::string relativeTimeText(double elapsedSeconds);

/// How long ago `date` was, measured against the current time.
std::string relativeTimeText(platform::Date date);

std::string minutesAgoText(std::int64_t minutes);
std::string hoursAgoText(std::int64_t hours);
std::string daysAgoText(std::int64_t days);
/// `months` derived from `days` (days / 30).
std::string monthsAgoText(std::int64_t months, std::int64_t days);
std::string yearsAgoText(std::int64_t years);

/// The creation date of the app's documents directory (the last documents
/// URL of the user domain); none when its attributes cannot be read.
std::optional<platform::Date> documentsDirectoryCreationDate();

}  // namespace brasko
