// The phone-number formatter on libphonenumber: the calling code, the digit
// mask, the formats with their fallbacks, digit normalisation and the
// device's default region.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/system/PhoneNumbers.hpp"
#include "QuorvoManagers/PhoneFormat.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/testing/World.hpp"

using quorvo::managers::AsYouTypeFormatter;
using quorvo::managers::PhoneFormat;
using quorvo::managers::PhoneNumberFormat;

namespace {

// Googletest builds a new fixture for each test, so each test has a World of its own. The member
// order matters: world is declared first, so it already exists when format fetches the shared
// formatter.
class PhoneFormatTest : public ::testing::Test {
protected:
    // Replaces the SIM list with one carrier of the given country, or leaves it empty for nullopt.
    // An empty string is a third case: a SIM is present, but it names no country.
    void simCountry(std::optional<std::string> iso) {
        platform::updateDeviceProfile([&](platform::DeviceProfile& p) {
            p.carriers.clear();
            if (iso) p.carriers.push_back(platform::Carrier{"Carrier", *iso, "001", "01"});
        });
    }
    platform::test::World world;
    PhoneFormat& format = *PhoneFormat::shared();
};

// The SIM changes between the calls, so the region has to be worked out afresh at each call; a
// value cached from the first would stay at US and fail on "gb".
TEST_F(PhoneFormatTest, TheDefaultRegionIsTheSimsInUpperCaseElseUS) {
    EXPECT_EQ(PhoneFormat::defaultRegionCode(), "US") << "no SIM";
    simCountry("gb");
    EXPECT_EQ(PhoneFormat::defaultRegionCode(), "GB");
    simCountry("zz");
    EXPECT_EQ(PhoneFormat::defaultRegionCode(), "US") << "the library's unknown region";
    // A SIM without a country takes the same fallback as no SIM at all.
    simCountry("");
    EXPECT_EQ(PhoneFormat::defaultRegionCode(), "US");
}

TEST_F(PhoneFormatTest, CallingCodesAndTheDigitMask) {
    EXPECT_EQ(format.countryCallingCode("US"), "1");
    EXPECT_EQ(format.countryCallingCode("GB"), "44");
    EXPECT_EQ(format.countryCallingCode("XX"), "1") << "unknown regions";
    EXPECT_EQ(format.countryCallingCode(), "1") << "the default region";
    EXPECT_EQ(format.digitMask(), "000-000-0000");
    // The national form (201) 555-0123 loses its parentheses and each digit becomes 0, which
    // leaves a space after the first group where the mask without an argument has a hyphen.
    EXPECT_EQ(format.digitMask("+12015550123"), "000 000-0000") << "national form without parentheses";
    EXPECT_EQ(format.digitMask("+1"), "") << "shorter than the prefix: nothing to mask, no failure";
    simCountry("gb");
    // The national form is 07400 123456, with the leading 0 that replaces +44 inside the country,
    // so the mask has eleven digit places although ten digits follow the calling code.
    EXPECT_EQ(format.digitMask("+447400123456"), "00000 000000");
}

// Two contracts stand side by side. formatE164, formatNational and formatInternational answer
// plain text and hand back unparsable input unchanged, so their caller gets no sign of the
// failure; format and isValid answer a result that holds the error.
TEST_F(PhoneFormatTest, FormatsFallBackAndNeverFailForUnparsableText) {
    EXPECT_EQ(format.formatE164("(201) 555-0123", "US"), "+12015550123");
    EXPECT_EQ(format.formatNational("+12015550123"), "(201) 555-0123");
    EXPECT_EQ(format.formatInternational("2015550123", "US"), "+1 201-555-0123");
    // The +44 in the text outranks the US argument: the region serves for text that carries no
    // calling code.
    EXPECT_EQ(format.formatNational("+442079460000", "US"), "020 7946 0000") << "the number's own national form";
    // The inputs fail for different reasons: nothing at all, letters, characters outside ASCII, a
    // plus sign without digits, and 26 digits, which is longer than a phone number can be.
    for (const std::string bad : {"", "abc", "😀😀😀", "+", "12345678901234567890123456"}) {
        EXPECT_EQ(format.formatE164(bad, "US"), bad) << bad;
        EXPECT_EQ(format.formatNational(bad), bad) << bad;
        EXPECT_EQ(format.formatInternational(bad), bad) << bad;
        EXPECT_FALSE(format.format(bad, "US", PhoneNumberFormat::national).has_value()) << bad;
        EXPECT_FALSE(format.isValid(bad).has_value()) << bad;
    }
    // Reading error() needs a failed result; the loop above has shown the same text to fail in the
    // national style.
    auto error = format.format("abc", "US", PhoneNumberFormat::e164).error();
    EXPECT_EQ(error.domain(), PhoneFormat::errorDomain);
    EXPECT_EQ(error.code(), 2);
    EXPECT_EQ(error.localizedDescription(), "The string supplied did not seem to be a phone number");
}

TEST_F(PhoneFormatTest, ValidityAndMobileDialling) {
    EXPECT_EQ(format.isValid("2015550123", "US"), true);
    // This number can be parsed but is not valid, so the result holds false rather than an error.
    // Comparing with true or false also demands that a value is present.
    EXPECT_EQ(format.isValid("2005550123", "US"), false);
    EXPECT_EQ(format.isValid("2015550123", "us"), true) << "the region is upper-cased, as format does";
    EXPECT_EQ(format.format("2015550123", "us", PhoneNumberFormat::e164).value(), "+12015550123");
    // The foreign number and the US one both come out in international form, with the plus sign
    // and the spacing kept.
    EXPECT_EQ(format.formatForMobileDialing("+442079460000", "US").value(), "+44 20 7946 0000");
    EXPECT_EQ(format.formatForMobileDialing("2015550123", "US").value(), "+1 201-555-0123");
    EXPECT_FALSE(format.formatForMobileDialing("x", "US").has_value());
}

TEST_F(PhoneFormatTest, DigitNormalisationKeepsOnlyDigits) {
    // The plus sign goes but the calling code's digit stays, so the result begins with 1 and has
    // eleven digits.
    EXPECT_EQ(format.normalizeDigitsOnly("+1 (201) 555-0123"), "12015550123");
    EXPECT_EQ(format.normalizeDigitsOnly("abc😀"), "");
    EXPECT_EQ(format.normalizeDigitsOnly("١٢٣"), "123") << "other decimal digits become ASCII";
    // Two hundred digits could not pass as a phone number. They come back whole because
    // normalising filters characters and does not parse.
    const std::string longText(200, '9');
    EXPECT_EQ(format.normalizeDigitsOnly(longText + "x"), longText);
}

TEST_F(PhoneFormatTest, TheAsYouTypeFormatterFormatsTheWholeTextAfresh) {
    AsYouTypeFormatter typing("US");
    EXPECT_EQ(typing.inputStringAndRememberPosition("201"), "201");
    EXPECT_EQ(typing.inputStringAndRememberPosition("2015550123"), "(201) 555-0123");
    // Text that is already formatted gives itself again, so a field can pass its whole content
    // back after an edit without punctuation piling up.
    EXPECT_EQ(typing.inputStringAndRememberPosition("(201) 555-0123"), "(201) 555-0123");
    EXPECT_EQ(typing.inputStringAndRememberPosition(""), "");
    // Digits of other scripts read as their ASCII digits; "+" and a
    // full-width digit once aborted inside the library.
    EXPECT_EQ(typing.inputStringAndRememberPosition("\uFF12\uFF10\uFF11"), "201");
    // The result for "+002" is not fixed here; what counts is that the full-width zero gives the
    // same text as the ASCII one.
    const std::string ascii = typing.inputStringAndRememberPosition("+002");
    EXPECT_EQ(typing.inputStringAndRememberPosition("+\uFF1002"), ascii);
}

TEST_F(PhoneFormatTest, TheLibrarysModuleIsLoadedFromTheBuild) {
    auto module = platform::system::phonenumbers::module();
    // The assertion has to stop the test on failure, because the next check dereferences the
    // result.
    ASSERT_TRUE(module.has_value()) << module.error();
    EXPECT_EQ((*module)->version, platform::system::phonenumbers::interfaceVersion);
}

// A missing module (a broken install) costs the formatting, never the
// process: every call that answers an error names the cause, the others
// keep their fallbacks.
TEST_F(PhoneFormatTest, WithoutTheLibrarysModuleCallsFailWithItsReasonOrFallBack) {
    namespace numbers = platform::system::phonenumbers;
    numbers::replaceModuleForTesting(std::unexpected(std::string("The phone-number library could not be loaded (gone).")));
    // A failed ASSERT leaves the test function at once, so the replacement is undone in a
    // destructor. Otherwise the tests that run later in the process would still find the library
    // missing.
    struct Restore {
        ~Restore() { numbers::replaceModuleForTesting(std::nullopt); }
    } restore;

    const auto failed = format.format("+12015550123", "US", PhoneNumberFormat::e164);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().domain(), PhoneFormat::errorDomain);
    EXPECT_EQ(failed.error().code(), PhoneFormat::unavailableCode);
    EXPECT_EQ(failed.error().localizedDescription(), "The phone-number library could not be loaded (gone).");
    EXPECT_EQ(format.isValid("2015550123", "US").error().code(), PhoneFormat::unavailableCode);
    EXPECT_EQ(format.isPremiumRate("9005550123", "US").error().code(), PhoneFormat::unavailableCode);
    EXPECT_EQ(format.inspect("2015550123", "US").error().code(), PhoneFormat::unavailableCode);
    EXPECT_EQ(format.formatForMobileDialing("2015550123", "US").error().code(), PhoneFormat::unavailableCode);

    EXPECT_EQ(format.formatE164("(201) 555-0123", "US"), "(201) 555-0123");
    EXPECT_EQ(format.formatNational("+12015550123"), "+12015550123");
    // GB's own code is 44, so this 1 is the fixed fallback and not an answer about the region.
    EXPECT_EQ(format.countryCallingCode("GB"), "1");
    // Without the library there is no grouping to copy: the mask is ten zeros with no separators.
    EXPECT_EQ(format.digitMask("+12015550123"), "0000000000");
    // The full-width and Arabic-Indic fives still become ASCII, so reading digits does not depend
    // on the module. The same holds for the characters read below.
    EXPECT_EQ(format.normalizeDigitsOnly("+1 (201) \uFF15\u0665\u0665-0123"), "12015550123");
    AsYouTypeFormatter typing("US");
    EXPECT_EQ(typing.inputStringAndRememberPosition("2015550123"), "2015550123");
    using Kind = quorvo::managers::TypedCharacter::Kind;
    EXPECT_EQ(format.readCharacter(U'\u0665').value, 5);
    EXPECT_EQ(format.readCharacter(U'+').kind, Kind::plus);
    EXPECT_EQ(format.readCharacter(U'/').kind, Kind::punctuation);
    EXPECT_EQ(format.readCharacter(U'a').kind, Kind::other);
    EXPECT_TRUE(format.supportedRegions().empty());
}

// A typed character as the library reads it, asked of the library: every
// decimal digit it normalises (of every script, in runs of ten), its plus
// signs, its punctuation; letters (its "x" of extensions too), the star and
// the other signs are none of them.
TEST_F(PhoneFormatTest, ATypedCharacterIsReadAsTheLibraryReadsIt) {
    using Kind = quorvo::managers::TypedCharacter::Kind;
    // value and zero have a meaning for digits, and the loop checks them for that kind alone. zero
    // is the 0 of the digit's own script, so value is the distance from it: U+0667 minus U+0660 is
    // 7.
    struct Case {
        char32_t scalar;
        Kind kind;
        int value = -1;
        char32_t zero = 0;
    };
    // The superscript two (U+00B2) and the ideograph for three (U+4E09) are numerals but not
    // decimal digits. The last two values are no characters: 0xD800 is a surrogate and 0x110000
    // lies past the last code point, so they are written as integers and must read as other
    // without failing.
    const Case cases[] = {
        {U'7', Kind::digit, 7, U'0'},
        {U'\u0667', Kind::digit, 7, U'\u0660'},    // Arabic-Indic
        {U'\u06F7', Kind::digit, 7, U'\u06F0'},    // Persian
        {U'\u096D', Kind::digit, 7, U'\u0966'},    // Devanagari
        {U'\u09ED', Kind::digit, 7, U'\u09E6'},    // Bengali
        {U'\uFF17', Kind::digit, 7, U'\uFF10'},    // full-width
        {U'\U0001113D', Kind::digit, 7, U'\U00011136'},  // Chakma, past the first plane
        {U'+', Kind::plus}, {U'\uFF0B', Kind::plus},
        {U' ', Kind::punctuation}, {U'-', Kind::punctuation}, {U'.', Kind::punctuation},
        {U'(', Kind::punctuation}, {U')', Kind::punctuation}, {U'/', Kind::punctuation},
        {U'~', Kind::punctuation}, {U'[', Kind::punctuation}, {U'\u00A0', Kind::punctuation},
        {U'\u2013', Kind::punctuation}, {U'\u30FC', Kind::punctuation}, {U'\uFF0D', Kind::punctuation},
        {U'\u3000', Kind::punctuation},
        {U'x', Kind::other}, {U'X', Kind::other}, {U'a', Kind::other}, {U'*', Kind::other},
        {U'#', Kind::other}, {U'%', Kind::other}, {U'\t', Kind::other}, {U'\u00B2', Kind::other},
        {U'\u4E09', Kind::other}, {U'\U0001F4DE', Kind::other}, {0xD800, Kind::other}, {0x110000, Kind::other},
    };
    for (const auto& c : cases) {
        const auto read = format.readCharacter(c.scalar);
        EXPECT_EQ(read.kind, c.kind) << std::hex << static_cast<unsigned>(c.scalar);
        if (c.kind == Kind::digit) {
            EXPECT_EQ(read.value, c.value) << std::hex << static_cast<unsigned>(c.scalar);
            EXPECT_EQ(read.zero, c.zero) << std::hex << static_cast<unsigned>(c.scalar);
        }
    }
    const auto regions = format.supportedRegions();
    // The count comes from the library's own data, so another release of it may need another
    // number here.
    EXPECT_EQ(regions.size(), 245u);
    EXPECT_TRUE(std::is_sorted(regions.begin(), regions.end()));
}

}  // namespace
