/*
 * Checks the small markup language used to style text. `styledMarkup` removes the tags and gives
 * each stretch of text the base look merged with the looks of the elements open around it, and it
 * copes with unclosed, stray and crossing tags. `isWellFormedMarkup` is the strict counterpart,
 * which rejects those same irregularities. Expected results are written as lists of pieces and
 * turned into attributed strings for comparison.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ZNTLegal/StyledText.hpp"

namespace zntlegal::test {
namespace {

using platform::ui::AttributedString;
using platform::ui::Color;
using platform::ui::TextAttributes;
using platform::ui::UnderlineStyle;

// Sets just a colour, so an underline merged onto it leaves the text black, while `kLinked`
// replaces the colour and adds a link.
const TextAttributes kMarkupBase{.foregroundColor = Color(0, 0, 0)};
const TextAttributes kUnderlined{.underlineStyle = UnderlineStyle::single};
const TextAttributes kLinked{.foregroundColor = Color(0, 0, 1), .link = "https://example.com/policy"};

// A piece of the expected text and the elements whose look it takes, in
// opening order ("u" = underlined, "a" = linked).
struct MarkupPiece {
    std::string text;
    std::string elements;
};

AttributedString expectedStyling(const std::vector<MarkupPiece>& pieces) {
    AttributedString out;
    for (const auto& piece : pieces) {
        TextAttributes attributes = kMarkupBase;
        // Merges in opening order, so later elements win: "ua" starts black, gains the underline,
        // then turns blue with a link.
        for (const char element : piece.elements) attributes.merge(element == 'u' ? kUnderlined : kLinked);
        out.append(AttributedString(piece.text, attributes));
    }
    return out;
}

TEST(StyledMarkup, TagsAreDroppedAndEachElementStylesItsText) {
    // "q" has no entry here, so its tags are dropped and its text keeps the base look. The
    // transparent comparator allows lookups by string view without building a string.
    const std::map<std::string, TextAttributes, std::less<>> elements{{"u", kUnderlined}, {"a", kLinked}};
    // A space after '<' or before '>' stops a sequence from being a tag. In the last case the
    // closing tag lacks its '>', so "</a" stays as text and is still styled as a link.
    const struct {
        const char* markup;
        std::vector<MarkupPiece> expected;
    } cases[] = {
        {"", {}},
        {"no tags at all", {{"no tags at all", ""}}},
        {"Read <a>the policy</a> now.", {{"Read ", ""}, {"the policy", "a"}, {" now.", ""}}},
        // Nested elements merge, the inner one over the outer.
        {"<u>x<a>y</a>z</u>", {{"x", "u"}, {"y", "ua"}, {"z", "u"}}},
        // Crossing elements: each closing tag ends its own element.
        {"<u>x<a>y</u>z</a>", {{"x", "u"}, {"y", "ua"}, {"z", "a"}}},
        {"before <u>runs to the end", {{"before ", ""}, {"runs to the end", "u"}}},
        {"a stray</u> closing tag", {{"a stray closing tag", ""}}},
        {"<q>unknown</q> element", {{"unknown element", ""}}},
        // A '<' that starts no tag is text.
        {"1 < 2, <> and < u> and <u >stay", {{"1 < 2, <> and < u> and <u >stay", ""}}},
        {"<a>unfinished</a", {{"unfinished</a", "a"}}},
    };
    for (const auto& c : cases) {
        const auto styled = styledMarkup(c.markup, kMarkupBase, elements);
        const auto expected = expectedStyling(c.expected);
        // Comparing the bare text first separates a wrong split of tags from a wrong style.
        EXPECT_EQ(styled.string(), expected.string()) << c.markup;
        EXPECT_EQ(styled, expected) << c.markup;
    }
}

TEST(StyledMarkup, WellFormedMeansEveryTagClosedInOrder) {
    // No element list is passed, so any tag name counts, provided that each closing tag matches
    // the latest open one exactly, letter case included.
    const struct {
        const char* markup;
        bool wellFormed;
    } cases[] = {
        {"", true},
        {"plain text", true},
        {"I accept the <tos>terms</tos> and the <pp>policy</pp>.", true},
        {"<pp>a <i>nested</i> one</pp>", true},
        {"1 < 2 and <> are no tags", true},
        {"Read the <tos>new terms.", false},
        {"a stray</pp> one", false},
        {"<pp>a <i>crossing</pp> one</i>", false},
        {"<pp>letter case</PP>", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isWellFormedMarkup(c.markup), c.wellFormed) << c.markup;
}

}  // namespace
}  // namespace zntlegal::test
