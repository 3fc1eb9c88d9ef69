#pragma once
// The application's phone-number formatter over libphonenumber: parsing with
// a default region, the E.164, international and national formats (with the
// fallbacks the screens rely on), formatting for mobile dialling, validity,
// digit normalisation, the calling code of a region and the device's default
// region (the SIM carrier's, "US" without one). One shared instance; the
// library stays behind this header, in a module loaded on the first call
// (when it cannot be loaded, the calls that answer an error answer
// `unavailableCode`, and the others their fallback: the number unchanged,
// calling code "1"). Thread-safe (the library's utility is).
//
//   auto national = PhoneFormat::shared()->format("+15555550100", "US", PhoneNumberFormat::national);
//   auto digits = PhoneFormat::shared()->normalizeDigitsOnly("+1 (555) 555-0100");   // "15555550100"
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.hpp"
#include "platform/system/PhoneNumbers.hpp"

namespace quorvo::managers {

enum class PhoneNumberFormat { e164, international, national };
/// What the library reads in a number (E.164 form, extension, validity, kind).
using PhoneNumberInspection = platform::system::phonenumbers::Inspection;
using PhoneNumberType = platform::system::phonenumbers::NumberType;
/// How the library reads one typed character (digit of any script, plus,
/// punctuation or other).
using TypedCharacter = platform::system::phonenumbers::TypedCharacter;

/// The library's as-you-type formatter for one region.
class AsYouTypeFormatter {
public:
    explicit AsYouTypeFormatter(const std::string& region);
    ~AsYouTypeFormatter();
    AsYouTypeFormatter(const AsYouTypeFormatter&) = delete;
    AsYouTypeFormatter& operator=(const AsYouTypeFormatter&) = delete;

    const std::string& region() const { return region_; }
    /// Starts afresh and feeds every character of the text (remembering the
    /// position); the formatted text.
    std::string inputStringAndRememberPosition(std::string_view text);

private:
    struct Impl;
    std::string region_;
    std::unique_ptr<Impl> impl_;
};

class PhoneFormat {
public:
    /// The domain of parse and format errors; the code is the library's
    /// error type (1 invalid country code, 2 not a number, 3 too short after
    /// the international prefix, 4 too short, 5 too long; 100: the library
    /// gave no text; 101: the library could not be loaded).
    static constexpr std::string_view errorDomain = "PhoneFormat";
    static constexpr long unavailableCode = 101;
    static constexpr std::string_view defaultDigitMask = "000-000-0000";

    static std::shared_ptr<PhoneFormat> shared();
    PhoneFormat();

    /// The calling code of the region (the default region for none) as
    /// digits without a plus; "1" when the library knows none.
    std::string countryCallingCode(const std::optional<std::string>& region = std::nullopt) const;
    /// The number as a mask of its national form with every digit replaced
    /// by "0" (parentheses removed); "000-000-0000" without a number.
    std::string digitMask(const std::optional<std::string>& number = std::nullopt) const;
    /// E.164 for the region, else international for the default region, else
    /// the number unchanged.
    std::string formatE164(const std::string& number, const std::optional<std::string>& region = std::nullopt) const;
    /// National for the region, else international for the default region,
    /// else the number unchanged.
    std::string formatNational(const std::string& number, const std::optional<std::string>& region = std::nullopt) const;
    /// International for the region, else the number unchanged.
    std::string formatInternational(const std::string& number,
                                    const std::optional<std::string>& region = std::nullopt) const;
    std::expected<std::string, platform::Error> formatForMobileDialing(
        const std::string& number, const std::optional<std::string>& region = std::nullopt) const;
    /// The digits alone (every other character dropped; full-width and other
    /// decimal digits become ASCII).
    std::string normalizeDigitsOnly(std::string_view number) const;
    /// How the library reads one typed character; without the library, ASCII
    /// digits and those of the common keypads, "+", and " -.()/".
    TypedCharacter readCharacter(char32_t scalar) const;
    /// The regions the library has rules for; none without the library.
    std::vector<std::string> supportedRegions() const;
    std::expected<bool, platform::Error> isValid(const std::string& number,
                                                 const std::optional<std::string>& region = std::nullopt) const;
    /// Parses the number with `region` as its default region and tells
    /// whether the library classifies it as premium rate (an unknown type is
    /// not); the parse error otherwise.
    std::expected<bool, platform::Error> isPremiumRate(const std::string& number, const std::string& region) const;
    /// Parses the number with `region` as its default region and tells what
    /// the library read in it; the parse error otherwise.
    std::expected<PhoneNumberInspection, platform::Error> inspect(const std::string& number,
                                                                  const std::string& region) const;
    /// Parses the number with `region` as its default region and formats it.
    std::expected<std::string, platform::Error> format(const std::string& number, const std::string& region,
                                                       PhoneNumberFormat format) const;

    /// The SIM carrier's region in upper case; "US" without a carrier or for
    /// the library's unknown region "ZZ".
    static std::string defaultRegionCode();

private:
    std::string region(const std::optional<std::string>& region) const;
};

}  // namespace quorvo::managers
