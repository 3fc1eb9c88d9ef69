/*
 * Turns a number of seconds into clock text and into spelled texts such as "1 minute, 5 seconds".
 * clockText() gets the padded hours:minutes:seconds text from the platform formatter; the other
 * duration functions split it at the colons, then trim, join or spell the components. Spelling
 * counts units from the last component, so a list shortened at the front still gets the right
 * units.
 */
#include "Brasko/DurationHelpers.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/foundation/DateComponentsFormatter.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace brasko {
namespace {

/// A component read as a decimal integer: an optional sign, then digits
/// only; none for anything else (or a value beyond 64 bits).
std::optional<std::int64_t> decimalValue(std::string_view text) {
    // from_chars accepts a minus but no plus, so the plus is taken off here; "+-5" must then be
    // refused, or its second sign would pass.
    const bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits followed by anything else stop from_chars early, so "5a" is refused by the end check.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string joinedComponents(const std::vector<std::string>& components, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) text += separator;
        text += components[i];
    }
    return text;
}

// {"01", "05"} with the long units gives "5 seconds", then "1 minute", and after the reversal "1
// minute, 5 seconds". A component that cannot be read counts as 0, and a value other than 1 takes
// the plural s.
std::string spelled(const std::vector<std::string>& components,
                    const std::array<std::string_view, 3>& units, std::string_view separator) {
    // The k-th component from the end takes unit k; at most three are read.
    std::vector<std::string> parts;
    const std::size_t handled = std::min<std::size_t>(components.size(), units.size());
    for (std::size_t k = 0; k < handled; ++k) {
        const std::string& component = components[components.size() - 1 - k];
        const std::int64_t value = decimalValue(component).value_or(0);
        std::string part = std::to_string(value);
        part += ' ';
        part += units[k];
        if (value != 1) part += 's';
        parts.push_back(std::move(part));
    }
    std::reverse(parts.begin(), parts.end());
    return joinedComponents(parts, separator);
}

}  // namespace

std::string clockText(double seconds) {
    platform::DateComponentsFormatter formatter;
    formatter.allowedUnits = {platform::CalendarComponent::hour, platform::CalendarComponent::minute,
                              platform::CalendarComponent::second};
    formatter.zeroFormattingBehavior = platform::DateComponentsFormatter::ZeroFormattingBehavior::pad;
    formatter.unitsStyle = platform::DateComponentsFormatter::UnitsStyle::positional;
    return formatter.string(seconds).value_or(std::string());
}

std::vector<std::string> clockComponents(double seconds) {
    return platform::componentsSeparatedBy(clockText(seconds), ":");
}

std::vector<std::string> trimmingLeadingZeroComponents(std::vector<std::string> components) {
    std::size_t dropped = 0;
    // {"00", "00", "07"} leaves {"07"}; an all-zero list becomes empty, which trimmedClockText()
    // turns into "0".
    while (dropped < components.size()) {
        const std::string& first = components[dropped];
        if (first.empty()) break;
        const auto value = decimalValue(first);  // unreadable counts as non-zero
        if (!value || *value != 0) break;
        ++dropped;
    }
    components.erase(components.begin(), components.begin() + static_cast<std::ptrdiff_t>(dropped));
    return components;
}

// Splits the trimmed text rather than returning the trimmed list, so zero seconds gives {"0"} and
// is spelled "0 seconds" instead of an empty text.
std::vector<std::string> trimmedClockComponents(double seconds) {
    return platform::componentsSeparatedBy(trimmedClockText(seconds), ":");
}

std::string trimmedClockText(double seconds) {
    const auto remaining = trimmingLeadingZeroComponents(clockComponents(seconds));
    if (remaining.empty()) return "0";
    return joinedComponents(remaining, ":");
}

std::string minutesSecondsText(double seconds) {
    auto components = clockComponents(seconds);
    // The first component, the hours, goes whatever its value: {"01", "02", "03"} gives "02:03".
    if (!components.empty()) components.erase(components.begin());
    return joinedComponents(components, ":");
}

std::string longDurationText(const std::vector<std::string>& components) {
    return spelled(components, {"second", "minute", "hour"}, ", ");
}

std::string shortDurationText(const std::vector<std::string>& components) {
    return spelled(components, {"sec", "min", "h"}, " ");
}

std::string longDurationText(double seconds) { return longDurationText(clockComponents(seconds)); }

std::string trimmedLongDurationText(double seconds) {
    return longDurationText(trimmedClockComponents(seconds));
}

std::string trimmedShortDurationText(double seconds) {
    return shortDurationText(trimmedClockComponents(seconds));
}

platform::Date dateSince1970(double seconds) { return platform::Date::withTimeIntervalSince1970(seconds); }

}  // namespace brasko
