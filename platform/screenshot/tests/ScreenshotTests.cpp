// Pictures of views and of the screen: sizes, a few pixels where a view's
// colour, text, image or chart must land, and a secure field's secret kept
// out of the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/charts/LineChart.hpp"
#include "platform/screenshot/Screenshot.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/SearchBar.hpp"
#include "platform/uikit/SegmentedControl.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/TextMetrics.hpp"
#include "platform/uikit/TextView.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

namespace ui = platform::ui;
namespace shot = platform::screenshot;

namespace {

struct Rgba {
    int r, g, b, a;
    friend bool operator==(const Rgba&, const Rgba&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Rgba& c) {
        return os << "rgba(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
    }
};

Rgba pixel(const ui::Bitmap& bitmap, int x, int y) {
    const auto* p = &bitmap.rgba[(std::size_t(y) * bitmap.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Within one step of each channel (cairo rounds blends either way).
bool near(Rgba a, Rgba b) {
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1 && std::abs(a.a - b.a) <= 1;
}

// Whether any pixel of the rectangle differs from `background`.
bool inked(const ui::Bitmap& bitmap, ui::Rect r, Rgba background) {
    for (int y = int(r.origin.y); y < int(r.origin.y + r.size.height); ++y) {
        for (int x = int(r.origin.x); x < int(r.origin.x + r.size.width); ++x) {
            if (!(pixel(bitmap, x, y) == background)) return true;
        }
    }
    return false;
}

ui::Image redGreenImage() {
    // Two pixels wide: red on the left, green on the right.
    ui::Bitmap pixels{2, 1, {255, 0, 0, 255, 0, 255, 0, 255}};
    return ui::Image::fromBitmap(pixels);
}

constexpr Rgba kWhite{255, 255, 255, 255};

class ScreenshotTest : public ui::test::ScreenTest {};

}  // namespace

TEST_F(ScreenshotTest, AViewIsDrawnWithItsColoursTextsAndImagesAtItsSize) {
    auto root = std::make_shared<ui::View>(ui::Rect{{0, 0}, {200, 120}});
    root->setBackgroundColor(ui::Color::white());
    auto box = std::make_shared<ui::View>(ui::Rect{{10, 10}, {40, 30}});
    box->setBackgroundColor(ui::Color(0, 0, 1));
    auto faded = std::make_shared<ui::View>(ui::Rect{{60, 10}, {40, 30}});
    faded->setBackgroundColor(ui::Color(0, 0, 0));
    faded->setAlpha(0.5);
    auto hidden = std::make_shared<ui::View>(ui::Rect{{110, 10}, {40, 30}});
    hidden->setBackgroundColor(ui::Color(1, 0, 0));
    hidden->setHidden(true);
    auto label = std::make_shared<ui::Label>(ui::Rect{{10, 50}, {180, 24}});
    label->setText("Hello");
    label->setTextColor(ui::Color(1, 0, 0));
    auto image = std::make_shared<ui::ImageView>(ui::Rect{{10, 80}, {40, 20}});
    image->setImage(redGreenImage());
    auto named = std::make_shared<ui::ImageView>(ui::Rect{{100, 80}, {60, 30}});
    named->setImage(ui::Image("logo", {60, 30}));
    for (auto& v : std::vector<std::shared_ptr<ui::View>>{box, faded, hidden, label, image, named}) root->addSubview(v);

    const auto picture = shot::drawView(*root);
    ASSERT_EQ(picture.bitmap.width, 200);
    ASSERT_EQ(picture.bitmap.height, 120);
    EXPECT_EQ(pixel(picture.bitmap, 2, 2), kWhite);
    EXPECT_EQ(pixel(picture.bitmap, 30, 25), (Rgba{0, 0, 255, 255}));
    EXPECT_PRED2(near, pixel(picture.bitmap, 80, 25), (Rgba{128, 128, 128, 255}));  // half-transparent black
    EXPECT_EQ(pixel(picture.bitmap, 130, 25), kWhite);  // hidden
    // The label's text is red ink on the left of its line, nothing right of it.
    bool red = false;
    for (int y = 50; y < 74; ++y) {
        for (int x = 10; x < 60; ++x) {
            const auto p = pixel(picture.bitmap, x, y);
            red = red || (p.r > 200 && p.g < 100 && p.b < 100);
        }
    }
    EXPECT_TRUE(red);
    EXPECT_FALSE(inked(picture.bitmap, {{120, 50}, {70, 24}}, kWhite));
    // The image's pixels scaled into its view; the asset without pixels is a
    // box with its name.
    EXPECT_EQ(pixel(picture.bitmap, 15, 90), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(picture.bitmap, 45, 90), (Rgba{0, 255, 0, 255}));
    EXPECT_TRUE(inked(picture.bitmap, {{101, 81}, {58, 28}}, kWhite));
    EXPECT_EQ(picture.texts, (std::vector<std::string>{"Hello", "logo"}));
}

TEST_F(ScreenshotTest, CornersBordersClippingAndTransformsAreDrawn) {
    auto root = std::make_shared<ui::View>(ui::Rect{{0, 0}, {100, 100}});
    root->setBackgroundColor(ui::Color::white());
    auto round = std::make_shared<ui::View>(ui::Rect{{0, 0}, {40, 40}});
    round->setBackgroundColor(ui::Color(0, 0, 0));
    round->layer().setCornerRadius(20);
    round->layer().borderWidth = 4;
    round->layer().borderColor = ui::Color(1, 0, 0);
    auto clipper = std::make_shared<ui::View>(ui::Rect{{50, 0}, {20, 20}});
    clipper->setClipsToBounds(true);
    auto spill = std::make_shared<ui::View>(ui::Rect{{0, 0}, {50, 50}});
    spill->setBackgroundColor(ui::Color(0, 1, 0));
    clipper->addSubview(spill);
    auto moved = std::make_shared<ui::View>(ui::Rect{{0, 60}, {20, 20}});
    moved->setBackgroundColor(ui::Color(0, 0, 1));
    moved->setTransform(ui::AffineTransform::translation(60, 0));
    // Scaled about its centre, as a stage made smaller to fit is.
    auto grown = std::make_shared<ui::View>(ui::Rect{{85, 85}, {10, 10}});
    grown->setBackgroundColor(ui::Color(1, 0, 0));
    grown->setTransform(ui::AffineTransform::scale(1.5, 1.5));
    for (auto& v : std::vector<std::shared_ptr<ui::View>>{round, clipper, moved, grown}) root->addSubview(v);

    const auto b = shot::drawView(*root).bitmap;
    EXPECT_EQ(pixel(b, 1, 1), kWhite);                       // outside the rounded corner
    EXPECT_EQ(pixel(b, 20, 20), (Rgba{0, 0, 0, 255}));       // inside
    EXPECT_EQ(pixel(b, 20, 1), (Rgba{255, 0, 0, 255}));      // the border at the top edge
    EXPECT_EQ(pixel(b, 60, 10), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixel(b, 75, 10), kWhite);                     // clipped away
    EXPECT_EQ(pixel(b, 10, 70), kWhite);                     // moved by its transform
    EXPECT_EQ(pixel(b, 70, 70), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixel(b, 83, 83), (Rgba{255, 0, 0, 255}));   // grown past its frame
    EXPECT_EQ(pixel(b, 98, 98), kWhite);
}

TEST_F(ScreenshotTest, ASecureFieldIsDrawnAsDotsNeverItsText) {
    auto root = std::make_shared<ui::View>(ui::Rect{{0, 0}, {200, 80}});
    auto secret = std::make_shared<ui::TextField>(ui::Rect{{0, 0}, {200, 40}});
    secret->traits.isSecureTextEntry = true;
    secret->setText("hunter2");
    auto plain = std::make_shared<ui::TextField>(ui::Rect{{0, 40}, {200, 40}});
    plain->setPlaceholder("Email");
    root->addSubview(secret);
    root->addSubview(plain);

    const auto picture = shot::drawView(*root);
    EXPECT_EQ(picture.texts, (std::vector<std::string>{"\u2022\u2022\u2022\u2022\u2022\u2022\u2022", "Email"}));
    // The dots are drawn; the same field in the clear would draw other pixels.
    EXPECT_TRUE(inked(picture.bitmap, {{0, 0}, {200, 40}}, {0, 0, 0, 0}));
    secret->traits.isSecureTextEntry = false;
    const auto clear = shot::drawView(*root);
    EXPECT_EQ(clear.texts.front(), "hunter2");
    EXPECT_NE(clear.bitmap, picture.bitmap);
}

TEST_F(ScreenshotTest, MalformedTextIsDrawnWithReplacementsAndTheRestStillDrawn) {
    auto root = std::make_shared<ui::View>(ui::Rect{{0, 0}, {100, 60}});
    auto label = std::make_shared<ui::Label>(ui::Rect{{0, 0}, {100, 30}});
    label->setText(std::string("a\xff\xc3") + "b");
    auto after = std::make_shared<ui::View>(ui::Rect{{0, 30}, {100, 30}});
    after->setBackgroundColor(ui::Color(0, 0, 1));
    root->addSubview(label);
    root->addSubview(after);

    const auto picture = shot::drawView(*root);
    EXPECT_EQ(picture.texts, (std::vector<std::string>{"a\uFFFD\uFFFDb"}));
    EXPECT_EQ(pixel(picture.bitmap, 50, 45), (Rgba{0, 0, 255, 255}));
}

// A bulleted list's tab is drawn as the blank it lays out as, not as the
// face's box for a character it has no glyph for.
TEST_F(ScreenshotTest, ATabIsDrawnAsABlank) {
    const auto drawn = [](const std::string& text) {
        auto root = std::make_shared<ui::View>(ui::Rect{{0, 0}, {200, 30}});
        auto label = std::make_shared<ui::Label>(ui::Rect{{0, 0}, {200, 30}});
        label->setText(text);
        root->addSubview(label);
        return shot::drawView(*root);
    };
    const auto tabbed = drawn("\u2022\tItem");
    EXPECT_EQ(tabbed.texts, (std::vector<std::string>{"\u2022\tItem"}));
    EXPECT_EQ(tabbed.bitmap, drawn("\u2022 Item").bitmap);
}

TEST_F(ScreenshotTest, TheChartAndControlsAreDrawnFromTheirState) {
    auto root = std::make_shared<ui::View>(ui::Rect{{0, 0}, {200, 140}});
    root->setBackgroundColor(ui::Color::white());
    auto chart = std::make_shared<platform::charts::LineChartView>();
    chart->setFrame({{0, 0}, {100, 60}});
    auto set = std::make_shared<platform::charts::LineChartDataSet>(
        std::vector<platform::charts::ChartDataEntry>{{0, 0}, {1, 10}, {2, 5}}, std::nullopt);
    set->colors = {ui::Color(1, 0, 0)};
    set->circleColors = {ui::Color(1, 0, 0)};
    set->lineWidth = 3;
    chart->setData(std::make_shared<platform::charts::LineChartData>(set));
    auto toggle = std::make_shared<ui::Switch>();
    toggle->setFrame({{0, 105}, {51, 31}});
    toggle->setOn(true);
    auto segments = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{"A", "B"});
    segments->setFrame({{100, 105}, {100, 32}});
    segments->setSelectedSegmentIndex(1);
    segments->selectedSegmentTintColor = ui::Color(0, 0, 1);
    root->addSubview(chart);
    root->addSubview(toggle);
    root->addSubview(segments);

    const auto b = shot::drawView(*root).bitmap;
    EXPECT_TRUE(inked(b, {{0, 0}, {100, 60}}, kWhite));
    int red = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) red += pixel(b, x, y) == Rgba{255, 0, 0, 255};
    }
    EXPECT_GT(red, 50);
    const auto on = ui::Color::systemGreen();
    EXPECT_EQ(pixel(b, 8, 120), (Rgba{int(std::lround(on.red * 255)), int(std::lround(on.green * 255)),
                                      int(std::lround(on.blue * 255)), 255}));
    // The selected segment's plate behind its title.
    EXPECT_EQ(pixel(b, 155, 110), (Rgba{0, 0, 255, 255}));
    EXPECT_NE(pixel(b, 105, 110), (Rgba{0, 0, 255, 255}));
}

TEST_F(ScreenshotTest, TheScreenIsWrittenAsAPngOfItsSize) {
    auto controller = std::make_shared<ui::ViewController>();
    auto window = show(controller);
    controller->view()->setBackgroundColor(ui::Color(0, 1, 0));
    auto label = std::make_shared<ui::Label>(ui::Rect{{20, 100}, {200, 30}});
    label->setText("On screen");
    controller->view()->addSubview(label);

    const auto file = std::filesystem::path(::testing::TempDir()) / "screen.png";
    shot::writeScreenPng(file);
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    auto decoded = ui::Image::fromData(bytes);
    ASSERT_TRUE(decoded && decoded->bitmap());
    const auto screen = ui::Screen::bounds().size;
    EXPECT_EQ(decoded->bitmap()->width, int(screen.width));
    EXPECT_EQ(decoded->bitmap()->height, int(screen.height));
    EXPECT_EQ(pixel(*decoded->bitmap(), int(screen.width) - 5, int(screen.height) - 5), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(shot::drawScreen().texts, (std::vector<std::string>{"On screen"}));

    EXPECT_THROW(shot::writeScreenPng(file / "not-a-folder.png"), shot::ScreenshotError);
    std::filesystem::remove(file);
}

TEST_F(ScreenshotTest, AnImageInATextIsDrawnWhereItsCharacterStands) {
    auto root = std::make_shared<ui::View>(ui::Rect{{0, 0}, {200, 40}});
    root->setBackgroundColor(ui::Color::white());
    auto label = std::make_shared<ui::Label>(ui::Rect{{0, 0}, {200, 40}});
    ui::Bitmap blue{2, 2, {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255}};
    const auto png = ui::Image::fromBitmap(blue).pngData();
    ASSERT_TRUE(png);
    ui::AttributedString text("Open ");
    ui::TextAttributes inlined;
    inlined.attachment = ui::TextAttachment{std::nullopt, *png, "public.png", ui::Rect{0, 0, 15, 15}};
    text.append(ui::AttributedString("\uFFFC", inlined));
    text.append(ui::AttributedString(" now"));
    label->setAttributedText(text);
    root->addSubview(label);
    const auto picture = shot::drawView(*root);
    // A 15-point blue square on the line, after "Open ".
    int blueInk = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 200; ++x) {
            const auto p = pixel(picture.bitmap, x, y);
            blueInk += p.b > 200 && p.r < 60 && p.g < 60;
        }
    }
    EXPECT_GE(blueInk, 15 * 14);
    EXPECT_LE(blueInk, 16 * 16);
}

TEST_F(ScreenshotTest, ANavigationBarDrawsItsBackButtonAndItsItems) {
    auto first = std::make_shared<ui::ViewController>();
    first->setTitle("Settings");
    auto second = std::make_shared<ui::ViewController>();
    second->setTitle("Account");
    second->navigationItem().setRightBarButtonItem(
        ui::BarButtonItem::withTitle("Close", ui::BarButtonItemStyle::plain, {}));
    auto navigation = std::make_shared<ui::NavigationController>(first);
    navigation->navigationBar().setTintColor(ui::Color(1, 0, 0));
    navigation->pushViewController(second, false);
    auto window = show(navigation);
    const auto picture = shot::drawScreen();
    // The back button's title and the item's title are drawn, in the tint.
    EXPECT_NE(std::find(picture.texts.begin(), picture.texts.end(), "Settings"), picture.texts.end());
    EXPECT_NE(std::find(picture.texts.begin(), picture.texts.end(), "Close"), picture.texts.end());
    auto& back = ui.element(ui::test::byId("BackButton"));
    const auto frame = back.convert(back.bounds(), nullptr);
    int red = 0;
    for (int y = int(frame.origin.y); y < int(frame.origin.y + frame.size.height); ++y) {
        for (int x = int(frame.origin.x); x < int(frame.origin.x + 24); ++x) {
            const auto p = pixel(picture.bitmap, x, y);
            red += p.r > 200 && p.g < 80 && p.b < 80;
        }
    }
    EXPECT_GT(red, 20);  // the chevron
}

TEST_F(ScreenshotTest, ALabelDrawsEachRunOfItsAttributedTextInItsColour) {
    // One word red in black text: after an emoji (two UTF-16 units) on the
    // first label, on the second line of the second.
    auto root = std::make_shared<ui::View>(ui::Rect{{0, 0}, {300, 120}});
    root->setBackgroundColor(ui::Color::white());
    auto colouredWord = [](const std::string& text, const std::string& word) {
        ui::AttributedString out(text);
        ui::TextAttributes black;
        black.foregroundColor = ui::Color::black();
        out.addAttributes(black, {0, out.length()});
        ui::TextAttributes red;
        red.foregroundColor = ui::Color(1, 0, 0);
        out.addAttributes(red, out.range(word));
        return out;
    };
    auto first = std::make_shared<ui::Label>(ui::Rect{{0, 0}, {300, 30}});
    first->setAttributedText(colouredWord("\U0001F4DE Tap Remove", "Remove"));
    auto second = std::make_shared<ui::Label>(ui::Rect{{0, 50}, {120, 60}});
    second->setNumberOfLines(0);
    second->setAttributedText(colouredWord("Tap here then Remove", "Remove"));
    root->addSubview(first);
    root->addSubview(second);
    const auto picture = shot::drawView(*root);

    struct Ink {
        int redLeft = 1000, redCount = 0, blackLeft = 1000, blackCount = 0, redTop = 1000;
    };
    auto inkIn = [&](ui::Rect r) {
        Ink ink;
        for (int y = int(r.origin.y); y < int(r.origin.y + r.size.height); ++y) {
            for (int x = int(r.origin.x); x < int(r.origin.x + r.size.width); ++x) {
                const auto p = pixel(picture.bitmap, x, y);
                if (p.r > 200 && p.g < 80 && p.b < 80) {
                    ++ink.redCount;
                    ink.redLeft = std::min(ink.redLeft, x);
                    ink.redTop = std::min(ink.redTop, y);
                } else if (p.r < 80 && p.g < 80 && p.b < 80) {
                    ++ink.blackCount;
                    ink.blackLeft = std::min(ink.blackLeft, x);
                }
            }
        }
        return ink;
    };
    const Ink one = inkIn({{0, 0}, {300, 30}});
    EXPECT_GT(one.redCount, 20);
    EXPECT_GT(one.blackCount, 20);
    EXPECT_GT(one.redLeft, one.blackLeft + 20);  // "Remove" after "Tap"
    // The second label wraps: "Remove" alone on its second line, in red;
    // the first line all black.
    const double line = second->font().lineHeight();
    const Ink top = inkIn({{0, 50}, {120, (60 - 2 * line) / 2 + line}});
    const Ink all = inkIn({{0, 50}, {120, 60}});
    EXPECT_GT(all.redCount, 20);
    EXPECT_GT(top.blackCount, 20);
    EXPECT_GE(all.redTop, int(50 + (60 - 2 * line) / 2 + line) - 1);
}

TEST_F(ScreenshotTest, AnAttributedTextIsDrawnWholeInItsOwnFontWhereItsLabelHoldsIt) {
    // A one-line label sized by its 14-point text, its own font 17 points:
    // at 17 points the line would be cut after "new".
    auto root = std::make_shared<ui::View>(ui::Rect{{0, 0}, {300, 60}});
    root->setBackgroundColor(ui::Color::white());
    ui::TextAttributes small;
    small.font = ui::Font::systemFont(14);
    small.foregroundColor = ui::Color::black();
    auto label = std::make_shared<ui::Label>();
    label->setAttributedText(ui::AttributedString("+ Create a new list", small));
    const auto size = label->intrinsicContentSize();
    label->setFrame({{10, 10}, size});
    root->addSubview(label);
    const auto picture = shot::drawView(*root);
    EXPECT_EQ(picture.texts, std::vector<std::string>{"+ Create a new list"});
    EXPECT_TRUE(inked(picture.bitmap, {{10 + size.width * 0.8, 10}, {size.width * 0.2, size.height}}, kWhite))
        << "the last word is drawn";
}

TEST_F(ScreenshotTest, ALongMixedTextIsDrawnWithinItsLabel) {
    // 5,000 characters with right-to-left words, emoji and a line feed, in a
    // label sized by its text: drawn, and nothing beyond its frame.
    std::string text = "\u0645\u0631\u062d\u0628\u0627 \U0001F4DE\n";
    while (text.size() < 5000) text += "word \U0001F44D\U0001F3FD \u0628\u0627\u0644\u0639\u0627\u0644\u0645 ";
    auto root = std::make_shared<ui::View>(ui::Rect{{0, 0}, {320, 4000}});
    root->setBackgroundColor(ui::Color::white());
    auto label = std::make_shared<ui::Label>(ui::Rect{{10, 0}, {300, 0}});
    label->setNumberOfLines(0);
    label->setText(text);
    label->setTextColor(ui::Color::black());
    const double height = label->sizeThatFits({300, 0}).height;
    ASSERT_GT(height, 100);
    ASSERT_LT(height, 3990);
    label->setFrame({10, 0, 300, height});
    root->addSubview(label);
    const auto picture = shot::drawView(*root);
    EXPECT_TRUE(inked(picture.bitmap, {{10, 0}, {300, 30}}, kWhite));
    EXPECT_TRUE(inked(picture.bitmap, {{10, height - 30}, {300, 30}}, kWhite));
    EXPECT_FALSE(inked(picture.bitmap, {{0, height + 2}, {320, 4000 - height - 2}}, kWhite));
}

TEST_F(ScreenshotTest, ALabelThatShrinksItsTextToFitIsDrawnShrunkWhole) {
    // "Follow" at 53 points is wider than its 130-point label: cut to "Foll"
    // by default, drawn whole across the frame when the label shrinks it.
    const auto drawn = [](bool shrinks) {
        auto root = std::make_shared<ui::View>(ui::Rect{{0, 0}, {150, 80}});
        root->setBackgroundColor(ui::Color::white());
        auto label = std::make_shared<ui::Label>(ui::Rect{{10, 10}, {130, 64}});
        label->setText(std::string("Follow"));
        label->setFont(ui::Font::systemFont(53));
        label->setTextColor(ui::Color::black());
        label->textAlignment = ui::TextAlignment::center;
        label->adjustsFontSizeToFitWidth = shrinks;
        label->minimumScaleFactor = 0.5;
        root->addSubview(label);
        return shot::drawView(*root);
    };
    const auto cut = drawn(false);
    const auto whole = drawn(true);
    EXPECT_FALSE(inked(cut.bitmap, {{10, 10}, {12, 64}}, kWhite)) << "the cut text is centred, short of the edges";
    EXPECT_TRUE(inked(whole.bitmap, {{10, 10}, {12, 64}}, kWhite));
    EXPECT_TRUE(inked(whole.bitmap, {{128, 10}, {12, 64}}, kWhite));
    EXPECT_FALSE(inked(whole.bitmap, {{143, 0}, {7, 80}}, kWhite)) << "nothing beyond the frame but antialiasing";
}

TEST_F(ScreenshotTest, APlaceholderIsDrawnInTheGreyOfItsAppearance) {
    // On black, the dark appearance's light grey shows; the light one's
    // dark grey would not.
    for (auto style : {ui::UserInterfaceStyle::light, ui::UserInterfaceStyle::dark}) {
        auto root = std::make_shared<ui::View>(ui::Rect{{0, 0}, {200, 40}});
        root->setBackgroundColor(ui::Color::black());
        root->setOverrideUserInterfaceStyle(style);
        auto field = std::make_shared<ui::TextField>(ui::Rect{{0, 0}, {200, 40}});
        field->setPlaceholder("Search transcription");
        root->addSubview(field);
        const auto picture = shot::drawView(*root);
        int light = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x) light += pixel(picture.bitmap, x, y).r > 40;
        if (style == ui::UserInterfaceStyle::dark) EXPECT_GT(light, 30);
        else EXPECT_EQ(light, 0);
    }
}

namespace {
// The columns (and the top row) of the dark pixels in `area`: where a black
// text's ink lies on a light ground.
struct Ink {
    int left = -1, right = -1, top = -1;
};
Ink inkIn(const ui::Bitmap& bitmap, ui::Rect area) {
    Ink ink;
    for (int y = int(area.minY()); y < int(area.maxY()); ++y) {
        for (int x = int(area.minX()); x < int(area.maxX()); ++x) {
            const Rgba p = pixel(bitmap, x, y);
            if (p.r + p.g + p.b >= 3 * 160) continue;
            if (ink.left < 0 || x < ink.left) ink.left = x;
            ink.right = std::max(ink.right, x);
            if (ink.top < 0 || y < ink.top) ink.top = y;
        }
    }
    return ink;
}
}  // namespace

TEST_F(ScreenshotTest, EachRunOfALabelIsDrawnInItsOwnFontAsWideAsTheLayoutMeasuredIt) {
    // "MMMM" at 24 points, then "iiii" at 12: the layout gives them 48 and 24
    // points. Drawn in the first run's font, "iiii" would stand at 24 points,
    // the line reaching past 72.
    auto root = std::make_shared<ui::View>(ui::Rect{{0, 0}, {200, 50}});
    root->setBackgroundColor(ui::Color::white());
    ui::TextAttributes big, small;
    big.font = ui::Font::systemFont(24);
    small.font = ui::Font::systemFont(12);
    ui::AttributedString text("MMMM", big);
    text.append(ui::AttributedString("iiii", small));
    auto label = std::make_shared<ui::Label>();
    label->setAttributedText(text);
    label->setTextColor(ui::Color::black());
    label->setFrame({{10, 10}, label->intrinsicContentSize()});
    ASSERT_DOUBLE_EQ(label->frame().width(), 72);
    root->addSubview(label);
    const auto b = shot::drawView(*root).bitmap;

    const Ink first = inkIn(b, {{0, 0}, {10 + 48, 50}});
    const Ink second = inkIn(b, {{10 + 49, 0}, {141, 50}});
    EXPECT_LE(first.left, 10 + 2);
    EXPECT_GE(first.right, 10 + 48 - 3) << "the large run fills its 48 points";
    EXPECT_GE(second.left, 10 + 48);
    EXPECT_GE(second.right, 10 + 72 - 4) << "the small run fills its 24 points";
    EXPECT_LE(second.right, 10 + 72) << "and ends where the layout ends the line";
    EXPECT_GE(second.top, first.top + 5) << "the small run stands at its own size";
}

TEST_F(ScreenshotTest, TheSegmentsTitlesAreDrawnAsWideAsTheLayoutMeasuresThem) {
    // Titles of as many characters are measured alike, and so drawn: a
    // proportional face would draw "Calls" much narrower than "Memos".
    const std::vector<std::string> titles{"All", "Calls", "Memos", "Events"};
    auto root = std::make_shared<ui::View>(ui::Rect{{0, 0}, {360, 40}});
    root->setBackgroundColor(ui::Color::white());
    auto segments = std::make_shared<ui::SegmentedControl>(titles);
    segments->setFrame({{0, 4}, {360, 32}});
    segments->setSelectedSegmentIndex(0);
    root->addSubview(segments);
    root->layoutIfNeeded();
    const auto b = shot::drawView(*root).bitmap;
    std::vector<int> widths;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const double measured = ui::TextMetrics::measure(titles[i], ui::Font::systemFont(13)).width;
        const Ink ink = inkIn(b, {{90.0 * double(i), 4}, {90, 32}});
        ASSERT_GE(ink.left, 0) << titles[i];
        const int width = ink.right - ink.left + 1;
        EXPECT_GE(width, measured - 3) << titles[i];
        EXPECT_LE(width, measured + 0.5) << titles[i];
        // Centred in its segment.
        EXPECT_NEAR((ink.left + ink.right + 1) / 2.0, 90.0 * double(i) + 45, 1.5) << titles[i];
        widths.push_back(width);
    }
    EXPECT_LE(std::abs(widths[1] - widths[2]), 1) << "Calls and Memos";
}

TEST_F(ScreenshotTest, CharactersTheMonospacedFaceLacksAreStillDrawnAsLetters) {
    // Hebrew is not in the monospaced face: drawn as missing-glyph boxes, it
    // would look as four characters that no face has.
    const auto drawn = [](const std::string& text) {
        auto label = std::make_shared<ui::Label>(ui::Rect{{0, 0}, {120, 30}});
        label->setBackgroundColor(ui::Color::white());
        label->setText(text);
        label->setTextColor(ui::Color::black());
        return shot::drawView(*label).bitmap.rgba;
    };
    EXPECT_NE(drawn("\u05e9\u05dc\u05d5\u05dd"), drawn("\uE000\uE000\uE000\uE000"));
    EXPECT_NE(drawn("abcd"), drawn("\uE000\uE000\uE000\uE000"));
}

TEST_F(ScreenshotTest, ATextViewsAttributedTextIsBrokenAndDrawnInItsRunsFonts) {
    // At its 20-point run font "aaaa bbbb cccc" takes two lines of the 90
    // points inside the padding, as the view measures it; at the view's own
    // 12 points it would be one line.
    auto view = std::make_shared<ui::TextView>(ui::Rect{{0, 0}, {100, 80}});
    view->setBackgroundColor(ui::Color::white());
    view->textContainerInset = {8, 0, 8, 0};
    view->textColor = ui::Color::black();
    ui::TextAttributes large;
    large.font = ui::Font::systemFont(20);
    view->setAttributedText(ui::AttributedString("aaaa bbbb cccc", large));
    const auto picture = shot::drawView(*view);
    EXPECT_EQ(picture.texts, (std::vector<std::string>{"aaaa bbbb", "cccc"}));
    const Ink first = inkIn(picture.bitmap, {{0, 8}, {100, 24}});
    const Ink second = inkIn(picture.bitmap, {{0, 8 + 24}, {100, 24}});
    EXPECT_GE(first.right, 5 + 90 - 4) << "the first line fills the width inside the padding";
    EXPECT_LE(first.right, 5 + 90);
    EXPECT_GE(second.left, 5);
    EXPECT_LE(second.right, 5 + 40) << "the second line is its one word";
}

TEST_F(ScreenshotTest, AnUnderlinedRunIsDrawnWithALineUnderItsGlyphsOnly) {
    // A link's word underlined at the end of a plain text (the consent
    // screen's documents): one unbroken line as wide as the word under it,
    // none under the words before it.
    auto root = std::make_shared<ui::View>(ui::Rect{{0, 0}, {300, 40}});
    root->setBackgroundColor(ui::Color::white());
    ui::AttributedString text("Read our Terms");
    ui::TextAttributes black;
    black.foregroundColor = ui::Color::black();
    text.addAttributes(black, {0, text.length()});
    ui::TextAttributes link;
    link.underlineStyle = ui::UnderlineStyle::single;
    text.addAttributes(link, text.range("Terms"));
    auto label = std::make_shared<ui::Label>(ui::Rect{{0, 0}, {300, 40}});
    label->setAttributedText(text);
    root->addSubview(label);
    const auto picture = shot::drawView(*root);
    // Where "Terms" starts (a measure leaves a trailing blank out).
    const double before = ui::TextMetrics::measure("Read our T", label->font()).width -
                          ui::TextMetrics::measure("T", label->font()).width;
    const double word = ui::TextMetrics::measure("Terms", label->font()).width;
    // The longest run of dark pixels along one row, within [from, to).
    auto longestRun = [&](int from, int to) {
        int best = 0;
        for (int y = 0; y < 40; ++y) {
            int run = 0;
            for (int x = from; x < to; ++x) {
                const auto p = pixel(picture.bitmap, x, y);
                run = p.r < 100 && p.g < 100 && p.b < 100 ? run + 1 : 0;
                best = std::max(best, run);
            }
        }
        return best;
    };
    EXPECT_GE(longestRun(int(before), int(before + word) + 2), int(word) - 2) << "the line under the word";
    EXPECT_LT(longestRun(0, int(before) - 2), int(word) / 2) << "no line under the plain words";
}

TEST_F(ScreenshotTest, ANavigationBarOnTheSafeAreasTopReachesUpBehindTheStatusBar) {
    // A grey bar over a grey screen laid out below it: the status bar's strip
    // above the bar is the bar's grey, not the black where no view is.
    auto screen = std::make_shared<ui::ViewController>();
    screen->setTitle("Lists");
    screen->view()->setBackgroundColor(ui::Color(0.5, 0.5, 0.5));
    auto navigation = std::make_shared<ui::NavigationController>(screen);
    navigation->navigationBar().barTintColor = ui::Color(0.5, 0.5, 0.5);
    navigation->navigationBar().isTranslucent = false;
    auto window = show(navigation);
    ui.settle();
    const auto picture = shot::drawScreen();
    auto& bar = navigation->navigationBar();
    const auto frame = bar.convert(bar.bounds(), nullptr);
    ASSERT_GT(frame.minY(), 20) << "the bar stands below the status bar";
    const Rgba grey{128, 128, 128, 255};
    for (const int y : {0, int(frame.minY() / 2), int(frame.minY()) - 1}) {
        EXPECT_TRUE(near(pixel(picture.bitmap, 100, y), grey)) << "row " << y << ": " << pixel(picture.bitmap, 100, y);
    }
}

namespace {
// A label of `text` at 20 points, black on white, as wide as the text
// layout measures it.
shot::Picture nameLabel(const std::string& text, double width = 0) {
    const auto font = ui::Font::systemFont(20);
    const double measured = ui::TextMetrics::measure(text, font).width;
    auto label = std::make_shared<ui::Label>(ui::Rect{{0, 0}, {width > 0 ? width : measured, 30}});
    label->setBackgroundColor(ui::Color::white());
    label->setFont(font);
    label->setTextColor(ui::Color::black());
    label->setText(text);
    return shot::drawView(*label);
}
}  // namespace

TEST_F(ScreenshotTest, NamesInOtherScriptsAreDrawnWithTheirGlyphsAcrossTheWidthTheyAreMeasured) {
    // Each is two wide characters, 40 points at 20 points: ideographs, kana,
    // Hangul, emoji. Drawn as missing-glyph boxes, each would look like the
    // two private-use characters that no face has; drawn at the monospaced
    // face's width alone, it would end well short of its measured 40.
    const struct {
        const char* script;
        std::string text;
    } names[] = {{"Chinese", "\u5F20\u4F1F"},
                 {"Japanese", "\u3055\u304F"},
                 {"Korean", "\uAE40\uBBFC"},
                 {"emoji", "\U0001F600\U0001F389"}};
    const auto boxes = nameLabel("\uE000\uE000", 40).bitmap.rgba;
    for (const auto& name : names) {
        SCOPED_TRACE(name.script);
        EXPECT_DOUBLE_EQ(ui::TextMetrics::measure(name.text, ui::Font::systemFont(20)).width, 40);
        const auto picture = nameLabel(name.text);
        ASSERT_EQ(picture.bitmap.width, 40);
        EXPECT_NE(picture.bitmap.rgba, boxes);
        int left = 40, right = -1;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                if (pixel(picture.bitmap, x, y) == kWhite) continue;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        EXPECT_LE(left, 6) << "the first glyph starts at the label's leading edge";
        EXPECT_GE(right, 32) << "the second glyph ends near the measured width";
    }
}

TEST_F(ScreenshotTest, AnEmojiIsDrawnInItsColoursAcrossItsTwoAdvances) {
    // The grinning face is yellow, the heart that asks to show as an emoji
    // (U+FE0F) red: a face without colour glyphs would draw them in the
    // text's black. Each fills most of its 20 points, also the heart, whose
    // selector the emoji face would otherwise draw as a blank beside it.
    const struct {
        const char* name;
        std::string text;
        bool (*inColour)(Rgba);
    } emoji[] = {{"grinning face", "\U0001F600", [](Rgba p) { return p.r > 200 && p.g > 140 && p.b < 100; }},
                 {"red heart", "\u2764\uFE0F", [](Rgba p) { return p.r > 180 && p.g < 90 && p.b < 90; }}};
    for (const auto& e : emoji) {
        SCOPED_TRACE(e.name);
        const auto picture = nameLabel(e.text);
        ASSERT_EQ(picture.bitmap.width, 20);
        int coloured = 0, left = 20, right = -1;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 20; ++x) {
                if (!e.inColour(pixel(picture.bitmap, x, y))) continue;
                ++coloured;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        EXPECT_GT(coloured, 40);
        EXPECT_GE(right - left, 13) << "the glyph spans its two advances";
    }
}

TEST_F(ScreenshotTest, ARightToLeftNameIsDrawnInItsReadingOrder) {
    // "Shalom." stored first letter first: read right to left, its full stop
    // ends the name at the left, so the leftmost character cell holds only
    // a dot on the baseline, where drawn in stored order it would hold the
    // tall last letter (and the dot would stand at the right).
    const auto picture = nameLabel("\u05E9\u05DC\u05D5\u05DD.");
    const double cell = ui::Font::systemFont(20).advance();
    const Ink leftCell = inkIn(picture.bitmap, {{0, 0}, {cell, 30}});
    const Ink rightCell = inkIn(picture.bitmap, {{4 * cell, 0}, {cell, 30}});
    ASSERT_GE(leftCell.top, 0) << "something is drawn in the leftmost cell";
    ASSERT_GE(rightCell.top, 0);
    EXPECT_GT(leftCell.top, rightCell.top + 6) << "the dot stands low, the letter at the right stands tall";
}

TEST_F(ScreenshotTest, ASearchBarIsARoundedFieldWithItsMagnifierAndTheKeyboardStandsBelowWhileTyping) {
    auto controller = std::make_shared<ui::ViewController>();
    auto window = show(controller);
    controller->view()->setBackgroundColor(ui::Color::black());
    auto bar = std::make_shared<ui::SearchBar>();
    bar->setFrame({0, 100, 300, 56});
    bar->setPlaceholder("Search");
    controller->view()->addSubview(bar);
    window->layoutIfNeeded();
    // The field stands 8 points in, 36 high, centred in the bar: x 8..300-8, y 110..146.
    auto picture = shot::drawScreen();
    const auto& b = picture.bitmap;
    const Rgba black{0, 0, 0, 255};
    EXPECT_NE(pixel(b, 150, 140), black) << "the field is filled";
    EXPECT_EQ(pixel(b, 8, 110), black) << "its corners are rounded";
    int iconInk = 0;
    for (int y = 120; y < 136; ++y) {
        for (int x = 16; x < 32; ++x) iconInk += pixel(b, x, y).r > 100;
    }
    EXPECT_GT(iconInk, 20) << "the magnifier stands at the field's leading edge";
    EXPECT_GE(inkIn(b, {{33, 112}, {100, 32}}).left, 0) << "the placeholder follows it";
    const double bottom = ui::Screen::bounds().size.height;
    EXPECT_EQ(pixel(b, 150, int(bottom) - 10), black) << "no keyboard while nothing is typed";

    ASSERT_TRUE(bar->becomeFirstResponder());
    ASSERT_TRUE(ui::Keyboard::isVisible());
    picture = shot::drawScreen();
    const ui::Rect keys = ui::Keyboard::frame();
    ASSERT_GT(keys.size.height, 200);
    const Rgba panel = pixel(picture.bitmap, 1, int(keys.minY()) + 2);
    EXPECT_GT(panel.r, 150) << "the keyboard's panel, light for a field of the default appearance";
    int capPixels = 0;
    for (int x = 0; x < int(keys.size.width); ++x) capPixels += pixel(picture.bitmap, x, int(keys.minY()) + 30) == kWhite;
    EXPECT_GT(capPixels, int(keys.size.width) / 2) << "a row of key caps";
    // Each cap carries its character, dark on the light cap, in the middle.
    EXPECT_THAT(picture.texts, ::testing::IsSupersetOf({"Search", "q", "p", "a", "m", "space", "return"}));
    const double pitch = (keys.size.width - 3) / 10;
    const Ink q = inkIn(picture.bitmap, {{3, keys.minY() + 8}, {pitch - 6, 42}});
    ASSERT_GE(q.top, 0) << "the \"q\" is drawn on its cap";
    EXPECT_NEAR((q.left + q.right) / 2.0, 3 + (pitch - 6) / 2, 3) << "centred across";
    EXPECT_GT(q.top, keys.minY() + 8 + 8) << "below the cap's top";
    // Between the fourth and fifth letter keys of the top row stands a key
    // of the digits' pad, which a phone field's keyboard is.
    const int between = 3 + 3 * int((keys.size.width - 3) / 10) + 35, rowY = int(keys.minY()) + 30;
    EXPECT_NE(pixel(picture.bitmap, between, rowY), kWhite);
    ASSERT_TRUE(bar->resignFirstResponder());
    bar->searchTextField().traits.keyboardType = ui::KeyboardType::phonePad;
    ASSERT_TRUE(bar->becomeFirstResponder());
    EXPECT_EQ(pixel(shot::drawScreen().bitmap, between, rowY), kWhite);
}
