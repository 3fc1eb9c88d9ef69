#pragma once
// Rounding of floating-point values under a rule, to a multiple of a step,
// and into a 64-bit integer. A result that does not fit the integer (NaN and
// the infinities included) stops the process with the platform's message.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <string>

#include "Brasko/RoundingRule.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/Coding.hpp"

namespace brasko {

/// The value brought to an integral value under the rule.
template <std::floating_point F>
F rounded(F value, RoundingRule rule) {
    switch (rule) {
        case RoundingRule::toNearestOrAwayFromZero:
            return std::round(value);
        case RoundingRule::toNearestOrEven: {
            const F whole = std::trunc(value);
            if (std::abs(value - whole) == F(0.5)) {
                return F(2) * std::round(value / F(2));  // the even neighbour
            }
            return std::round(value);
        }
        case RoundingRule::up:
            return std::ceil(value);
        case RoundingRule::down:
            return std::floor(value);
        case RoundingRule::towardZero:
            return std::trunc(value);
        case RoundingRule::awayFromZero:
            return value < F(0) ? std::floor(value) : std::ceil(value);
    }
    return value;
}

/// (value ÷ step) rounded with the rule, times step. A zero step gives NaN.
template <std::floating_point F>
F rounded(F value, F step, RoundingRule rule) {
    return rounded(value / step, rule) * step;
}

/// The value rounded with the rule and converted to a signed 64-bit integer
/// (also the integer's initialiser from a double under a rule).
template <std::floating_point F>
std::int64_t roundedInt(F value, RoundingRule rule) {
    const F whole = rounded(value, rule);
    // -2^63 is representable exactly; 2^63 is the first value out of range.
    constexpr F lower = F(-9223372036854775808.0L);
    constexpr F upper = F(9223372036854775808.0L);
    if (!(whole >= lower && whole < upper)) {
        platform::fatalError(platform::codingTypeName<F>() + " value cannot be converted to " +
                             platform::codingTypeName<std::int64_t>() +
                             " because it is outside the representable range");
    }
    return static_cast<std::int64_t>(whole);
}

/// An integer rounded to a multiple of an integer step: both go through
/// Double (integers beyond 2^53 lose precision), and the result comes back
/// with to-nearest, ties away from zero. A zero step stops the process.
template <std::integral I>
std::int64_t rounded(I value, I step, RoundingRule rule) {
    return roundedInt(rounded(static_cast<double>(value), static_cast<double>(step), rule),
                      RoundingRule::toNearestOrAwayFromZero);
}

}  // namespace brasko
