/*
 * Runs the image helpers on tiny bitmaps of known colours and reads single pixels back to see
 * where each one went. bitmapOf builds the input and pixelAt inspects the output, both working in
 * pixels, whereas image sizes are in points and depend on the scale. Images made from only a name
 * and a size have no bitmap, and they cover the paths where there are no pixels to work on.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Brasko/ImageHelpers.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/GradientLayer.hpp"

namespace brasko {
namespace {

using namespace platform::ui;

using Pixel = std::array<std::uint8_t, 4>;
constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kGreen{0, 255, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};
constexpr Pixel kWhite{255, 255, 255, 255};

// A bitmap of `width` x rows, pixels row by row.
Bitmap bitmapOf(int width, const std::vector<Pixel>& pixels) {
    // The height comes from an integer division, so the pixel count must be a multiple of the
    // width.
    Bitmap b{width, static_cast<int>(pixels.size()) / width, {}};
    for (const auto& p : pixels) b.rgba.insert(b.rgba.end(), p.begin(), p.end());
    return b;
}

// The image must have a bitmap and the position must lie inside it, as neither is checked. Rows
// follow each other with four bytes a pixel: in a bitmap 4 wide, (1, 2) starts at byte (2 * 4 + 1)
// * 4 = 36.
Pixel pixelAt(const Image& image, int x, int y) {
    const Bitmap* b = image.bitmap();
    const auto* p = &b->rgba[(static_cast<std::size_t>(y) * b->width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

class ImageHelpersTest : public ::testing::Test {
protected:
    // Built anew for each test, before its body, so a screen profile is in place when a helper
    // asks for the native scale.
    platform::test::World world;
};

TEST_F(ImageHelpersTest, UprightTurnsThePixelsOfEachOrientation) {
    const Bitmap wide = bitmapOf(2, {kRed, kBlue});  // red left, blue right
    const Image up = Image::fromBitmap(wide);
    // An image that is already upright comes back equal to the input.
    EXPECT_EQ(upright(up), up);

    struct Case {
        ImageOrientation orientation;
        Pixel top, bottom;
    };
    // Sideways: the 2 x 1 pixels show as 1 x 2.
    for (const auto& c : {Case{ImageOrientation::left, kBlue, kRed}, Case{ImageOrientation::right, kRed, kBlue},
                          Case{ImageOrientation::leftMirrored, kRed, kBlue},
                          Case{ImageOrientation::rightMirrored, kBlue, kRed}}) {
        // The stored pixels stay 2 x 1 and the orientation only says how to show them. After the
        // call the turn is in the pixels themselves, so the orientation must read up, or the image
        // would be turned twice.
        auto image = upright(Image::fromBitmap(wide, 1, c.orientation));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), (Size{1, 2}));
        EXPECT_EQ(image->imageOrientation(), ImageOrientation::up);
        EXPECT_EQ(pixelAt(*image, 0, 0), c.top);
        EXPECT_EQ(pixelAt(*image, 0, 1), c.bottom);
    }
    // A half turn keeps the 2 x 1 shape and swaps the two ends.
    auto down = upright(Image::fromBitmap(wide, 1, ImageOrientation::down));
    EXPECT_EQ(pixelAt(*down, 0, 0), kBlue);
    EXPECT_EQ(pixelAt(*down, 1, 0), kRed);
}

TEST_F(ImageHelpersTest, ResizedKeepsTheAspectRatioWhenAsked) {
    const Image handle("photo", Size{200, 100}, 2);
    // The smaller of the two factors wins: 100/200 = 0.5 against 100/100 = 1, so 200 x 100 becomes
    // 100 x 50 and fits inside the target.
    auto kept = resized(handle, Size{100, 100}, true);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), (Size{100, 50}));
    EXPECT_EQ(kept->name(), "photo");
    EXPECT_EQ(kept->scale(), 3);  // the main screen's native scale
    auto stretched = resized(handle, Size{100, 100}, false, 1.0);
    EXPECT_EQ(stretched->size(), (Size{100, 100}));
    EXPECT_EQ(stretched->scale(), 1);
    // A side of zero leaves nothing to draw, so there is no image.
    EXPECT_EQ(resized(handle, Size{0, 100}, false), std::nullopt);

    // Pixels are scaled: a 2 x 1 bitmap drawn 4 x 2 at scale 1.
    auto big = resized(Image::fromBitmap(bitmapOf(2, {kRed, kBlue})), Size{4, 2}, false, 1.0);
    ASSERT_TRUE(big && big->bitmap());
    EXPECT_EQ(big->bitmap()->width, 4);
    // Each source pixel covers a 2 x 2 block: columns 0 and 1 are red, 2 and 3 blue.
    EXPECT_EQ(pixelAt(*big, 1, 1), kRed);
    EXPECT_EQ(pixelAt(*big, 2, 0), kBlue);
}

TEST_F(ImageHelpersTest, CroppedToFillTakesTheCentredPartOfTheTargetsShape) {
    // 4 x 2: columns red, green, blue, white.
    const Image source = Image::fromBitmap(bitmapOf(4, {kRed, kGreen, kBlue, kWhite, kRed, kGreen, kBlue, kWhite}), 2);
    // The crop counts in pixels: at scale 2 the source is only 2 x 1 points, yet a 2 x 2 result at
    // scale 1 comes out. Two of four columns are kept, starting at (4 - 2) / 2 = 1, which are
    // green and blue.
    const Image square = croppedToFill(source, Size{2, 2});
    ASSERT_TRUE(square.bitmap());
    EXPECT_EQ(square.scale(), 1);
    EXPECT_EQ(square.size(), (Size{2, 2}));
    EXPECT_EQ(pixelAt(square, 0, 0), kGreen);
    EXPECT_EQ(pixelAt(square, 1, 1), kBlue);

    // A portrait target keeps the full height: of four columns the middle two.
    std::vector<Pixel> rows;
    // Four equal rows make a 4 x 4 square, so a column's colour tells which part of the width was
    // kept.
    for (int y = 0; y < 4; ++y) rows.insert(rows.end(), {kRed, kGreen, kBlue, kWhite});
    const Image portrait = croppedToFill(Image::fromBitmap(bitmapOf(4, rows)), Size{2, 4});
    EXPECT_EQ(portrait.size(), (Size{2, 4}));
    EXPECT_EQ(pixelAt(portrait, 0, 3), kGreen);
    EXPECT_EQ(pixelAt(portrait, 1, 0), kBlue);
    // A landscape one keeps the full width.
    const Image landscape = croppedToFill(Image::fromBitmap(bitmapOf(4, rows)), Size{4, 2});
    EXPECT_EQ(pixelAt(landscape, 0, 0), kRed);
    EXPECT_EQ(pixelAt(landscape, 3, 1), kWhite);

    const Image handle("asset", Size{10, 10});
    // Without pixels there is nothing to crop, and the image is returned unchanged.
    EXPECT_EQ(croppedToFill(handle, Size{5, 2}), handle);
}

TEST_F(ImageHelpersTest, ColourImagesAtTheNativeScale) {
    auto image = makeImage(Color(1, 0, 0, 1), Size{2, 1});
    ASSERT_TRUE(image && image->bitmap());
    // 2 x 1 points at the native scale of 3 make 6 x 3 pixels, so (5, 2) below is the last one.
    EXPECT_EQ(image->bitmap()->width, 6);
    EXPECT_EQ(image->bitmap()->height, 3);
    EXPECT_EQ(image->size(), (Size{2, 1}));
    EXPECT_EQ(pixelAt(*image, 5, 2), kRed);
    EXPECT_EQ(makeImage(Color::white(), Size{0, 0}), std::nullopt);
}

TEST_F(ImageHelpersTest, LayersRenderBackgroundsGradientsAndSublayers) {
    auto gradient = std::make_shared<GradientLayer>();
    gradient->colors = {Color(1, 0, 0, 1), Color(0, 0, 1, 1)};  // top to bottom by default
    auto patch = std::make_shared<Layer>();
    patch->setFrame({0, 0, 1, 1});
    patch->setBackgroundColor(Color(0, 1, 0, 1));
    gradient->addSublayer(patch);
    auto image = makeImage(*gradient, Size{4, 10});
    ASSERT_TRUE(image);
    // Rendering resizes the layer that was passed in, and the new frame stays on it afterwards.
    EXPECT_EQ(gradient->frame(), (Rect{0, 0, 4, 10}));
    EXPECT_EQ(image->scale(), 1);
    EXPECT_EQ(pixelAt(*image, 0, 0), kGreen);
    // Column 3 is clear of the green patch, which covers only the pixel at (0, 0).
    const Pixel top = pixelAt(*image, 3, 0);
    const Pixel bottom = pixelAt(*image, 3, 9);
    // Bounds are used because the blend depends on where in a row it is sampled. At the middle of
    // the first of ten rows, 5% down, red is about 242 and blue about 13.
    EXPECT_GT(top[0], 230);
    EXPECT_LT(top[2], 25);
    EXPECT_GT(bottom[2], 230);
    EXPECT_LT(bottom[0], 25);
    EXPECT_EQ(makeImage(*gradient, Size{4, 0}), std::nullopt);
}

TEST_F(ImageHelpersTest, WithAlphaScalesTheOpacity) {
    const Image source = Image::fromBitmap(bitmapOf(2, {kRed, kRed, kRed, kRed}), 2);
    const Image faded = withAlpha(source, 0.5);
    EXPECT_EQ(faded.scale(), 2);
    EXPECT_EQ(faded.size(), source.size());
    // Only alpha changes: 255 * 0.5 = 127.5 is rounded up to 128, and red stays 255, so the colour
    // is not multiplied by the opacity.
    const Pixel p = pixelAt(faded, 1, 1);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[3], 128);
    const Image empty;
    EXPECT_EQ(withAlpha(empty, 0.5), empty);
}

}  // namespace
}  // namespace brasko
