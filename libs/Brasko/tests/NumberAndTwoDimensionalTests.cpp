/*
 * Checks arithmetic on two-part values, fixed calendar lengths, comparisons with a tolerance, and
 * the printing of doubles. Two local structs join the arithmetic through trait specialisations
 * that tell the operators which member is horizontal and which is vertical. The rest are tables of
 * plain calls with expected results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "Brasko/Component.hpp"
#include "Brasko/NumberHelpers.hpp"
#include "Brasko/TwoDimensionalArithmetic.hpp"

namespace brasko {
namespace {

// The two structs name their members differently, so the operators have to reach them through the
// traits.
struct TestPoint {
    double x = 0;
    double y = 0;
};
struct TestSize {
    double width = 0;
    double height = 0;
};

}  // namespace

// The unnamed namespace is closed above because a specialisation must sit in a namespace enclosing
// its template. It must also come before the first use of the operators on this type.
template <>
struct TwoDimensionalElementTraits<TestPoint> {
    using Element = double;
    // The mutable overload returns a reference, so a result can be written in place; the const one
    // serves operands that are just read.
    static double& horizontal(TestPoint& p) { return p.x; }
    static const double& horizontal(const TestPoint& p) { return p.x; }
    static double& vertical(TestPoint& p) { return p.y; }
    static const double& vertical(const TestPoint& p) { return p.y; }
};
template <>
struct TwoDimensionalElementTraits<TestSize> {
    using Element = double;
    static double& horizontal(TestSize& s) { return s.width; }
    static const double& horizontal(const TestSize& s) { return s.width; }
    static double& vertical(TestSize& s) { return s.height; }
    static const double& vertical(const TestSize& s) { return s.height; }
};

namespace {

static_assert(TwoDimensionalElement<TestPoint>);

void expectPoint(const TestPoint& p, double x, double y) {
    EXPECT_DOUBLE_EQ(p.x, x);
    EXPECT_DOUBLE_EQ(p.y, y);
}

TEST(TwoDimensionalArithmetic, ScalarPairAndOtherOperands) {
    const TestPoint p{3, 4};
    expectPoint(p + std::pair{1.0, 2.0}, 4, 6);
    expectPoint(std::pair{1.0, 2.0} + p, 4, 6);
    expectPoint(p - std::pair{1.0, 2.0}, 2, 2);
    expectPoint(p * std::pair{2.0, 3.0}, 6, 12);
    expectPoint(std::pair{2.0, 3.0} * p, 6, 12);
    expectPoint(p / std::pair{2.0, 4.0}, 1.5, 1);
    expectPoint(p + 1, 4, 5);
    expectPoint(1.0 + p, 4, 5);
    expectPoint(p - 1, 2, 3);
    expectPoint(p * 2, 6, 8);
    expectPoint(2.0 * p, 6, 8);

    const TestSize size{10, 4};
    const TestSize halved = size / 2.0;
    EXPECT_DOUBLE_EQ(halved.width, 5);
    EXPECT_DOUBLE_EQ(halved.height, 2);
    // Mixed kinds take the left operand's type.
    const TestPoint moved = p + size;
    expectPoint(moved, 13, 8);
    // Works part by part: 3 - 10 = -7 and 4 - 4 = 0.
    expectPoint(p - size, -7, 0);
    expectPoint(p * size, 30, 16);
    expectPoint(p / size, 0.3, 1);
    // With the size on the left the result is a TestSize: 10 + 3 = 13.
    const TestSize grown = size + p;
    EXPECT_DOUBLE_EQ(grown.width, 13);
    // Division by zero follows floating-point rules.
    EXPECT_TRUE(std::isinf((p / 0.0).x));
}

TEST(DurationUnits, FixedLengths) {
    EXPECT_EQ(inSeconds(Component::second), 1);
    EXPECT_EQ(inSeconds(Component::minute), 60);
    EXPECT_EQ(inSeconds(Component::day), 86400);
    // Months are a flat 30 days and years 365, so twelve months (360 days) are shorter than one
    // year.
    EXPECT_EQ(inSeconds(Component::month), 30 * 86400);
    EXPECT_EQ(inSeconds(Component::year), 365 * 86400);
    EXPECT_EQ(toSeconds(2, Component::week), 2.0 * 7 * 24 * 3600);
}

TEST(ToleranceComparisons, Table) {
    EXPECT_TRUE(isAlmostEqual(1.0, 1.05, 0.1));
    EXPECT_FALSE(isAlmostEqual(1.0, 1.2, 0.1));
    // 1.0 is below 1.05, but the gap of 0.05 lies within the tolerance of 0.1, so the two count as
    // equal and neither is less.
    EXPECT_FALSE(isLessThan(1.0, 1.05, 0.1));
    EXPECT_TRUE(isLessThan(1.0, 1.05, 0.01));
    EXPECT_TRUE(isGreaterThan(1.05, 1.0, 0.01));
    EXPECT_FALSE(isGreaterThan(1.05, 1.0, 0.1));
    // The bound is inclusive: the gap is 6, which passes at a tolerance of 6 and fails at 5.
    EXPECT_TRUE(isAlmostEqual(-3, 3, 6));
    EXPECT_FALSE(isAlmostEqual(-3, 3, 5));
}

TEST(NumberHelpers, DoublesPrintAsSwiftDoes) {
    // Whole numbers keep a ".0". The form changes to an exponent of at least two digits between
    // 0.0001 and 0.00001, and between 9007199254740992 and 1e16.
    const std::pair<double, const char*> cases[] = {
        {0, "0.0"},
        {-0.0, "-0.0"},
        {1.5, "1.5"},
        {-2, "-2.0"},
        {123456.789, "123456.789"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1.25e-7, "1.25e-07"},
        {9007199254740992.0, "9007199254740992.0"},
        {1e16, "1e+16"},
        {1.5e300, "1.5e+300"},
        {INFINITY, "inf"},
        {NAN, "nan"},
    };
    // Comparing text tells -0.0 from 0.0 and lets NaN match, neither of which == on doubles would
    // do.
    for (const auto& [value, text] : cases) EXPECT_EQ(swiftDoubleDescription(value), text);
}

}  // namespace
}  // namespace brasko
