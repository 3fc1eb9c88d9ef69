#pragma once
// The text rules of the transcript screens, free of views: the time stamp a
// line shows, the seconds a tapped time stamp stands for, and where a search
// text occurs in a line.
//
//   transcriptTimeStamp(65)            // "01:05"
//   secondsFromTimestamp("01:00:05")   // 3605
//   searchOccurrences("aaaa", "aa")    // {0,2} {2,2}
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/TextRange.hpp"

namespace quorvo::transcriptions {

/// Positional, two digits a field: minutes and seconds, hours too from 3600 s.
std::string transcriptTimeStamp(double seconds);

/// A time stamp split at ":": each part a decimal number (anything else,
/// blanks too, counts 0); fewer than two parts give 0; two give m × 60 + s;
/// three or more h × 3600 + m × 60 + s from the first three.
double secondsFromTimestamp(std::string_view timestamp);

/// The occurrences of `search` in `text` whatever the letter case, left to
/// right and not overlapping, as UTF-16 ranges of `text` (the ranges that
/// attributed text takes). Letters whose lower case has another length
/// ("İ") are mapped back to their own place. An empty search finds nothing.
std::vector<platform::ui::TextRange> searchOccurrences(std::string_view text, std::string_view search,
                                                       bool firstOnly = false);

}  // namespace quorvo::transcriptions
