/*
 * Pins down rounding to a multiple of a step and rounding to a 64-bit integer. Tables pass a
 * value, a step and a rule to `rounded`, with ties, negative values and an exact multiple among
 * them, and direct checks cover `roundedInt`. The last test runs calls that must stop inside
 * `stopMessage` and compares the text they stop with.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "Brasko/RoundingHelpers.hpp"
#include "platform/testing/FatalStop.hpp"

namespace brasko {
namespace {

using R = RoundingRule;

struct DoubleCase {
    double value;
    double step;
    RoundingRule rule;
    double expected;
};

TEST(RoundingToAMultiple, DoubleTable) {
    // 12.5 is 2.5 steps of 5, midway between 10 and 15: the even rule takes 2 steps, the away rule
    // 3. 17.5 is 3.5 steps, whose even neighbour is 4, hence 20.
    const DoubleCase cases[] = {
        {12.5, 5, R::toNearestOrEven, 10.0},
        {12.5, 5, R::toNearestOrAwayFromZero, 15.0},
        {-12.5, 5, R::toNearestOrEven, -10.0},
        {-12.5, 5, R::toNearestOrAwayFromZero, -15.0},
        {17.5, 5, R::toNearestOrEven, 20.0},
        {-7.5, 5, R::towardZero, -5.0},
        {-7.5, 5, R::awayFromZero, -10.0},
        {-7.5, 5, R::up, -5.0},
        {-7.5, 5, R::down, -10.0},
        {7.3, 0.5, R::toNearestOrAwayFromZero, 7.5},
        {10, 5, R::up, 10.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(rounded(c.value, c.step, c.rule), c.expected)
            << c.value << " step " << c.step << " rule " << static_cast<int>(c.rule);
    }
    // NaN compares unequal even to itself, so this needs `isnan`. With integers a zero step stops
    // instead, as the last test expects.
    EXPECT_TRUE(std::isnan(rounded(3.0, 0.0, R::up)));
}

TEST(RoundingToAMultiple, IntegerTable) {
    EXPECT_EQ(rounded(7, 5, R::toNearestOrAwayFromZero), 5);
    EXPECT_EQ(rounded(8, 5, R::toNearestOrAwayFromZero), 10);
    EXPECT_EQ(rounded(7, 5, R::up), 10);
    EXPECT_EQ(rounded(-7, 5, R::down), -10);
    EXPECT_EQ(rounded(std::int64_t{-8}, std::int64_t{5}, R::towardZero), -5);
}

TEST(RoundingToAMultiple, IntegersBeyondTwoToThe53LosePrecision) {
    // 2^53 + 1 has no exact double; the nearest even choice is 2^53, which is `big - 1`.
    const std::int64_t big = (std::int64_t{1} << 53) + 1;
    EXPECT_EQ(rounded(big, std::int64_t{1}, R::toNearestOrAwayFromZero), big - 1);
}

TEST(RoundingToInt, ConvertsUnderTheRule) {
    EXPECT_EQ(roundedInt(2.5, R::toNearestOrEven), 2);
    EXPECT_EQ(roundedInt(3.5, R::toNearestOrEven), 4);
    EXPECT_EQ(roundedInt(2.5, R::toNearestOrAwayFromZero), 3);
    EXPECT_EQ(roundedInt(-2.1, R::awayFromZero), -3);
    // -2^63 is exact as a double and is the lowest valid result, while 2^63 is one above the
    // maximum and must stop.
    EXPECT_EQ(roundedInt(-9223372036854775808.0, R::down), std::numeric_limits<std::int64_t>::min());
}

TEST(RoundingToInt, OutOfRangeStopsWithThePlatformMessage) {
    const std::string message =
        "Double value cannot be converted to Int because it is outside the representable range";
    EXPECT_EQ(platform::test::stopMessage([] { roundedInt(9223372036854775808.0, R::down); }), message);
    EXPECT_EQ(platform::test::stopMessage([] { roundedInt(std::nan(""), R::down); }), message);
    EXPECT_EQ(platform::test::stopMessage([] { roundedInt(-std::numeric_limits<double>::infinity(), R::down); }), message);
    EXPECT_EQ(platform::test::stopMessage([] { rounded(std::int64_t{7}, std::int64_t{0}, R::up); }), message);
}

}  // namespace
}  // namespace brasko
