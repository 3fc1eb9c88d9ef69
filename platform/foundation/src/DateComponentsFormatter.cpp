/*
 * Formats a length of time in days, hours, minutes and seconds, limited to the allowed units. The
 * length is rounded down to the smallest allowed unit, split from the largest unit to the
 * smallest, then written either with colons or with unit letters.
 */
#include "platform/foundation/DateComponentsFormatter.hpp"

#include <cmath>
#include <vector>

#include <fmt/format.h>

namespace platform {

namespace {
struct Unit {
    CalendarComponent component;
    std::int64_t seconds;
    const char* abbreviation;
};
// Must stay ordered from largest to smallest: the split and the use of units.back() as the
// smallest unit depend on it.
constexpr Unit kUnits[] = {
    {CalendarComponent::day, 86400, "d"},
    {CalendarComponent::hour, 3600, "h"},
    {CalendarComponent::minute, 60, "m"},
    {CalendarComponent::second, 1, "s"},
};
}  // namespace

std::optional<std::string> DateComponentsFormatter::string(double seconds) const {
    // The bound keeps the conversion to a 64-bit integer in range.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9e15) return std::nullopt;
    std::vector<const Unit*> units;
    for (const auto& u : kUnits) {
        if (allowedUnits.contains(u.component)) units.push_back(&u);
    }
    if (units.empty()) return std::nullopt;

    bool negative = seconds < 0;
    // Rounds the magnitude, so negative lengths go toward zero. With hours and minutes allowed,
    // 3725 s becomes 62 * 60 = 3720, that is 1 hour and 2 minutes.
    auto total = static_cast<std::int64_t>(std::floor(std::fabs(seconds) / static_cast<double>(units.back()->seconds))) *
                 units.back()->seconds;
    std::vector<std::int64_t> values;
    for (const Unit* u : units) {
        // The largest allowed unit takes all the excess: 90000 s without days is 25 hours.
        values.push_back(total / u->seconds);
        total %= u->seconds;
    }

    std::string out;
    if (unitsStyle == UnitsStyle::positional) {
        std::size_t first = 0;
        bool pad = zeroFormattingBehavior == ZeroFormattingBehavior::pad;
        if (!pad) {
            // Drop leading zero units, keeping at least the last two (or the only one).
            std::size_t keep = units.size() >= 2 ? units.size() - 2 : 0;
            while (first < keep && values[first] == 0) ++first;
        }
        for (std::size_t k = first; k < units.size(); ++k) {
            if (k > first) out += ':';
            // The first unit shown is not padded: with all units allowed and no zero padding, 65 s
            // reads "1:05" and 5 s reads "0:05".
            out += k == first ? fmt::format("{}", values[k]) : fmt::format("{:02}", values[k]);
        }
    } else {
        bool pad = zeroFormattingBehavior == ZeroFormattingBehavior::pad;
        for (std::size_t k = 0; k < units.size(); ++k) {
            if (values[k] == 0 && !pad) continue;
            if (!out.empty()) out += ' ';
            out += fmt::format("{}{}", values[k], units[k]->abbreviation);
        }
        // With each unit zero and skipped, the smallest one still shows, as in "0s".
        if (out.empty()) out = fmt::format("0{}", units.back()->abbreviation);
    }
    // The sign depends on the rounded values, so -0.5 s gives "0s", not "-0s".
    bool allZero = true;
    for (auto v : values) allZero = allZero && v == 0;
    if (negative && !allZero) out = "-" + out;
    return out;
}

}  // namespace platform
