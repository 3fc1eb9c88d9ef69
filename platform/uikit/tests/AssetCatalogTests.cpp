// The main bundle's image catalogue: vector drawings rendered into images
// with pixels, found by `Image::named`, and bad entries refused without a
// crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/Image.hpp"

namespace {

using namespace platform::ui;

struct Pixel {
    int r, g, b, a;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

// Reads the pixel under a point given in points. The point is multiplied by the scale and
// truncated, then found row by row at four bytes a pixel: (12, 12) at scale 2 in a bitmap 48 wide
// is pixel (24, 24), byte (24 x 48 + 24) x 4 = 4704. The image must have a bitmap and the point
// must lie inside it.
Pixel catalogPixel(const Image& image, double xPoints, double yPoints) {
    const auto* bitmap = image.bitmap();
    const int x = int(xPoints * image.scale()), y = int(yPoints * image.scale());
    const auto* p = &bitmap->rgba[(std::size_t(y) * bitmap->width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

class AssetCatalogTest : public ::testing::Test {
protected:
    platform::test::World world;
    // The process id keeps test processes that run at the same time out of each other's folder.
    std::filesystem::path bundle =
        std::filesystem::temp_directory_path() / ("quorvo-asset-catalog-" + std::to_string(::getpid()));

    void SetUp() override {
        std::filesystem::remove_all(bundle);
        std::filesystem::create_directories(bundle);
        platform::Bundle::setMainBundlePath(bundle);
    }
    void TearDown() override { std::filesystem::remove_all(bundle); }

    void writeCatalog(const std::string& json) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the bundle is set again and the file can be read.
        std::ofstream(bundle / "Assets.json") << json;
        // A new bundle object reads the file again.
        platform::Bundle::setMainBundlePath(bundle);
    }
};

// Images refer to a shared drawing by name or carry their own list of shapes. The fills "color"
// and "accent" stand for the entry's own colours, so one drawing serves several images. Shapes are
// laid out in a box of 24 by 24 units, which is fitted into the image's size.
constexpr const char* kCatalog = R"({
  "drawings": {
    "dot": [{"circle": [12, 12, 6], "fill": "color"}],
    "frame": [{"rect": [2, 2, 20, 20, 3], "stroke": "#00FF00", "width": 2},
              {"path": "M7 7 L17 7 L17 17 Z", "fill": "accent"}]
  },
  "images": {
    "Icon.Dot": {"size": [24, 24], "drawing": "dot", "color": "#FF0000"},
    "Icon.Wide": {"size": [48, 24], "drawing": "dot", "color": "#0000FF80", "template": true},
    "Icon.Frame": {"size": [24, 24], "drawing": "frame", "accent": "#000000"},
    "Plate": {"size": [40, 20], "drawing": [{"circle": [12, 12, 2], "fill": "#FFFFFF"}],
              "background": "#102030", "corner": 4},
    "Flag.XX": {"size": [32, 24], "drawing": [{"rect": [0, 0, 24, 12], "fill": "#FF0000"}], "stretch": true}
  }
})";

TEST_F(AssetCatalogTest, DrawsItsImagesWithPixelsAtTwiceTheirSize) {
    writeCatalog(kCatalog);
    const auto dot = Image::named("Icon.Dot");
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->name(), "Icon.Dot");
    EXPECT_EQ(dot->size(), (Size{24, 24}));
    ASSERT_TRUE(dot->bitmap());
    EXPECT_EQ(dot->bitmap()->width, 48);
    EXPECT_EQ(catalogPixel(*dot, 12, 12), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(catalogPixel(*dot, 1, 1).a, 0);
    EXPECT_TRUE(dot->pngData());

    // A drawing keeps its aspect in a wide image: centred, 24 points high.
    const auto wide = Image::named("Icon.Wide");
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->renderingMode(), ImageRenderingMode::alwaysTemplate);
    // The 24-unit box is centred in 48 points, so it starts at 12 and the dot's centre moves from
    // 12 to 24. The last two digits of #0000FF80 are the alpha, 128. At x = 12, where the dot
    // would be without centring, the image is clear.
    EXPECT_EQ(catalogPixel(*wide, 24, 12), (Pixel{0, 0, 255, 128}));
    EXPECT_EQ(catalogPixel(*wide, 12, 12).a, 0);

    // Strokes along the outline, fills inside; relative colours by name.
    const auto frame = Image::named("Icon.Frame");
    ASSERT_TRUE(frame);
    // A stroke 2 wide along the edge at y = 2 covers 1 to 3, so 2.2 is on it. Of the next two
    // points, (15, 9) is on the filled side of the triangle's diagonal and (9, 15) on the other.
    EXPECT_EQ(catalogPixel(*frame, 12, 2.2), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(catalogPixel(*frame, 15, 9), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(catalogPixel(*frame, 9, 15).a, 0);

    // A background plate under the drawing, with rounded corners.
    const auto plate = Image::named("Plate");
    ASSERT_TRUE(plate);
    EXPECT_EQ(catalogPixel(*plate, 2, 10), (Pixel{16, 32, 48, 255}));
    // With a corner radius of 4 this point lies outside the rounding, while (2, 10) above is on
    // the plate's straight side.
    EXPECT_EQ(catalogPixel(*plate, 0.2, 0.2).a, 0);
    EXPECT_EQ(catalogPixel(*plate, 20, 10), (Pixel{255, 255, 255, 255}));

    // A stretched drawing covers the whole image.
    const auto flag = Image::named("Flag.XX");
    ASSERT_TRUE(flag);
    // Stretched, the 24 units span all 32 points, so x = 31 is red; a drawing that kept its aspect
    // would end at 28. The red fills the upper 12 units, which leaves y = 20 clear.
    EXPECT_EQ(catalogPixel(*flag, 31, 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(catalogPixel(*flag, 31, 20).a, 0);

    // The names come back sorted, not in the order of the file.
    EXPECT_EQ(Image::assetNames(), (std::vector<std::string>{"Flag.XX", "Icon.Dot", "Icon.Frame", "Icon.Wide", "Plate"}));
    EXPECT_FALSE(Image::named("Icon.Unknown"));
}

// A country's flag is the colour emoji face's flag of its region code, in
// the flag's own colours and layout; a code the face has no flag for keeps
// the entry's drawing.
TEST_F(AssetCatalogTest, FlagsAreTheEmojiFacesFlagsOfTheirRegionCodes) {
    writeCatalog(R"({"drawings": {"bands": [{"rect": [0, 0, 24, 24], "fill": "color"}]},
      "images": {
        "Flag.DE": {"size": [32, 24], "flag": "DE", "drawing": "bands", "color": "#00FF00", "stretch": true},
        "Flag.FR": {"size": [32, 24], "flag": "fr", "drawing": "bands", "color": "#00FF00", "stretch": true},
        "Flag.ZZ": {"size": [32, 24], "flag": "ZZ", "drawing": "bands", "color": "#00FF00", "stretch": true}}})");
    // Less than 40 off in each channel is near enough, so the face's shades need not equal the
    // reference colours. The fallback drawing is pure green, which none of the expected flag
    // colours comes close to.
    const auto near = [](Pixel p, int r, int g, int b) {
        return std::abs(p.r - r) < 40 && std::abs(p.g - g) < 40 && std::abs(p.b - b) < 40 && p.a > 200;
    };
    // Germany: black over red over gold, in horizontal bands.
    const auto de = Image::named("Flag.DE");
    ASSERT_TRUE(de && de->bitmap());
    EXPECT_EQ(de->size(), (Size{32, 24}));
    const auto* bitmap = de->bitmap();
    // The flag may not fill the image's height, so its first and last rows are searched for down
    // the middle column by alpha. The starting values make the assertion below fail when no row is
    // found.
    int top = bitmap->height, bottom = -1;
    for (int y = 0; y < bitmap->height; ++y) {
        if (bitmap->rgba[(std::size_t(y) * bitmap->width + bitmap->width / 2) * 4 + 3] > 200) {
            top = std::min(top, y);
            bottom = y;
        }
    }
    ASSERT_LT(top, bottom) << "the flag is drawn";
    // Both end rows count, hence the + 1. Rows 6 to 41 at scale 2, for example, are 36 pixels:
    // bands of 12 pixels or 6 points, starting at y0 = 3. The probes then sit in the middle of
    // each band.
    const double band = (bottom - top + 1) / 3.0 / de->scale();
    const double y0 = top / de->scale();
    EXPECT_TRUE(near(catalogPixel(*de, 16, y0 + band / 2), 0, 0, 0));
    EXPECT_TRUE(near(catalogPixel(*de, 16, y0 + band * 1.5), 221, 0, 0));
    EXPECT_TRUE(near(catalogPixel(*de, 16, y0 + band * 2.5), 255, 206, 0));
    // France: blue, white and red upright bands (the code in either case).
    const auto fr = Image::named("Flag.FR");
    ASSERT_TRUE(fr && fr->bitmap());
    // Reuses the rows found for Germany, as both images have the same size. The points 7, 16 and
    // 25 fall in the three thirds of 32.
    const double middle = (top + bottom) / 2.0 / fr->scale();
    EXPECT_TRUE(near(catalogPixel(*fr, 7, middle), 0, 35, 149));
    EXPECT_TRUE(near(catalogPixel(*fr, 16, middle), 255, 255, 255));
    EXPECT_TRUE(near(catalogPixel(*fr, 25, middle), 237, 41, 57));
    // No such region: the drawing.
    const auto zz = Image::named("Flag.ZZ");
    ASSERT_TRUE(zz && zz->bitmap());
    EXPECT_EQ(catalogPixel(*zz, 16, 12), (Pixel{0, 255, 0, 255}));
}

TEST_F(AssetCatalogTest, ARegisteredImageWinsAndAResetForgetsTheCatalogue) {
    writeCatalog(kCatalog);
    Image::registerNamed("Icon.Dot", Image("Icon.Dot", {10, 10}));
    // The registered image has no pixels, which tells it apart from the catalogue's image of the
    // same name. After the reset and a new bundle path, the one with pixels is found again.
    EXPECT_FALSE(Image::named("Icon.Dot")->bitmap());
    platform::runResetHooks();
    // The reset forgot the main bundle too: nothing is found.
    EXPECT_FALSE(Image::named("Icon.Dot"));
    platform::Bundle::setMainBundlePath(bundle);
    ASSERT_TRUE(Image::named("Icon.Dot"));
    EXPECT_TRUE(Image::named("Icon.Dot")->bitmap());
}

TEST_F(AssetCatalogTest, PixelsAreDrawnOnceWhenFirstAskedForAndSharedByCopies) {
    int drawings = 0;
    // The size and scale given here must match what the function draws: 3 x 2 points at scale 2
    // are the 6 x 4 pixels. They let the image answer for its size and description before anything
    // is drawn.
    const Image lazy = Image::drawnOnFirstUse({3, 2}, 2, [&drawings] {
        ++drawings;
        return Image::fromBitmap({6, 4, std::vector<std::uint8_t>(6 * 4 * 4, 7)}, 2);
    });
    // What a view asks before drawing needs no pixels.
    const Image templated = lazy.withRenderingMode(ImageRenderingMode::alwaysTemplate);
    EXPECT_EQ(templated.size(), (Size{3, 2}));
    EXPECT_EQ(templated.scale(), 2);
    EXPECT_EQ(lazy.description(), "<bitmap 6x4>");
    EXPECT_TRUE(lazy == Image(lazy));
    EXPECT_EQ(drawings, 0);
    ASSERT_TRUE(templated.bitmap());
    // Compares addresses, not contents: the copy with another rendering mode and the original hold
    // the same bitmap, so one drawing served both.
    EXPECT_EQ(lazy.bitmap(), templated.bitmap());
    EXPECT_EQ(lazy.bitmap()->rgba[5], 7);
    EXPECT_TRUE(lazy.pngData());
    EXPECT_EQ(drawings, 1);

    // A drawing without pixels leaves the image without.
    const Image blank = Image::drawnOnFirstUse({1, 1}, 1, [] { return Image(); });
    EXPECT_FALSE(blank.bitmap());
    EXPECT_FALSE(blank.pngData());

    // A catalogue image taken before the catalogue changed keeps its drawing.
    writeCatalog(kCatalog);
    const auto dot = Image::named("Icon.Dot");
    ASSERT_TRUE(dot);
    // The catalogue is replaced while `dot` has not been drawn yet, so its pixels, first asked for
    // below, must come from what the image itself kept.
    writeCatalog(R"({"images": {}})");
    platform::runResetHooks();
    EXPECT_FALSE(Image::named("Icon.Dot"));
    ASSERT_TRUE(dot->bitmap());
    EXPECT_EQ(catalogPixel(*dot, 12, 12), (Pixel{255, 0, 0, 255}));
}

TEST_F(AssetCatalogTest, BadEntriesAreReportedAndReadAsMissing) {
    struct Case {
        const char* why;
        const char* json;
        const char* reported;
    };
    const Case cases[] = {
        {"not JSON", "{ \"images\": ", "cannot be read"},
        {"no size", R"({"images": {"A": {"drawing": [{"circle": [1, 1, 1], "fill": "#000000"}]}}})", "no size"},
        {"absurd size", R"({"images": {"A": {"size": [1e9, 1], "drawing": []}}})", "no size"},
        {"unknown drawing", R"({"images": {"A": {"size": [4, 4], "drawing": "nothing"}}})", "names no drawing"},
        {"bad path", R"({"images": {"A": {"size": [4, 4], "drawing": [{"path": "M1 1 X 4", "fill": "#000000"}]}}})",
         "without an outline"},
        {"path without a move", R"({"images": {"A": {"size": [4, 4], "drawing": [{"path": "1 1 2 2", "fill": "#000000"}]}}})",
         "without an outline"},
        {"bad colour", R"({"images": {"A": {"size": [4, 4], "drawing": [{"circle": [1, 1, 1], "fill": "red"}]}}})",
         "without an outline or a paint"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Several cases expect the same message, so one left over from the case before would let a
        // silent failure pass.
        world.console().clear();
        writeCatalog(c.json);
        EXPECT_FALSE(Image::named("A"));
        EXPECT_TRUE(world.console().contains(c.reported));
    }
}

}  // namespace
