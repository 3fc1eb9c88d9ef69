/*
 * Tests the string helpers on UTF-8 text: trimming, casing, searching, comparing, normalising,
 * splitting into characters, character sets and conversion to and from bytes. Ranges are byte
 * offsets into the original string, even where a match relies on case folding. Many inputs are
 * written as hex bytes to fix whether an accent is composed or combining. Casing depends on the
 * locale passed in, and the conversions either replace bad input or refuse it, depending on the
 * function.
 */
#include <gtest/gtest.h>

#include "platform/foundation/CharacterSet.hpp"
#include "platform/foundation/Concatenated.hpp"
#include "platform/foundation/StringExtensions.hpp"

using namespace platform;

namespace {

TEST(StringExtensions, TrimmingAndCase) {
    // The last two bytes are a no-break space, which counts as whitespace here; the space between
    // a and b stays.
    EXPECT_EQ(trimmingWhitespacesAndNewlines(" \t\n a b \r\n\xC2\xA0"), "a b");
    EXPECT_EQ(trimmingWhitespacesAndNewlines(" \n "), "");
    EXPECT_EQ(trimmingCharacters("xxabcxx", CharacterSet::charactersIn("x")), "abc");
    // Casing can change the length: İ becomes i followed by a combining dot, and ß below becomes
    // SS.
    EXPECT_EQ(lowercased("ÄBC İ"), "äbc i̇");
    EXPECT_EQ(uppercased("straße"), "STRASSE");
    EXPECT_EQ(lowercased("I", Locale("tr_TR")), "ı");
    // Only whitespace starts a new word, so the letters after an apostrophe or hyphen stay small.
    // The rest of each word is lowered, as in wORLD.
    EXPECT_EQ(capitalized("hello wORLD o'neil hello-world\tnew"), "Hello World O'neil Hello-world\tNew");
    EXPECT_EQ(capitalized("élan"), "Élan");
}

// Each locale's own title casing, whichever locale capitalised before it.
TEST(StringExtensions, ConcatenatedJoinsEveryKindOfPartInOrder) {
    const std::string owned = "12";
    EXPECT_EQ(concatenated("<", owned, std::string_view(" bytes"), std::string(">"), ""), "<12 bytes>");
    // The explicit length keeps the embedded zero byte, which must not cut the result short.
    EXPECT_EQ(concatenated(std::string_view("a\0b", 3), "c"), std::string("a\0bc", 4));
    EXPECT_EQ(concatenated(), "");
}

TEST(StringExtensions, CapitalisingFollowsEachCallsLocale) {
    const Locale turkish("tr_TR"), english("en_US");
    // The second round makes Turkish follow English as well, so state left over from the previous
    // call's locale would show in either direction.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(capitalized("istanbul izmir", turkish), "İstanbul İzmir");
        EXPECT_EQ(capitalized("istanbul izmir", english), "Istanbul Izmir");
        EXPECT_EQ(capitalized("ǆemal", english), "ǅemal");  // a title-case letter of its own
    }
}

TEST(StringExtensions, SearchingAndReplacing) {
    std::string text = "Straße STRASSE strasse";
    // ß folds to ss, so the first word already matches. The range covers the text as written, ß
    // included.
    auto r = rangeOf(text, "STRASSE", CompareOptions::caseInsensitive);
    ASSERT_TRUE(r);
    EXPECT_EQ(text.substr(r->location, r->length), "Straße");
    auto last = rangeOf(text, "strasse", CompareOptions::caseInsensitive | CompareOptions::backwards);
    EXPECT_EQ(last->location, text.size() - 7);
    EXPECT_FALSE(rangeOf(text, "x"));
    // An empty search text is never found, and replacing it below leaves the string unchanged.
    EXPECT_FALSE(rangeOf(text, ""));
    EXPECT_TRUE(rangeOf("Hello", "he", CompareOptions::caseInsensitive | CompareOptions::anchored));
    // lo does occur at the end, but an anchored search accepts a match only at the start.
    EXPECT_FALSE(rangeOf("Hello", "lo", CompareOptions::caseInsensitive | CompareOptions::anchored));
    EXPECT_TRUE(containsCaseInsensitive("Call Recorder", "recorder"));
    EXPECT_FALSE(contains("abc", ""));
    EXPECT_EQ(replacingOccurrences("a-b-c", "-", "+-"), "a+-b+-c");
    EXPECT_EQ(replacingOccurrences("abc", "", "x"), "abc");
    // Two separators in a row produce an empty piece, not a gap that is skipped.
    EXPECT_EQ(componentsSeparatedBy("a,,b", ","), (std::vector<std::string>{"a", "", "b"}));
}

TEST(StringExtensions, ComparingAndNormalising) {
    // Digit runs count as whole numbers, so 10 is above 9. Without the option, file2 sorts after
    // file10 because 2 is above 1.
    EXPECT_EQ(compare("1.10", "1.9", CompareOptions::numeric), ComparisonResult::orderedDescending);
    EXPECT_EQ(compare("file2", "file10", CompareOptions::numeric), ComparisonResult::orderedAscending);
    EXPECT_EQ(compare("file2", "file10"), ComparisonResult::orderedDescending);
    EXPECT_EQ(compare("abc", "ABC", CompareOptions::caseInsensitive), ComparisonResult::orderedSame);
    // Forced ordering breaks the tie left by ignoring case, and a then ranks after A.
    EXPECT_EQ(compare("abc", "ABC", CompareOptions::caseInsensitive | CompareOptions::forcedOrdering),
              ComparisonResult::orderedDescending);
    EXPECT_EQ(compare("007", "7", CompareOptions::numeric), ComparisonResult::orderedSame);
    // The first spelling has é as one code point, the second as e plus the combining accent
    // U+0301.
    EXPECT_TRUE(canonicallyEquivalent("caf\xC3\xA9", "cafe\xCC\x81"));
    EXPECT_FALSE(canonicallyEquivalent("cafe", "caf\xC3\xA9"));
    EXPECT_EQ(precomposedStringWithCanonicalMapping("cafe\xCC\x81"), "caf\xC3\xA9");
    EXPECT_EQ(decomposedStringWithCanonicalMapping("caf\xC3\xA9"), "cafe\xCC\x81");
    EXPECT_EQ(compareCanonically("cafe\xCC\x81", "caf\xC3\xA9"), 0);
    EXPECT_LT(compareCanonically("a", "b"), 0);
}

TEST(StringExtensions, CharactersAndNumbers) {
    // The flag is two regional indicator code points that count as one character, as do the
    // carriage return and line feed.
    EXPECT_EQ(characterCount("e\xCC\x81\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA" "a\r\n"), 4U);  // é, flag, a, CRLF
    EXPECT_EQ(graphemes("ab").size(), 2U);
    // Beyond plain digits these are a half, a Roman numeral twelve, the Chinese three and an
    // Arabic-Indic three.
    for (char32_t c : {U'7', U'\u00BD', U'\u216B', U'\u4E09', U'\u0663'}) EXPECT_TRUE(isNumber(c)) << int(c);
    for (char32_t c : {U'a', U'-', U' ', U'\u00E9'}) EXPECT_FALSE(isNumber(c)) << int(c);
    EXPECT_TRUE(firstCharacterIsNumber("2021-03"));
    EXPECT_FALSE(firstCharacterIsNumber("x2021"));
    EXPECT_FALSE(firstCharacterIsNumber(""));
    EXPECT_EQ(stringFromScalars(unicodeScalars("a\xC3\xA9\xF0\x9F\x87\xA9")), "a\xC3\xA9\xF0\x9F\x87\xA9");
    EXPECT_EQ(unicodeScalars("a\xFF"), std::u32string(U"a\uFFFD"));
    // A lone surrogate and a value past U+10FFFF cannot be encoded, so each is written as U+FFFD.
    EXPECT_EQ(stringFromScalars(std::u32string{0xD800, 0x110000}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(StringExtensions, CharacterSets) {
    auto query = CharacterSet::urlQueryAllowed();
    EXPECT_TRUE(query.contains('?'));
    EXPECT_FALSE(query.contains('#'));
    EXPECT_FALSE(query.contains(U'\u00E9'));
    // Query text may contain & and =, but inside a single value they would be read as delimiters,
    // so they are taken out; the slash is not in the list and remains.
    auto custom = query.subtracting(CharacterSet::charactersIn(":#[]@!$&'()*+,;="));
    EXPECT_FALSE(custom.contains('&'));
    EXPECT_TRUE(custom.contains('/'));
    EXPECT_TRUE(CharacterSet::alphanumerics().contains(U'\u00E9'));
    EXPECT_TRUE(CharacterSet::whitespaces().contains('\t'));
    EXPECT_FALSE(CharacterSet::whitespaces().contains('\n'));
    EXPECT_TRUE(CharacterSet::decimalDigits().inverted().contains('x'));
    CharacterSet s;
    s.insertCharacters("ab");
    s.removeCharacters("a");
    EXPECT_FALSE(s.contains('a'));
    EXPECT_TRUE(s.contains('b'));
}

// The separators and line breaks are listed by their ranges; the reference
// is ICU's own character data, through the sets built from its properties.
TEST(StringExtensions, WhitespacesAndNewlinesAreICUsSeparatorsAndLineBreaks) {
    const auto listed = CharacterSet::whitespacesAndNewlines();
    const auto fromICU = CharacterSet::whitespaces().unioning(CharacterSet::newlines());
    int members = 0;
    // Walks all 1,114,112 code points. ASSERT stops at the first mismatch, where EXPECT could
    // flood the log.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        ASSERT_EQ(listed.contains(c), fromICU.contains(c)) << std::hex << static_cast<unsigned>(c);
        members += listed.contains(c) ? 1 : 0;
    }
    // The fixed total also catches a change that alters both sets in the same way, which the
    // comparison alone would miss.
    EXPECT_EQ(members, 25);
    EXPECT_TRUE(listed.inverted().contains('x'));
    EXPECT_FALSE(listed.inverted().contains(U'\u3000'));
}

TEST(StringExtensions, TextFromBytes) {
    EXPECT_EQ(stringFromData(Data::fromString("h\xC3\xA9"), StringEncoding::utf8), "h\xC3\xA9");
    // ASCII conversion is strict in both directions: a non-ASCII character gives no result and is
    // not dropped or replaced.
    EXPECT_FALSE(stringFromData(Data::fromString("h\xC3\xA9"), StringEncoding::ascii));
    // Unlike unicodeScalars(), which substitutes U+FFFD, this refuses the whole input for one
    // invalid byte.
    EXPECT_FALSE(stringFromData(Data{0xFF}, StringEncoding::utf8));
    EXPECT_FALSE(dataFromString("\xC3\xA9", StringEncoding::ascii));
}

}  // namespace
