/*
 * Checks the text helpers: e-mail validity, random text, access by character position, substrings,
 * space replacement and the test for absent or empty text. Positions and counts are in characters
 * as a reader sees them, not bytes, so many inputs are written as raw UTF-8 escapes. Plain
 * accessors are expected to stop with a message when a position is outside the text, and their
 * safe counterparts to return nothing; the stops are observed through `stopMessage`.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "Brasko/StringHelpers.hpp"
#include "platform/testing/FatalStop.hpp"

namespace brasko {
namespace {

// Shared by the character and substring tests, since both kinds of access must stop with the same
// text.
constexpr const char* kOutOfBounds = "String index is out of bounds";

TEST(Email, ValidityTable) {
    const std::pair<const char*, bool> cases[] = {
        {"ann@example.co", true},
        {"Ann.Lee+tag@mail.example.COM", true},
        {"a_b%c-d@sub-domain.example.org", true},
        {"ann@example.c", false},     // one-letter top-level domain
        {"ann@example.c0m", false},   // a digit after the last dot
        {"annexample.com", false},    // no at sign
        {"ann@examplecom", false},    // no dot after the at sign
        {" ann@example.com", false},  // leading space
        {"ann@example.com ", false},  // trailing space
        {"", false},
        {"ann@@example.com", false},
        {"\xC3\xA1nn@example.com", false},  // letters outside the pattern
        {"ann@example.com\xFF", false},     // ill-formed UTF-8
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(isValidEmail(text), valid) << text;
}

TEST(RandomText, LengthAlphabetAndPreconditions) {
    // An empty alphabet is accepted when nothing has to be drawn; the same alphabet with a count
    // of 1 stops, as checked below.
    EXPECT_EQ(random(0, ""), "");
    const std::string digits = randomDigits(64);
    EXPECT_EQ(digits.size(), 64U);
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);

    // Characters, not bytes: each drawn element is one whole flag or letter.
    const std::string alphabet = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA" "x";  // German flag, x
    const std::string text = random(50, alphabet);
    EXPECT_EQ(characterCount(text), 50);
    std::set<std::string> drawn;
    for (std::int64_t i = 0; i < 50; ++i) drawn.insert(characterAt(text, i));
    // The flag is two code points of four bytes each, so its bytes are `substr(0, 8)`. A draw by
    // byte or by code point would put something else into the set.
    for (const auto& c : drawn) EXPECT_TRUE(c == "x" || c == alphabet.substr(0, 8)) << c;

    EXPECT_EQ(platform::test::stopMessage([] { random(-1, "ab"); }), "Range requires lowerBound <= upperBound");
    EXPECT_EQ(platform::test::stopMessage([] { random(1, ""); }),
              "Unexpectedly found nil while unwrapping an Optional value");
}

TEST(CharacterAccess, PositionsCountCharactersFromEitherEnd) {
    // The literal is split before the d because a hex escape takes in following hex digits, and d
    // is one.
    const std::string text = "ab\xC3\xA9" "d";  // a b é d
    EXPECT_EQ(characterCount(text), 4);
    EXPECT_EQ(characterAt(text, 0), "a");
    EXPECT_EQ(characterAt(text, 2), "\xC3\xA9");
    // Negative positions count back from the end, so four characters accept -4 to 3: -1 is the
    // last and -4 the first.
    EXPECT_EQ(characterAt(text, -1), "d");
    EXPECT_EQ(characterAt(text, -4), "a");
    EXPECT_EQ(safeCharacterAt(text, 4), std::nullopt);
    EXPECT_EQ(safeCharacterAt(text, -5), std::nullopt);
    EXPECT_EQ(safeCharacterAt(text, -4), "a");
    EXPECT_EQ(safeCharacterAt("", 0), std::nullopt);
    EXPECT_EQ(platform::test::stopMessage([&] { characterAt(text, 4); }), kOutOfBounds);
    EXPECT_EQ(platform::test::stopMessage([&] { characterAt(text, -5); }), kOutOfBounds);
}

TEST(Substring, FormsAndTheirSafeCounterparts) {
    const std::string text = "hello";
    EXPECT_EQ(substring(text, Range{1, 3}), "el");
    EXPECT_EQ(substring(text, ClosedRange{1, 3}), "ell");
    EXPECT_EQ(substring(text, PartialRangeFrom{3}), "lo");
    // For an open-ended range the plain form accepts the end position and gives empty text. The
    // safe form treats the same start, 5, as absent, so the two differ at this one boundary.
    EXPECT_EQ(substring(text, PartialRangeFrom{5}), "");  // the end position itself
    EXPECT_EQ(substring(text, PartialRangeThrough{1}), "he");
    EXPECT_EQ(substring(text, PartialRangeUpTo{5}), "hello");

    EXPECT_EQ(safeSubstring(text, Range{0, 5}), "hello");
    // An upper bound of 5 is valid for a half-open range over five characters but not for a closed
    // one, which would include position 5.
    EXPECT_EQ(safeSubstring(text, Range{2, 6}), std::nullopt);
    EXPECT_EQ(safeSubstring(text, ClosedRange{0, 4}), "hello");
    EXPECT_EQ(safeSubstring(text, ClosedRange{0, 5}), std::nullopt);
    EXPECT_EQ(safeSubstring(text, PartialRangeFrom{4}), "o");
    EXPECT_EQ(safeSubstring(text, PartialRangeFrom{5}), std::nullopt);
    EXPECT_EQ(safeSubstring(text, PartialRangeThrough{4}), "hello");
    EXPECT_EQ(safeSubstring(text, PartialRangeThrough{5}), std::nullopt);
    EXPECT_EQ(safeSubstring(text, PartialRangeUpTo{5}), "hello");
    EXPECT_EQ(safeSubstring(text, PartialRangeUpTo{6}), std::nullopt);
    // Every safe form with a negative bound is absent.
    EXPECT_EQ(safeSubstring(text, Range{-1, 2}), std::nullopt);
    EXPECT_EQ(safeSubstring(text, ClosedRange{-1, 2}), std::nullopt);
    EXPECT_EQ(safeSubstring(text, PartialRangeFrom{-1}), std::nullopt);
    EXPECT_EQ(safeSubstring(text, PartialRangeThrough{-1}), std::nullopt);
    EXPECT_EQ(safeSubstring(text, PartialRangeUpTo{-1}), std::nullopt);
}

TEST(Substring, PlainFormsStopOutsideTheText) {
    const std::string text = "hello";
    EXPECT_EQ(platform::test::stopMessage([&] { substring(text, Range{2, 6}); }), kOutOfBounds);
    EXPECT_EQ(platform::test::stopMessage([&] { substring(text, ClosedRange{0, 5}); }), kOutOfBounds);
    EXPECT_EQ(platform::test::stopMessage([&] { substring(text, PartialRangeFrom{6}); }), kOutOfBounds);
    EXPECT_EQ(platform::test::stopMessage([&] { substring(text, PartialRangeThrough{5}); }), kOutOfBounds);
    EXPECT_EQ(platform::test::stopMessage([&] { substring(text, PartialRangeUpTo{-1}); }), kOutOfBounds);
    // Both bounds lie inside the text, so it is their order that stops the call, with a different
    // message from the out-of-bounds one.
    EXPECT_EQ(platform::test::stopMessage([&] { substring(text, Range{3, 1}); }),
              "Range requires lowerBound <= upperBound");
}

TEST(Substring, CountsGraphemeClusters) {
    // e + combining acute, then a family emoji (ZWJ sequence), then z.
    const std::string accent = "e\xCC\x81";
    // Three emoji of four bytes joined by two joiners of three bytes: 18 bytes that must count as
    // one character.
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    const std::string text = accent + family + "z";
    EXPECT_EQ(characterCount(text), 3);
    EXPECT_EQ(substring(text, ClosedRange{1, 1}), family);
    EXPECT_EQ(substring(text, PartialRangeUpTo{1}), accent);
}

TEST(Spaces, SwapOrdinaryAndNoBreakSpaces) {
    // Two spaces in a row become two no-break spaces, so runs keep their length. The literals are
    // split because b and c would otherwise be read as part of the hex escape.
    EXPECT_EQ(withNonBreakingSpaces("a b  c"), "a\xC2\xA0" "b\xC2\xA0\xC2\xA0" "c");
    EXPECT_EQ(withBreakingSpaces("a\xC2\xA0" "b c"), "a b c");
    EXPECT_EQ(withBreakingSpaces(withNonBreakingSpaces(" x ")), " x ");
}

TEST(OptionalText, IsNilOrEmpty) {
    EXPECT_TRUE(isNilOrEmpty(std::nullopt));
    EXPECT_TRUE(isNilOrEmpty(std::string()));
    // A single space is content: the text is not trimmed before the check.
    EXPECT_FALSE(isNilOrEmpty(std::string(" ")));
}

}  // namespace
}  // namespace brasko
