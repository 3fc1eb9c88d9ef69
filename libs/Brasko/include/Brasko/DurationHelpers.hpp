#pragma once
// Durations in seconds as clock texts ("0:01:05", trimmed "01:05") and
// spelled-out texts ("1 minute, 5 seconds", "1 min 5 secs"), dates from
// seconds since 1970, and timing of a block against the wall clock.
#include <concepts>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/foundation/Date.hpp"

namespace brasko {

/// Hours, minutes and seconds, positional and zero-padded ("0:01:05"); the
/// empty text when the formatter gives none.
std::string clockText(double seconds);
/// clockText split at ":".
std::vector<std::string> clockComponents(double seconds);
/// clockText without its leading zero components ("01:05"); "0" when every
/// component is zero.
std::string trimmedClockText(double seconds);
std::vector<std::string> trimmedClockComponents(double seconds);
/// The clock components without the first (the hours, whatever their value).
std::string minutesSecondsText(double seconds);
/// "0 hours, 1 minute, 5 seconds" from the clock components.
std::string longDurationText(double seconds);
/// "1 minute, 5 seconds" from the trimmed clock components.
std::string trimmedLongDurationText(double seconds);
/// "1 min 5 secs" from the trimmed clock components.
std::string trimmedShortDurationText(double seconds);

/// The components without their leading zero components (see trimmedClockText).
std::vector<std::string> trimmingLeadingZeroComponents(std::vector<std::string> components);
/// The spelled-out texts of at most three clock components, read from the
/// last (seconds) to the first (hours).
std::string longDurationText(const std::vector<std::string>& components);
std::string shortDurationText(const std::vector<std::string>& components);

/// The date that many seconds after 1970-01-01 00:00:00 UTC.
platform::Date dateSince1970(double seconds);

/// Runs the block once; the seconds elapsed on the wall clock. An exception
/// of the block propagates and no duration is returned.
template <class Block>
    requires std::invocable<Block&> && std::is_void_v<std::invoke_result_t<Block&>>
double measureDuration(Block block) {
    const platform::Date start = platform::Date::now();
    std::invoke(block);
    return platform::Date::now().timeIntervalSince(start);
}

/// Runs the block once; its value and the seconds elapsed.
template <class Block>
    requires std::invocable<Block&> && (!std::is_void_v<std::invoke_result_t<Block&>>)
std::pair<std::invoke_result_t<Block&>, double> measureDuration(Block block) {
    const platform::Date start = platform::Date::now();
    auto value = std::invoke(block);
    const double elapsed = platform::Date::now().timeIntervalSince(start);
    return {std::move(value), elapsed};
}

}  // namespace brasko
