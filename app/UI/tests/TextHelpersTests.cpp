/*
 * Checks the text helpers by comparing their output with exact strings and with the attributes
 * found at chosen character offsets. The first three tests cover plain functions and a bullet
 * list; the list test makes its own world, while the markdown tests take theirs from the shared
 * fixture. There a string goes from markdown source, given directly or looked up in a table
 * written into the test bundle, to an attributed string. Offsets refer to the rendered text, after
 * markers such as "**" are gone, so rewording an input means counting them again.
 */
#include <gtest/gtest.h>

#include "QuorvoUI/AttributedTextHelpers.hpp"
#include "QuorvoUI/TextHelpers.hpp"
#include "UITestFixture.hpp"

namespace quorvo::ui::test {
namespace {

using platform::ui::AttributedString;
using platform::ui::Color;
using platform::ui::Font;
using platform::ui::TextAttributes;

TEST(DigitMask, InsertsTheMaskByPosition) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"+1 (555) 123-4567", "(###) ###-####", "(155) 512-34567"},  // digits beyond the mask stay
        {"5551", "(###) ###-####", "(555) 1"},                        // the mask is cut where digits end
        {"abc", "(###)", ""},
        {"12", "", "12"},
        {"123456", "##·##·##", "12·34·56"},
    };
    // The mask is walked by character, not by byte: "·" takes two bytes in UTF-8 and must come out
    // whole. With no digits at all, not even the mask's opening bracket is written.
    for (const auto& [text, mask, expected] : cases) EXPECT_EQ(applyingDigitMask(text, mask, U'#'), expected);
}

TEST(TextTransformations, BlankTestAndAlphanumericKeys) {
    EXPECT_TRUE(isEmptyOrWhitespace(""));
    EXPECT_TRUE(isEmptyOrWhitespace("  \n\t \r\n"));
    EXPECT_FALSE(isEmptyOrWhitespace(" x "));
    EXPECT_EQ(alphanumericLowercased("Call-ID 42!"), "callid42");
    EXPECT_EQ(alphanumericLowercased("Ünïcode-Straße_2"), "ünïcodestraße2");
    // Comparing addresses shows that each call returns the same object, so a reference to it can
    // be kept.
    EXPECT_EQ(&emptyText(), &emptyText());
    EXPECT_EQ(emptyText(), "");
}

TEST(BulletLists, OneStyledLinePerItem) {
    platform::test::World world;
    const Font font = Font::systemFont(15);
    const Color text(0.1, 0.1, 0.1, 1);
    const Color bullet(1, 0, 0, 1);
    const AttributedString list = bulletList({"First", "Second"}, font, "•", text, bullet, 12, 4, 8);
    EXPECT_EQ(list.string(), "•\tFirst\n•\tSecond\n");

    const TextAttributes atBullet = list.attributes(0);
    EXPECT_EQ(atBullet.foregroundColor, bullet);
    EXPECT_EQ(atBullet.font, font);
    // Offsets count characters, not UTF-8 bytes: the bullet is 0, the tab 1 and "First" 2 to 6, so
    // 3 lies inside the text.
    const TextAttributes atText = list.attributes(3);
    EXPECT_EQ(atText.foregroundColor, text);
    ASSERT_TRUE(atText.paragraphStyle);
    // The one indent of 12 serves as tab stop, tab interval and head indent, so wrapped lines
    // start below the text and not below the bullet.
    EXPECT_EQ(atText.paragraphStyle->tabStops, std::vector<double>{12});
    EXPECT_EQ(atText.paragraphStyle->defaultTabInterval, 12);
    EXPECT_EQ(atText.paragraphStyle->headIndent, 12);
    EXPECT_EQ(atText.paragraphStyle->lineSpacing, 4);
    EXPECT_EQ(atText.paragraphStyle->paragraphSpacing, 8);
    EXPECT_EQ(list.attributes(8).foregroundColor, bullet);  // the second line's bullet
    EXPECT_EQ(bulletList({}, font, "•", text, bullet, 12, 4, 8).string(), "");
}

class MarkdownTest : public UIKitTest {};

TEST_F(MarkdownTest, LocalisedMarkdownWithStylesAndLinks) {
    writeResource("en.lproj/Localizable.strings",
                  "\"terms\" = \"Read the **%1$@** and\\n*agree*.\\n\\nSee [the policy](https://example.com/p).\";");
    const AttributedString text = localizedMarkdown("terms", {"Terms"});
    // The single line break inside the paragraph becomes a space, and the blank line between
    // paragraphs becomes one newline.
    EXPECT_EQ(text.string(), "Read the Terms and agree.\nSee the policy.");
    EXPECT_EQ(text.attributes(9).font, Font::boldSystemFont(17));  // "Terms"
    EXPECT_EQ(text.attributes(19).font, Font::italicSystemFont(17));  // "agree"
    EXPECT_EQ(text.attributes(30).link, "https://example.com/p");
    // Without a style only emphasised runs get a font, at 17 points; plain text leaves the choice
    // to whoever shows it.
    EXPECT_EQ(text.attributes(0).font, std::nullopt);
    EXPECT_EQ(localizedMarkdown("missing.key").string(), "missing.key");
}

TEST_F(MarkdownTest, AStyleSizesEveryRunColoursItAndMarksLinks) {
    MarkdownStyle style;
    style.pointSize = 15;
    style.textColor = Color::white();
    style.linkAttributes.underlineStyle = platform::ui::UnderlineStyle::single;
    const AttributedString text = markdown("Plain **bold** [link](x://y)", style);
    EXPECT_EQ(text.string(), "Plain bold link");
    EXPECT_EQ(text.attributes(0).font, Font::systemFont(15));
    EXPECT_EQ(text.attributes(6).font, Font::boldSystemFont(15));
    // One offset in each run: "Plain" starts at 0, "bold" at 6 and "link" at 11.
    for (long i : {0L, 6L, 11L}) EXPECT_EQ(text.attributes(i).foregroundColor, Color::white());
    EXPECT_EQ(text.attributes(11).link, "x://y");
    EXPECT_EQ(text.attributes(11).underlineStyle, platform::ui::UnderlineStyle::single);
    EXPECT_EQ(text.attributes(0).underlineStyle, std::nullopt);
}

TEST_F(MarkdownTest, HostileInputStillGivesAText) {
    // Raw HTML shows as its text, and invalid UTF-8 becomes replacement
    // characters instead of reaching the text layer.
    EXPECT_EQ(markdown("a <b>b</b>").string(), "a <b>b</b>");
    EXPECT_EQ(markdown("x\xFFy").string(), "x\uFFFDy");
    EXPECT_EQ(markdown("").string(), "");
    // Thousands of nested quotes and emphasis marks: a conversion that recursed once per level
    // could run out of stack here. Only the survival of the word is checked, not the layout.
    const std::string nested = std::string(5000, '>') + " deep" + std::string(3000, '*') + "x";
    EXPECT_NE(markdown(nested).string().find("deep"), std::string::npos);
    std::string large;
    for (int i = 0; i < 30000; ++i) large += "Line *number* " + std::to_string(i) + " of the text.\n\n";
    // The lines add up to 1,008,890 bytes (29 fixed ones each, plus the digits), so a slightly
    // shorter sentence or lower count would fail this check.
    ASSERT_GT(large.size(), 1000000u);
    const auto rendered = markdown(large);
    EXPECT_NE(rendered.string().find("Line number 29999 of the text."), std::string::npos);
}

}  // namespace
}  // namespace quorvo::ui::test
