/*
 * Checks the arithmetic helpers for points, sizes, rectangles and pixel rounding, and the
 * visibility helpers for layers. Most tests compare plain values and need no surroundings. The
 * pixel tests create a World first and change the screen scale in its profile, because rounding
 * depends on the main screen and takes no scale argument.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Brasko/GeometryHelpers.hpp"
#include "Brasko/TwoDimensionalArithmetic.hpp"
#include "Brasko/Visibility.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/Layer.hpp"

namespace brasko {
namespace {

using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Size;
using R = RoundingRule;

// Checked at compile time: a type that stops meeting the concept breaks the build rather than a
// test.
static_assert(TwoDimensionalElement<Point>);
static_assert(TwoDimensionalElement<Size>);

TEST(GeometryTwoDimensional, PointsAndSizesAreComponentPairs) {
    Point p{3, 4};
    // On a mutable point the accessors return references, so they can be assigned through; on the
    // const size below they only read.
    horizontal(p) += 1;
    vertical(p) = 9;
    EXPECT_EQ(p, (Point{4, 9}));
    EXPECT_EQ(Point{}, (Point{0, 0}));
    const Size s = Size{10, 20} * 0.5;
    EXPECT_EQ(s, (Size{5, 10}));
    EXPECT_EQ(horizontal(s), 5);
    EXPECT_EQ(vertical(s), 10);
}

struct PixelCase {
    double scale;
    double value;
    RoundingRule rule;
    double expected;
};

TEST(GeometryPixels, RoundsToTheMainScreensPixelGrid) {
    platform::test::World world;
    // A value is multiplied by the scale, rounded and divided back. At scale 3, 10.2 becomes 30.6,
    // then 31, then 31/3. At scale 2, 10.25 becomes the tie 20.5, which goes to 20 (10.0) under
    // the even rule and to 21 (10.5) away from zero.
    const PixelCase cases[] = {
        {3, 10.1, R::toNearestOrAwayFromZero, 10.0},
        {3, 10.2, R::toNearestOrAwayFromZero, 31.0 / 3},
        {3, 10.2, R::down, 30.0 / 3},
        {2, 10.25, R::toNearestOrEven, 10.0},
        {2, 10.25, R::toNearestOrAwayFromZero, 10.5},
        {2, -10.25, R::towardZero, -10.0},
        {2, -10.25, R::awayFromZero, -10.5},
        {1, 0.2, R::up, 1.0},
    };
    for (const auto& c : cases) {
        world.updateProfile([&](auto& p) { p.screenScale = c.scale; });
        EXPECT_DOUBLE_EQ(roundedToPixels(c.value, c.rule), c.expected) << c.value << " at scale " << c.scale;
        double inPlace = c.value;
        roundToPixels(inPlace, c.rule);
        EXPECT_DOUBLE_EQ(inPlace, c.expected);
    }
    world.updateProfile([](auto& p) { p.screenScale = 2; });
    // The four numbers are rounded separately at scale 2: 10.26 becomes 20.52, then 21, then 10.5,
    // and 4.74 becomes 9.48, then 9, then 4.5.
    Rect r{0.3, 0.7, 10.26, 4.74};
    roundToPixels(r, R::toNearestOrAwayFromZero);
    EXPECT_EQ(r, (Rect{0.5, 0.5, 10.5, 4.5}));
}

TEST(GeometryRectangles, EdgesCentreAndRelativeInsets) {
    // A width of -4 from x = 10 covers 6 to 10, hence the centre at 8.
    const Rect negative{10, 0, -4, 6};
    EXPECT_EQ(right(negative), 6);  // origin x minus the absolute width
    EXPECT_EQ(bottom(negative), 6);
    EXPECT_EQ(center(negative), (Point{8, 3}));  // the centre of the area covered

    // Both fractions are taken of the shorter side: 0.1 of 40 insets all edges by 4, leaving 92 x
    // 32. In the next check 0.25 of 40 takes 10 from the left and right only.
    EXPECT_EQ(insetBy(Rect{0, 0, 100, 40}, 0.1, 0.1), (Rect{4, 4, 92, 32}));
    EXPECT_EQ(insetBy(Rect{0, 0, 40, 100}, 0.25, 0), (Rect{10, 0, 20, 100}));
    // The point is the centre of the new rectangle, not its origin.
    EXPECT_EQ(rectWithSize(Size{10, 20}, Point{0, 0}), (Rect{-5, -10, 10, 20}));
}

TEST(GeometrySizes, ScaledSquareAndDescription) {
    EXPECT_EQ(scaled(Size{3, 4}, 2.5), (Size{7.5, 10}));
    EXPECT_EQ(squareSize(7), (Size{7, 7}));
    // Whole numbers keep a ".0", and very small ones switch to exponent form.
    EXPECT_EQ(description(Size{100, 50}), "100.0x50.0");
    EXPECT_EQ(description(Size{0.1, 1e-5}), "0.1x1e-05");
}

TEST(GeometryLayers, VisibleIsNotHidden) {
    platform::test::World world;
    auto layer = std::make_shared<platform::ui::Layer>();
    layer->setHidden(true);
    EXPECT_FALSE(isVisible(*layer));
    setVisible(*layer, true);
    EXPECT_FALSE(layer->isHidden());
    setVisible(*layer, false);
    EXPECT_TRUE(layer->isHidden());
}

}  // namespace
}  // namespace brasko
