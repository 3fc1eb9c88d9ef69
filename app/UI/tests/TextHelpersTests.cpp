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
    for (const auto& [text, mask, expected] : cases) EXPECT_EQ(applyingDigitMask(text, mask, U'#'), expected);
}

TEST(TextTransformations, BlankTestAndAlphanumericKeys) {
    EXPECT_TRUE(isEmptyOrWhitespace(""));
    EXPECT_TRUE(isEmptyOrWhitespace("  \n\t \r\n"));
    EXPECT_FALSE(isEmptyOrWhitespace(" x "));
    EXPECT_EQ(alphanumericLowercased("Call-ID 42!"), "callid42");
    EXPECT_EQ(alphanumericLowercased("Ünïcode-Straße_2"), "ünïcodestraße2");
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
    const TextAttributes atText = list.attributes(3);
    EXPECT_EQ(atText.foregroundColor, text);
    ASSERT_TRUE(atText.paragraphStyle);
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
    EXPECT_EQ(text.string(), "Read the Terms and agree.\nSee the policy.");
    EXPECT_EQ(text.attributes(9).font, Font::boldSystemFont(17));  // "Terms"
    EXPECT_EQ(text.attributes(19).font, Font::italicSystemFont(17));  // "agree"
    EXPECT_EQ(text.attributes(30).link, "https://example.com/p");
    EXPECT_EQ(text.attributes(0).font, std::nullopt);
    EXPECT_EQ(localizedMarkdown("missing.key").string(), "missing.key");
}

}  // namespace
}  // namespace quorvo::ui::test
