/*
 * Covers three text-matching tools: regular expressions, the SELF MATCHES predicate and Scanner.
 * Positions are byte offsets into UTF-8 text, so they can be handed straight to substr(). The
 * tools treat a bad pattern differently: NSRegularExpression throws from its constructor, while a
 * predicate just evaluates to false.
 */
#include <gtest/gtest.h>

#include "platform/core/Fatal.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/NSPredicate.hpp"
#include "platform/foundation/NSRegularExpression.hpp"
#include "platform/foundation/Scanner.hpp"

using namespace platform;

namespace {

TEST(NSRegularExpression, MatchesWithGroupsAsByteRanges) {
    NSRegularExpression re("(\\w+)@(\\w+)?\\.com");
    std::string text = "mail ännа@x.com and b@.com";
    auto all = re.matches(text);
    ASSERT_EQ(all.size(), 2U);
    EXPECT_EQ(text.substr(all[0].range.location, all[0].range.length), "ännа@x.com");
    EXPECT_EQ(text.substr(all[0].rangeAt(1)->location, all[0].rangeAt(1)->length), "ännа");
    EXPECT_FALSE(all[1].rangeAt(2));  // the optional group did not take part
    // The match starts at byte 5 and ä takes two bytes, so a window of the first 10 bytes ends
    // before the @ and holds no match.
    EXPECT_EQ(re.numberOfMatches(text, TextRange{0, 10}), 0U);
    EXPECT_EQ(re.firstMatch(text)->range.location, 5U);
}

TEST(NSRegularExpression, ReplacementsAndOptions) {
    EXPECT_EQ(NSRegularExpression("[^0-9]").stringByReplacingMatches("+1 (555) 010-99", ""), "155501099");
    EXPECT_EQ(NSRegularExpression("[^+,*#;0-9]").stringByReplacingMatches("+1 (555), 0#;x", ""), "+1555,0#;");
    // $2$1 swaps the groups and the escaped dollar is literal, so each ab turns into ba$.
    EXPECT_EQ(NSRegularExpression("(a)(b)").stringByReplacingMatches("abab", "$2$1\\$"), "ba$ba$");
    NSRegularExpression ci("hello", NSRegularExpression::Options::caseInsensitive);
    EXPECT_TRUE(ci.firstMatch("say HeLLo"));
    EXPECT_EQ(NSRegularExpression::escapedPattern("a.b*c"), "a\\.b\\*c");
    try {
        NSRegularExpression bad("[a-");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), 2048);
        EXPECT_EQ(e.localizedDescription(), "The value “[a-” is invalid.");
    }
}

TEST(NSPredicate, SelfMatchesIsAWholeTextMatch) {
    NSPredicate email("SELF MATCHES %@", "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,64}");
    EXPECT_TRUE(email.evaluate("a.b@example.com"));
    // The address matches as a prefix, but the pattern has to cover the whole text.
    EXPECT_FALSE(email.evaluate("a.b@example.com trailing"));
    EXPECT_FALSE(email.evaluate(""));
    EXPECT_TRUE(NSPredicate("SELF MATCHES[c] %@", "abc").evaluate("ABC"));
    EXPECT_FALSE(NSPredicate("SELF MATCHES %@", "[unclosed").evaluate("[unclosed"));
    // An operator other than MATCHES is refused at construction, before anything is evaluated.
    EXPECT_THROW(NSPredicate("SELF CONTAINS %@", "x"), FatalError);
}

TEST(Scanner, HexIntegersAndTexts) {
    Scanner s("  0xFF 1a2B zz");
    EXPECT_EQ(s.scanHexInt64(), 255U);
    EXPECT_EQ(s.scanHexInt64(), 0x1A2BU);
    // zz is not hexadecimal. The failed scan leaves the index at 11, just after 1a2B and before
    // the space.
    EXPECT_FALSE(s.scanHexInt64());
    EXPECT_EQ(s.currentIndex(), 11U);
    // No newline follows, so the scan runs to the end; the leading space is skipped and not
    // returned.
    EXPECT_EQ(s.scanUpToString("\n"), "zz");
    EXPECT_TRUE(s.isAtEnd());
    // Eighteen hex digits exceed 64 bits, and the result is clamped to the maximum instead of
    // wrapping.
    EXPECT_EQ(Scanner("FFFFFFFFFFFFFFFFFF").scanHexInt64(), UINT64_MAX);
    EXPECT_EQ(Scanner("0x").scanHexInt64(), 0U);  // the 0 is a digit, the x is left
    Scanner t("-42 3.5e2 rest");
    EXPECT_EQ(t.scanInt64(), -42);
    EXPECT_EQ(t.scanDouble(), 350.0);
    EXPECT_EQ(t.scanString("rest"), "rest");
}

}  // namespace
