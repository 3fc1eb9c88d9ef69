// The phone-number module: libphonenumber behind the standard types of
// platform/system/PhoneNumbers.hpp. Loaded on the first number read.
#include <phonenumbers/asyoutypeformatter.h>
#include <phonenumbers/logger.h>
#include <phonenumbers/phonenumberutil.h>

#include <cctype>
#include <memory>
#include <set>
#include <vector>

#include "platform/system/PhoneNumbers.hpp"

namespace platform::system::phonenumbers {
namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

// Lies outside the library's parse codes (1 to 5), so a caller can tell a number that parsed but
// gave no text from one that did not parse.
constexpr long kNoTextCode = 100;

// The library's diagnostics would go to standard output; the app's console
// has no use for them.
const PhoneNumberUtil& util() {
    // The initialiser of a local static runs once, even with several threads calling, so the
    // logger is in place before any caller gets the instance. Go through util() rather than
    // GetInstance() to keep that order.
    static PhoneNumberUtil* instance = [] {
        auto* made = PhoneNumberUtil::GetInstance();
        made->SetLogger(new i18n::phonenumbers::NullLogger());
        return made;
    }();
    return *instance;
}

// There is no default label, so a compiler can warn when the library gains an error; a value
// without a case of its own still gets the general text at the end.
const char* parseErrorText(PhoneNumberUtil::ErrorType error) {
    switch (error) {
        case PhoneNumberUtil::INVALID_COUNTRY_CODE_ERROR: return "Invalid country calling code";
        case PhoneNumberUtil::NOT_A_NUMBER: return "The string supplied did not seem to be a phone number";
        case PhoneNumberUtil::TOO_SHORT_AFTER_IDD: return "Phone number too short after IDD";
        case PhoneNumberUtil::TOO_SHORT_NSN: return "The string supplied is too short to be a phone number";
        case PhoneNumberUtil::TOO_LONG_NSN: return "The string supplied is too long to be a phone number";
        case PhoneNumberUtil::NO_PARSING_ERROR: break;
    }
    return "The phone number could not be parsed";
}

// The region only matters for a number without its own country code: "+1 650 253 0000" reads the
// same under any region. The library's error value goes into Failure::code unchanged.
std::expected<PhoneNumber, Failure> parse(const std::string& number, const std::string& region) {
    PhoneNumber parsed;
    const auto error = util().Parse(number, region, &parsed);
    if (error != PhoneNumberUtil::NO_PARSING_ERROR) return std::unexpected(Failure{error, parseErrorText(error)});
    return parsed;
}

// Format is a plain int, so any value can arrive: 1 and 2 are matched, and 0 as well as anything
// out of range, such as 7, gives E.164.
PhoneNumberUtil::PhoneNumberFormat libraryFormat(Format format) {
    switch (format) {
        case 1: return PhoneNumberUtil::INTERNATIONAL;
        case 2: return PhoneNumberUtil::NATIONAL;
        default: return PhoneNumberUtil::E164;
    }
}

std::expected<std::string, Failure> format(const std::string& number, const std::string& region, Format format) {
    auto parsed = parse(number, region);
    if (!parsed) return std::unexpected(parsed.error());
    std::string text;
    util().Format(*parsed, libraryFormat(format), &text);
    if (text.empty()) return std::unexpected(Failure{kNoTextCode, "The number has no text in this format"});
    return text;
}

std::expected<std::string, Failure> formatForMobileDialing(const std::string& number, const std::string& region,
                                                           const std::string& callingFrom) {
    auto parsed = parse(number, region);
    if (!parsed) return std::unexpected(parsed.error());
    std::string text;
    // The true keeps the formatting symbols in the text. The library reports a number that cannot
    // be dialled from callingFrom by leaving the text empty, which the next line turns into a
    // failure.
    util().FormatNumberForMobileDialing(*parsed, callingFrom, true, &text);
    if (text.empty()) return std::unexpected(Failure{kNoTextCode, "The number cannot be dialled from the region"});
    return text;
}

std::expected<bool, Failure> isValid(const std::string& number, const std::string& region) {
    auto parsed = parse(number, region);
    if (!parsed) return std::unexpected(parsed.error());
    return util().IsValidNumber(*parsed);
}

std::expected<bool, Failure> isPremiumRate(const std::string& number, const std::string& region) {
    auto parsed = parse(number, region);
    if (!parsed) return std::unexpected(parsed.error());
    // A number that parses but fits no known kind answers false here; a Failure means only that
    // parsing failed.
    return util().GetNumberType(*parsed) == PhoneNumberUtil::PREMIUM_RATE;
}

// Maps by name instead of casting, so the result does not depend on the two enumerations keeping
// the same numeric order.
NumberType numberType(PhoneNumberUtil::PhoneNumberType type) {
    switch (type) {
        case PhoneNumberUtil::FIXED_LINE: return NumberType::fixedLine;
        case PhoneNumberUtil::MOBILE: return NumberType::mobile;
        case PhoneNumberUtil::FIXED_LINE_OR_MOBILE: return NumberType::fixedLineOrMobile;
        case PhoneNumberUtil::TOLL_FREE: return NumberType::tollFree;
        case PhoneNumberUtil::PREMIUM_RATE: return NumberType::premiumRate;
        case PhoneNumberUtil::SHARED_COST: return NumberType::sharedCost;
        case PhoneNumberUtil::VOIP: return NumberType::voip;
        case PhoneNumberUtil::PERSONAL_NUMBER: return NumberType::personalNumber;
        case PhoneNumberUtil::PAGER: return NumberType::pager;
        case PhoneNumberUtil::UAN: return NumberType::uan;
        case PhoneNumberUtil::VOICEMAIL: return NumberType::voicemail;
        case PhoneNumberUtil::UNKNOWN: break;
    }
    return NumberType::unknown;
}

std::expected<Inspection, Failure> inspect(const std::string& number, const std::string& region) {
    // Kept with its raw input, the number also tells where its country code
    // came from.
    PhoneNumber parsed;
    // Plain Parse does not record the source of the country code, so parse() cannot serve here. A
    // number written with a plus sign has a different source from one written with the
    // international prefix, and leaves afterInternationalPrefix false.
    const auto error = util().ParseAndKeepRawInput(number, region, &parsed);
    if (error != PhoneNumberUtil::NO_PARSING_ERROR) return std::unexpected(Failure{error, parseErrorText(error)});
    Inspection inspection;
    inspection.afterInternationalPrefix = parsed.country_code_source() == PhoneNumber::FROM_NUMBER_WITH_IDD;
    // Must be copied before the next line clears it; everything after that works on the number
    // without its extension.
    inspection.extension = parsed.extension();
    parsed.clear_extension();
    util().Format(parsed, PhoneNumberUtil::E164, &inspection.e164);
    inspection.valid = util().IsValidNumber(parsed);
    inspection.type = numberType(util().GetNumberType(parsed));
    return inspection;
}

// Encodes one scalar in one to four bytes and checks nothing: readCharacter has already turned
// away surrogates and values above 0x10FFFF. For example U+0663 takes the two-byte branch: 0x663
// >> 6 is 0x19, giving 0xD9, and the low six bits 0x23 give 0xA3.
std::string utf8(char32_t scalar) {
    std::string text;
    if (scalar < 0x80) {
        text.push_back(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
        text.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else if (scalar < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
        text.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
        text.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    }
    return text;
}

// Asked of the library itself, so that the page reads what it reads: a digit
// is what its digit normalisation turns into one ASCII digit; a plus sign is
// what lets "16502530000" be read without a default region; punctuation is
// what it skips after the first digit of "6502530000" (a letter there is not
// part of a number: the library takes letters only after three digits).
TypedCharacter readCharacter(char32_t scalar) {
    // These have no valid UTF-8 form or, for zero, no meaning as typed text. The empty result is
    // kind other, with value -1 and zero 0.
    if (scalar == 0 || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return {};
    if (scalar >= U'0' && scalar <= U'9') return {TypedCharacter::Kind::digit, int(scalar - U'0'), U'0'};
    const std::string text = utf8(scalar);
    std::string digits = text;
    util().NormalizeDigitsOnly(&digits);
    // Normalisation drops whatever is not a digit, so a single remaining byte means the scalar was
    // one. Digits of a script stand in runs of ten, so subtracting the value finds the run's
    // start: U+0663 becomes "3", value 3, and zero is U+0660.
    if (digits.size() == 1) {
        const int value = digits[0] - '0';
        return {TypedCharacter::Kind::digit, value, scalar - static_cast<char32_t>(value)};
    }
    // The star is the library's only other sign between digits; it lists
    // "x" and "X" among its punctuation for extensions, and they are letters.
    if (scalar == U'*' || (scalar < 0x80 && std::isalpha(static_cast<int>(scalar)))) return {};
    PhoneNumber read;
    // "ZZ" names no real region, so without a plus sign the country code cannot be found and the
    // parse fails. Comparing both parts rules out a parse that succeeds with other digits:
    // "+16502530000" must give 1 and 6502530000.
    if (util().Parse(text + "16502530000", "ZZ", &read) == PhoneNumberUtil::NO_PARSING_ERROR &&
        read.country_code() == 1 && read.national_number() == 6502530000ULL) {
        return {TypedCharacter::Kind::plus, -1, 0};
    }
    // With a dash the probe is "6-502530000", which reads as 6502530000. A character that cuts the
    // number short makes the parse fail or gives a different national number, and falls through to
    // other.
    if (util().Parse("6" + text + "502530000", "US", &read) == PhoneNumberUtil::NO_PARSING_ERROR &&
        read.national_number() == 6502530000ULL) {
        return {TypedCharacter::Kind::punctuation, -1, 0};
    }
    return {};
}

std::vector<std::string> supportedRegions() {
    std::set<std::string> regions;
    util().GetSupportedRegions(&regions);
    // The set has already sorted the codes and removed duplicates, which gives the order that
    // Module::supportedRegions promises.
    return {regions.begin(), regions.end()};
}

int countryCodeForRegion(const std::string& region) { return util().GetCountryCodeForRegion(region); }

void normalizeDigitsOnly(std::string& number) { util().NormalizeDigitsOnly(&number); }

// The caller owns the returned formatter and must hand it back to freeTypingFormatter, so that it
// is created and deleted inside this module.
void* makeTypingFormatter(const std::string& region) { return util().GetAsYouTypeFormatter(region); }

// Formats the whole text from scratch: Clear drops what an earlier call typed, and each input
// replaces result with the formatted text so far, so the last one stands. Empty text gives an
// empty string. The formatter must come from makeTypingFormatter, and as it changes with each
// character, two threads must not share it at once.
std::string typeDigits(void* formatter, const std::u32string& text) {
    auto* typing = static_cast<i18n::phonenumbers::AsYouTypeFormatter*>(formatter);
    typing->Clear();
    std::string result;
    for (char32_t scalar : text) {
        typing->InputDigitAndRememberPosition(static_cast<i18n::phonenumbers::char32>(scalar), &result);
    }
    return result;
}

// The cast has to name the formatter's real type, since a void pointer cannot be deleted properly.
// Null is allowed and does nothing.
void freeTypingFormatter(void* formatter) { delete static_cast<i18n::phonenumbers::AsYouTypeFormatter*>(formatter); }

}  // namespace
}  // namespace platform::system::phonenumbers

// C linkage keeps the symbol's name unmangled, so it must stay equal to the entryPoint string in
// the header; the visibility attribute exports it even when the module is built with hidden
// symbols.
extern "C" __attribute__((visibility("default"))) const platform::system::phonenumbers::Module*
quorvo_phone_numbers_module() {
    using namespace platform::system::phonenumbers;
    // Filled by position, so the order must follow the fields of Module. isValid and isPremiumRate
    // have the same signature, and swapping them would compile without complaint. Being static,
    // the table outlives the call.
    static const Module module{interfaceVersion, &format,        &formatForMobileDialing, &isValid,
                               &isPremiumRate,   &countryCodeForRegion, &normalizeDigitsOnly, &makeTypingFormatter,
                               &typeDigits,      &freeTypingFormatter,  &inspect,
                               &readCharacter,   &supportedRegions};
    return &module;
}
