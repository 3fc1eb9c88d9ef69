// Colours from hexadecimal and rgba text, and back to hexadecimal text.
#include <gtest/gtest.h>

#include <string>

#include "Brasko/ColorParsing.hpp"
#include "Brasko/RegexMatch.hpp"
#include "platform/core/Fatal.hpp"

namespace brasko {
namespace {

using platform::ui::Color;
using platform::ui::ColorSpace;

// EXPECT_DOUBLE_EQ allows a few units in the last place, so quotients such as 128.0 / 255 need not
// match bit for bit. The colour space is not compared here, so callers check it themselves.
void expectColor(const Color& actual, double r, double g, double b, double a) {
    EXPECT_DOUBLE_EQ(actual.red, r);
    EXPECT_DOUBLE_EQ(actual.green, g);
    EXPECT_DOUBLE_EQ(actual.blue, b);
    EXPECT_DOUBLE_EQ(actual.alpha, a);
}

struct HexCase {
    const char* text;
    double r, g, b, a;
};

// A short form spreads one digit over 0 to 15, so the alpha digit 8 in "#0F08" gives 8/15, the
// same as 0x88 / 255. In "#+FF" the hash goes first, and "+FF" still counts as three characters
// with the value 0x0FF: red 0, green F, blue F.
TEST(ColorFromHexTest, ReadsEveryFormWithOrWithoutHashInEitherCase) {
    const HexCase cases[] = {
        {"#FFF", 1, 1, 1, 1},
        {"FFF", 1, 1, 1, 1},
        {"#fff", 1, 1, 1, 1},
        {"#0F08", 0, 1, 0, 8.0 / 15},
        {"#FF000080", 1, 0, 0, 128.0 / 255},
        {"12ab34", 0x12 / 255.0, 0xAB / 255.0, 0x34 / 255.0, 1},
        {"#+FF", 0, 1, 1, 1},   // the integer reading takes a leading plus sign
        {"-000", 0, 0, 0, 0},   // and a minus sign before a zero value
    };
    for (const auto& c : cases) {
        // The trace names the text in a failure message. ASSERT_TRUE leaves the whole test, so the
        // cases after a failed one do not run.
        SCOPED_TRACE(c.text);
        auto color = colorFromHex(c.text);
        ASSERT_TRUE(color.has_value());
        expectColor(*color, c.r, c.g, c.b, c.a);
        EXPECT_EQ(color->space, ColorSpace::sRGB);
    }
}

// Length is judged before digits. "FF FF" has five characters and fails on length although its
// space is unreadable too, while "F F" has an accepted length of three and fails on the scan.
// "-001" scans as a negative number, which is refused, unlike "-000" above.
TEST(ColorFromHexTest, RefusesWrongLengthsAndUnreadableDigits) {
    const std::pair<const char*, HexadecimalInputError> cases[] = {
        {"#", HexadecimalInputError::mismatchedHexStringLength},
        {"", HexadecimalInputError::mismatchedHexStringLength},
        {"12345", HexadecimalInputError::mismatchedHexStringLength},
        {"#1234567", HexadecimalInputError::mismatchedHexStringLength},
        {"GGG", HexadecimalInputError::unableToScanHexValue},
        {"##FFF", HexadecimalInputError::unableToScanHexValue},  // only one hash is dropped
        {"-001", HexadecimalInputError::unableToScanHexValue},
        {"+-00", HexadecimalInputError::unableToScanHexValue},
        {"FF FF", HexadecimalInputError::mismatchedHexStringLength},
        {"F F", HexadecimalInputError::unableToScanHexValue},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", HexadecimalInputError::unableToScanHexValue},  // three characters
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        auto color = colorFromHex(text);
        ASSERT_FALSE(color.has_value());
        EXPECT_EQ(color.error(), error);
    }
}

TEST(ColorFromHexTest, DisplayP3FormsTagTheSpaceAndReplaceAlpha) {
    auto p3 = colorFromDisplayP3Hex("#FF000080");
    ASSERT_TRUE(p3.has_value());
    EXPECT_EQ(p3->space, ColorSpace::displayP3);
    expectColor(*p3, 1, 0, 0, 128.0 / 255);

    // This overload returns a plain Color, and its argument wins over the alpha in the text: 0x80
    // would give about 0.5, but 0.25 is kept.
    Color withAlpha = colorFromDisplayP3Hex("#00FF0080", 0.25);
    EXPECT_EQ(withAlpha.space, ColorSpace::displayP3);
    expectColor(withAlpha, 0, 1, 0, 0.25);
    EXPECT_FALSE(colorFromDisplayP3Hex("XYZ").has_value());
}

// With no error in its return type, the overload taking an alpha can only stop on bad text. The
// stop arrives here as a FatalError, whose message must carry the name of the parsing error.
TEST(ColorFromHexTest, DisplayP3WithAlphaStopsOnBadText) {
    try {
        colorFromDisplayP3Hex("#12", 1);
        FAIL() << "expected a stop";
    } catch (const platform::FatalError& e) {
        EXPECT_NE(e.message().find("mismatchedHexStringLength"), std::string::npos);
    }
}

TEST(ColorFromRGBATest, ReadsTheExpressionWithSpacesAnywhere) {
    struct Case {
        const char* text;
        double r, g, b, a;
    };
    // Colour components are divided by 255, so 51 becomes 0.2 and 102 becomes 0.4, while alpha is
    // used as written. A component of 300 stays at about 1.18 instead of being clipped.
    const Case cases[] = {
        {"rgba(255, 0, 0, 0.5)", 1, 0, 0, 0.5},
        {"  rgba ( 0 ,51,102 , 0.25 )  ", 0, 0.2, 0.4, 0.25},
        {"rgba(0,0,0,1)", 0, 0, 0, 1},
        {"rgba(300,0,0,1)", 300.0 / 255, 0, 0, 1},  // extended range, no upper check
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto color = colorFromRGBA(c.text);
        ASSERT_TRUE(color.has_value());
        expectColor(*color, c.r, c.g, c.b, c.a);
    }
}

// The grammar is narrow: lower-case name, exactly four values, at most three digits in a
// component, and nothing before or after. An alpha of "1" is read but "1.0" is not, and three
// decimals are too many. The last text puts a non-ASCII character where a digit belongs, which
// must not count as one.
TEST(ColorFromRGBATest, RefusesAnythingButOneWholeExpression) {
    for (const char* text : {"rgba(255,0,0,1.0)", "RGBA(255,0,0,1)", "rgba(255,0,0,1)x", "xrgba(255,0,0,1)",
                             "rgba(1000,0,0,1)", "rgba(255,0,0)", "rgb(255,0,0,1)", "rgba(255,0,0,0.123)", "",
                             "rgba(\xD9\xA3,0,0,1)"}) {
        SCOPED_TRACE(text);
        auto color = colorFromRGBA(text);
        ASSERT_FALSE(color.has_value());
        EXPECT_EQ(color.error(), RGBAInputError::unableToScanRGBAValue);
    }
}

TEST(WholeMatchTest, ComparesTheMatchLengthWithTheCharacterCount) {
    auto match = wholeMatch(R"(a(b)?(c)?)", "ab");
    ASSERT_TRUE(match.has_value());
    // Group 0 is the whole match. The optional group that took no part still has its place in the
    // list, as an empty value, so group numbers stay fixed whatever matched.
    ASSERT_EQ(match->groups.size(), 3U);
    EXPECT_EQ(match->groups[0], "ab");
    EXPECT_EQ(match->groups[1], "b");
    EXPECT_FALSE(match->groups[2].has_value());
    // The pattern matches one character of two, so the match is not whole.
    EXPECT_FALSE(wholeMatch("a", "ab").has_value());
    EXPECT_FALSE(wholeMatch("b", "ab").has_value());  // a later, shorter match does not count
    EXPECT_TRUE(wholeMatch(R"(\s*x\s*)", " x ").has_value());
}

TEST(HexStringTest, WritesEightUpperCaseDigitsWithTruncation) {
    EXPECT_EQ(hexString(Color(1, 1, 1, 1)), "#FFFFFFFF");
    EXPECT_EQ(hexString(Color(0.5, 0, 0, 1)), "#7F0000FF");  // 127.5 becomes 127
    // Truncation makes this round trip delicate: each byte is divided by 255 and multiplied back,
    // and a result just under the byte would print one lower.
    EXPECT_EQ(hexString(*colorFromHex("#12345678")), "#12345678");
    // Components outside 0 to 1 are clipped when written: 300/255 gives FF, and -0.2 in the next
    // check gives 00.
    EXPECT_EQ(hexString(*colorFromRGBA("rgba(300,0,0,1)")), "#FF0000FF");
    EXPECT_EQ(hexString(Color(-0.2, 0, 0, 0)), "#00000000");
}

TEST(HexStringTest, ConvertsDisplayP3ToSRGBFirst) {
    EXPECT_EQ(hexString(Color::displayP3(1, 1, 1, 1)), "#FFFFFFFF");
    // Pure P3 green lies outside sRGB: red clips to 00, green to FF.
    EXPECT_EQ(hexString(Color::displayP3(0, 1, 0, 1)), "#00FF00FF");
    // Equal components stay equal, because Display P3 and sRGB share their white point and
    // transfer curve. So 0.5 becomes 127.5 and is cut to 7F, as it is for an sRGB grey.
    EXPECT_EQ(hexString(Color::displayP3(0.5, 0.5, 0.5, 1)), "#7F7F7FFF");
    // P3 red is (1.0931, -0.2267, -0.1501) in extended sRGB; a mid P3 red maps inside.
    EXPECT_EQ(hexString(Color::displayP3(0.5, 0.2, 0.2, 1)), "#8A2C2FFF");
}

TEST(RandomColorTest, IsOpaqueSRGBWithComponentsInRange) {
    bool sawDifferent = false;
    Color first = randomColor();
    for (int i = 0; i < 50; ++i) {
        Color c = randomColor();
        EXPECT_EQ(c.alpha, 1);
        EXPECT_EQ(c.space, ColorSpace::sRGB);
        for (double v : {c.red, c.green, c.blue}) {
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 1);
        }
        // One colour that differs from the first is enough. Single repeats are allowed, since
        // random draws may coincide.
        sawDifferent = sawDifferent || !(c == first);
    }
    EXPECT_TRUE(sawDifferent);
}

}  // namespace
}  // namespace brasko
