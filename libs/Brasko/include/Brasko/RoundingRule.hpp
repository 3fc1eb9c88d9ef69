#pragma once
// The IEEE 754 rounding rules.
namespace brasko {

enum class RoundingRule {
    toNearestOrAwayFromZero,
    toNearestOrEven,
    up,            // toward positive infinity
    down,          // toward negative infinity
    towardZero,
    awayFromZero,
};

}  // namespace brasko
