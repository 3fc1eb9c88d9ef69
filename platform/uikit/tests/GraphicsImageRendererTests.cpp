/*
 * Draws small shapes with GraphicsImageRenderer and reads single alpha bytes back to check fill
 * rules, stroke width, scale and the opaque flag. Drawing is given in points, while the alpha
 * helper samples in pixels, so the two differ once the scale is 2. An empty callback still yields
 * an image to sample.
 */
#include <gtest/gtest.h>

#include "platform/testing/World.hpp"
#include "platform/uikit/GraphicsImageRenderer.hpp"

namespace {

using namespace platform::ui;

int rendererAlphaAt(const Image& image, int x, int y) {
    const auto* bitmap = image.bitmap();
    // Four bytes per pixel with alpha last: (5, 5) in a 10-wide bitmap is byte 55 * 4 + 3 = 223.
    // The caller keeps x and y inside the bitmap.
    return bitmap->rgba[(std::size_t(y) * bitmap->width + x) * 4 + 3];
}

TEST(GraphicsImageRenderer, FillsWithEitherRuleAndStrokesWithinHalfTheWidth) {
    platform::test::World world;
    const GraphicsImageRendererFormat format{1, false};
    // Two nested squares drawn the same way round: even-odd leaves a hole,
    // non-zero fills it.
    BezierPath ring = BezierPath::rect({{0, 0}, {10, 10}});
    ring.append(BezierPath::rect({{3, 3}, {4, 4}}));
    const auto evenOdd = GraphicsImageRenderer({10, 10}, format).image([&](auto& c) { c.fill(ring, Color::black(), true); });
    const auto nonZero = GraphicsImageRenderer({10, 10}, format).image([&](auto& c) { c.fill(ring, Color::black()); });
    EXPECT_EQ(rendererAlphaAt(evenOdd, 1, 1), 255);
    EXPECT_EQ(rendererAlphaAt(evenOdd, 5, 5), 0);
    EXPECT_EQ(rendererAlphaAt(nonZero, 5, 5), 255);

    BezierPath line;
    line.move({0, 5});
    line.addLine({10, 5});
    const auto stroked = GraphicsImageRenderer({10, 10}, GraphicsImageRendererFormat{2, false})
                             .image([&](auto& c) { c.stroke(line, Color(1, 0, 0, 1), StrokeStyle{2}); });
    EXPECT_EQ(stroked.scale(), 2);
    EXPECT_EQ(stroked.bitmap()->width, 20);
    EXPECT_EQ(rendererAlphaAt(stroked, 10, 9), 255);  // 0.25 pt from the line
    EXPECT_EQ(rendererAlphaAt(stroked, 10, 5), 0);    // 2.25 pt away
    const auto opaque = GraphicsImageRenderer({1, 1}, GraphicsImageRendererFormat{1, true}).image({});
    EXPECT_EQ(rendererAlphaAt(opaque, 0, 0), 255);
    // One zero side is enough to make the image empty.
    EXPECT_TRUE(GraphicsImageRenderer({0, 4}, format).image({}).isEmpty());
}

}  // namespace
