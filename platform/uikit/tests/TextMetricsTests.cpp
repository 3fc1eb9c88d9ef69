// The fixed text-metric model and attributed text.
#include <gmock/gmock.h>

#include "platform/uikit/testing/Printers.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/TextMetrics.hpp"

namespace platform::ui {
namespace {

using ::testing::ElementsAre;

struct MeasureCase {
    std::string text;
    Font font;
    double maxWidth;
    int lines;
    Size expected;
    // Listed by its inputs on one line (bytes outside printable ASCII as
    // \xNN), so that test listings read the same every run.
    friend void PrintTo(const MeasureCase& c, std::ostream* os) {
        *os << '"';
        for (unsigned char ch : c.text) {
            if (ch >= 0x20 && ch < 0x7f && ch != '"' && ch != '\\') {
                *os << ch;
            } else {
                constexpr char hex[] = "0123456789ABCDEF";
                *os << "\\x" << hex[ch >> 4] << hex[ch & 15];
            }
        }
        *os << "\" at " << c.font.pointSize() << " pt, weight " << static_cast<int>(c.font.weight()) << ", width "
            << c.maxWidth << ", lines " << c.lines;
    }
};

class TextMetricsTest : public ::testing::TestWithParam<MeasureCase> {
protected:
    platform::test::World world;  // default profile: scale 3
};

TEST_P(TextMetricsTest, Measures) {
    const auto& c = GetParam();
    TextLayoutRequest request;
    if (c.maxWidth > 0) request.maxWidth = c.maxWidth;
    request.numberOfLines = c.lines;
    EXPECT_EQ(TextMetrics::measure(c.text, c.font, request), c.expected) << c.text;
}

// 17 pt: advance 8.5, line 20.4 rounded to the pixel grid of scale 3 (20.33).
const double line17 = std::round(17 * 1.2 * 3) / 3;

INSTANTIATE_TEST_SUITE_P(
    Model, TextMetricsTest,
    ::testing::Values(
        MeasureCase{"", Font::systemFont(17), 0, 0, {0, 0}},
        MeasureCase{"Hello", Font::systemFont(17), 0, 0, {42.5, line17}},
        MeasureCase{"Hello", Font::systemFont(17, FontWeight::semibold), 0, 0, {46.75, line17}},
        MeasureCase{"Hello", Font::systemFont(10), 0, 0, {25, 12}},
        // graphemes, not bytes: an accented letter counts once, a family
        // emoji once as a wide character (two advances)
        MeasureCase{"e\xCC\x81\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", Font::systemFont(10), 0, 0, {15, 12}},
        // wide characters take two advances: ideographs, kana, Hangul, a
        // full-width letter, an emoji, one asked to show as an emoji, a
        // thumb with its skin tone, a flag; a narrow umlaut and a text-style
        // heart one
        MeasureCase{"\u5F20\u4F1F", Font::systemFont(10), 0, 0, {20, 12}},
        MeasureCase{"\u3055\u304F\u3089", Font::systemFont(10), 0, 0, {30, 12}},
        MeasureCase{"\uAE40\uFF21", Font::systemFont(10), 0, 0, {20, 12}},
        MeasureCase{"\U0001F600\u2764\uFE0F\U0001F44D\U0001F3FD\U0001F1E9\U0001F1EA", Font::systemFont(10), 0, 0,
                    {40, 12}},
        MeasureCase{"\u00FC\u2764", Font::systemFont(10), 0, 0, {10, 12}},
        // a wide character wraps as a unit: two ideographs in 15 points
        MeasureCase{"\u5F20\u4F1F", Font::systemFont(10), 15, 0, {10, 24}},
        // wraps at the space; the trailing space takes no width
        MeasureCase{"Hello world", Font::systemFont(10), 40, 0, {25, 24}},
        // a word wider than the line wraps by characters
        MeasureCase{"abcdefghij", Font::systemFont(10), 20, 0, {20, 36}},
        // a line limit cuts the text and the last line takes the full width
        MeasureCase{"one two three", Font::systemFont(10), 20, 2, {20, 24}},
        MeasureCase{"a\nb", Font::systemFont(10), 0, 0, {5, 24}},
        MeasureCase{"a\n", Font::systemFont(10), 0, 0, {5, 24}}));

TEST(TextMetricsLayout, LinesAndLineSpacing) {
    platform::test::World world;
    auto layout = TextMetrics::layout("Hello brave new world", Font::systemFont(10), {60, 0, LineBreakMode::byWordWrapping});
    EXPECT_THAT(layout.lines, ElementsAre("Hello brave", "new world"));

    ParagraphStyle p;
    p.lineSpacing = 4;
    TextAttributes a;
    a.paragraphStyle = p;
    AttributedString text("one two", a);
    EXPECT_EQ(TextMetrics::measure(text, Font::systemFont(10), {20, 0}), (Size{15, 12 + 4 + 12}));
}

// A paragraph's first line starts at its first-line indent and the lines it
// wraps onto at its head indent, each wrapping in what the indent leaves; a
// tab ends at the next stop, then on the default interval, and without
// either is a blank; each line stands below the spacing above it. Each
// paragraph of a text follows its own style.
TEST(TextMetricsLayout, IndentsAndTabStopsPlaceEachLine) {
    platform::test::World world;
    const Font font = Font::systemFont(10);  // 5 points a character
    ParagraphStyle bullets;
    bullets.headIndent = 12;
    bullets.tabStops = {12};
    bullets.lineSpacing = 2;
    bullets.paragraphSpacing = 6;
    TextAttributes listed;
    listed.paragraphStyle = bullets;
    AttributedString text("-\taaa bbb ccc\n", listed);
    text.append(AttributedString("plain\ttext"));
    // 60 points: "-" and the tab reach 12, "aaa bbb" ends at 47; the
    // continuation starts at 12 and has 48 points.
    const auto layout = TextMetrics::layout(text, font, {60, 0, LineBreakMode::byWordWrapping});
    EXPECT_THAT(layout.lines, ElementsAre("-\taaa bbb", "ccc", "plain\ttext"));
    EXPECT_THAT(layout.lineIndents, ElementsAre(0, 12, 0));
    EXPECT_THAT(layout.lineTops, ElementsAre(0, 14, 34)) << "12-point lines, 2 apart, the paragraph 6 more";
    EXPECT_THAT(layout.lineTabEnds, ElementsAre(ElementsAre(12), ElementsAre(), ElementsAre()));
    EXPECT_EQ(layout.lineSizes[0].width, 47);
    EXPECT_EQ(layout.lineSizes[1].width, 15);
    EXPECT_EQ(layout.size.width, 50) << "plain\ttext, its tab a blank without a stop";

    // The head indent narrows every wrapped line: "ccc ddd" (35 points) would
    // fit the 40 points but not the 28 the indent of 12 leaves.
    ParagraphStyle hanging;
    hanging.headIndent = 12;
    hanging.firstLineHeadIndent = 4;
    hanging.defaultTabInterval = 8;
    TextAttributes a;
    a.paragraphStyle = hanging;
    const auto wrapped = TextMetrics::layout(AttributedString("a\tbb ccc ddd", a), font, {40, 0});
    EXPECT_THAT(wrapped.lines, ElementsAre("a\tbb", "ccc", "ddd"));
    EXPECT_THAT(wrapped.lineIndents, ElementsAre(4, 12, 12));
    EXPECT_THAT(wrapped.lineTabEnds[0], ElementsAre(16)) << "4 + 5 = 9, up to the interval's 16";
    EXPECT_EQ(TextMetrics::measure(AttributedString("a\tbb ccc ddd", a), font, {40, 0}), (Size{27, 36}))
        << "the widest line with its indent: 12 + 15";
}

TEST(TextMetricsLayout, LineHeightFollowsTheScreenScale) {
    platform::test::World world;
    world.updateProfile([](DeviceProfile& p) { p.screenScale = 2; });
    EXPECT_EQ(Font::systemFont(17).lineHeight(), 20.5);
    world.updateProfile([](DeviceProfile& p) { p.screenScale = 1; });
    EXPECT_EQ(Font::systemFont(17).lineHeight(), 20);
}

// A size asked for again is the same size, and a change of any input (the
// screen's scale, the font, the width, the lines) gives that input's own.
TEST(TextMetricsLayout, ASizeAskedAgainFollowsEveryInput) {
    platform::test::World world;
    world.updateProfile([](DeviceProfile& p) { p.screenScale = 2; });
    const Font font = Font::systemFont(17);
    EXPECT_EQ(TextMetrics::measure("Hello world", font, {}), (Size{93.5, 20.5}));
    EXPECT_EQ(TextMetrics::measure("Hello world", font, {}), (Size{93.5, 20.5}));
    world.updateProfile([](DeviceProfile& p) { p.screenScale = 1; });
    EXPECT_EQ(TextMetrics::measure("Hello world", font, {}), (Size{93.5, 20}));
    EXPECT_DOUBLE_EQ(TextMetrics::measure("Hello world", Font::boldSystemFont(17), {}).width, 11 * 17 * 0.55);
    EXPECT_EQ(TextMetrics::measure("Hello world", font, {60, 0}), (Size{42.5, 40}));
    EXPECT_EQ(TextMetrics::measure("Hello world", font, {60, 1}).height, 20);
    EXPECT_EQ(TextMetrics::measure("Hello", font, {}), (Size{42.5, 20}));
}

TEST(LabelSizing, IntrinsicSizeAndWrappingInAWidth) {
    platform::test::World world;
    Label label;
    label.setFont(Font::systemFont(10));
    label.setText("Hello world");
    EXPECT_EQ(label.intrinsicContentSize(), (Size{55, 12}));  // one line never wraps
    label.setNumberOfLines(0);
    EXPECT_EQ(label.sizeThatFits({30, 0}), (Size{25, 24}));
    label.setPreferredMaxLayoutWidth(30);
    EXPECT_EQ(label.intrinsicContentSize(), (Size{25, 24}));
    label.setText(std::nullopt);
    EXPECT_FALSE(label.hasText());
    EXPECT_EQ(label.intrinsicContentSize(), (Size{0, 0}));
}

TEST(AttributedStringTest, RangesCountUtf16AndRunsCoalesce) {
    // "é" is one UTF-16 unit, the emoji two.
    AttributedString s("\xC3\xA9\xF0\x9F\x98\x80x");
    EXPECT_EQ(s.length(), 4);
    EXPECT_EQ(s.range("x"), (TextRange{3, 1}));
    TextAttributes bold;
    bold.font = Font::boldSystemFont(12);
    s.addAttributes(bold, {1, 2});
    ASSERT_EQ(s.runs().size(), 3u);
    EXPECT_EQ(s.runs()[1].range, (TextRange{1, 2}));
    s.addAttributes(bold, {0, 1});
    s.addAttributes(bold, {3, 1});
    EXPECT_EQ(s.runs().size(), 1u);  // equal neighbours merge

    s.replaceCharacters({1, 2}, "ab");
    EXPECT_EQ(s.string(), "\xC3\xA9" "abx");
    EXPECT_EQ(s.attributedSubstring({1, 2}).string(), "ab");
    EXPECT_EQ(s.range("zz").location, TextRange::notFound);
}

TEST(AttributedStringTest, OutOfRangeEditsGoToTheFatalHook) {
    platform::test::World world;
    AttributedString s("abc");
    EXPECT_THROW(s.addAttributes({}, {2, 5}), FatalError);
}

TEST(AttributedStringTest, HtmlBecomesPlainText) {
    auto s = AttributedString::fromHTML("<html><body><p>Hello <b>there</b></p><p>a&amp;b<br>c</p>"
                                        "<script>x()</script></body></html>");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->string(), "Hello there\na&b\nc\n");
    EXPECT_FALSE(AttributedString::fromHTML(""));
}

TEST(AttributedStringTest, HtmlNestedBeyondTheReadersDepthIsNotReadable) {
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<div>";
    deep += "deep";
    EXPECT_FALSE(AttributedString::fromHTML(deep)) << "only part of the text would be read";
    std::string shallow;
    for (int i = 0; i < 200; ++i) shallow += "<div>";
    shallow += "shallow";
    ASSERT_TRUE(AttributedString::fromHTML(shallow));
    EXPECT_EQ(AttributedString::fromHTML(shallow)->string(), "shallow\n");
}

}  // namespace
}  // namespace platform::ui
