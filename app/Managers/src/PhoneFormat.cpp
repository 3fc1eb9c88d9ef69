#include "QuorvoManagers/PhoneFormat.hpp"

#include <phonenumbers/asyoutypeformatter.h>
#include <phonenumbers/logger.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <cctype>

#include "platform/core/SharedInstance.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/system/TelephonyNetworkInfo.hpp"

namespace quorvo::managers {
namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

platform::SharedInstance<PhoneFormat> sharedFormat("quorvo.managers.PhoneFormat.shared");

constexpr long kNoTextCode = 100;

// The library's diagnostics would go to standard output; the app's console
// has no use for them.
const PhoneNumberUtil& util() {
    static PhoneNumberUtil* instance = [] {
        auto* made = PhoneNumberUtil::GetInstance();
        made->SetLogger(new i18n::phonenumbers::NullLogger());
        return made;
    }();
    return *instance;
}

platform::Error formatError(long code, std::string message) {
    return platform::Error(std::string(PhoneFormat::errorDomain), code,
                           {{std::string(platform::NSLocalizedDescriptionKey), platform::JSONNode(std::move(message))}});
}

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

std::expected<PhoneNumber, platform::Error> parse(const std::string& number, const std::string& region) {
    PhoneNumber parsed;
    const auto error = util().Parse(number, region, &parsed);
    if (error != PhoneNumberUtil::NO_PARSING_ERROR) return std::unexpected(formatError(error, parseErrorText(error)));
    return parsed;
}

PhoneNumberUtil::PhoneNumberFormat libraryFormat(PhoneNumberFormat format) {
    switch (format) {
        case PhoneNumberFormat::e164: return PhoneNumberUtil::E164;
        case PhoneNumberFormat::international: return PhoneNumberUtil::INTERNATIONAL;
        case PhoneNumberFormat::national: return PhoneNumberUtil::NATIONAL;
    }
    return PhoneNumberUtil::E164;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

}  // namespace

struct AsYouTypeFormatter::Impl {
    std::unique_ptr<i18n::phonenumbers::AsYouTypeFormatter> formatter;
};

AsYouTypeFormatter::AsYouTypeFormatter(const std::string& region)
    : region_(region), impl_(std::make_unique<Impl>()) {
    impl_->formatter.reset(util().GetAsYouTypeFormatter(upper(region)));
}

AsYouTypeFormatter::~AsYouTypeFormatter() = default;

namespace {

// Digits of other scripts typed as their ASCII digit: the library's
// as-you-type formatter aborts on "+" followed by a multi-byte digit (such as
// the full-width "\uFF10"), and it formats their ASCII forms the same way.
char32_t asciiDigit(char32_t scalar) {
    for (char32_t zero : {U'\u0660', U'\u06F0', U'\u07C0', U'\u0966', U'\u09E6', U'\uFF10'}) {
        if (scalar >= zero && scalar <= zero + 9) return U'0' + (scalar - zero);
    }
    return scalar;
}

}  // namespace

std::string AsYouTypeFormatter::inputStringAndRememberPosition(std::string_view text) {
    impl_->formatter->Clear();
    std::string result;
    for (char32_t scalar : platform::unicodeScalars(text)) {
        impl_->formatter->InputDigitAndRememberPosition(static_cast<i18n::phonenumbers::char32>(asciiDigit(scalar)),
                                                        &result);
    }
    return result;
}

std::shared_ptr<PhoneFormat> PhoneFormat::shared() {
    return sharedFormat.get([] { return std::make_shared<PhoneFormat>(); });
}

PhoneFormat::PhoneFormat() { (void)util(); }

std::string PhoneFormat::region(const std::optional<std::string>& region) const {
    return region ? *region : defaultRegionCode();
}

std::string PhoneFormat::countryCallingCode(const std::optional<std::string>& region) const {
    const int code = util().GetCountryCodeForRegion(upper(this->region(region)));
    return code > 0 ? std::to_string(code) : "1";
}

std::string PhoneFormat::digitMask(const std::optional<std::string>& number) const {
    if (!number) return std::string(defaultDigitMask);
    const std::string prefix = "+" + countryCallingCode();
    // The number is expected to begin with the prefix; a shorter one leaves
    // nothing to format.
    const std::string rest = number->size() > prefix.size() ? number->substr(prefix.size()) : std::string();
    const auto home = defaultRegionCode();
    auto formatted = format(rest, home, PhoneNumberFormat::national);
    if (!formatted) formatted = format(rest, home, PhoneNumberFormat::international);
    const std::string text = formatted ? *formatted : rest;
    std::string mask;
    for (char c : text) {
        if (c == '(' || c == ')') continue;
        mask.push_back(c >= '0' && c <= '9' ? '0' : c);
    }
    return mask;
}

std::string PhoneFormat::formatE164(const std::string& number, const std::optional<std::string>& region) const {
    if (auto text = format(number, this->region(region), PhoneNumberFormat::e164)) return *text;
    if (auto text = format(number, defaultRegionCode(), PhoneNumberFormat::international)) return *text;
    return number;
}

std::string PhoneFormat::formatNational(const std::string& number, const std::optional<std::string>& region) const {
    if (auto text = format(number, this->region(region), PhoneNumberFormat::national)) return *text;
    if (auto text = format(number, defaultRegionCode(), PhoneNumberFormat::international)) return *text;
    return number;
}

std::string PhoneFormat::formatInternational(const std::string& number,
                                             const std::optional<std::string>& region) const {
    if (auto text = format(number, this->region(region), PhoneNumberFormat::international)) return *text;
    return number;
}

std::expected<std::string, platform::Error> PhoneFormat::formatForMobileDialing(
    const std::string& number, const std::optional<std::string>& region) const {
    const auto from = this->region(region);
    auto parsed = parse(number, from);
    if (!parsed) return std::unexpected(parsed.error());
    std::string text;
    util().FormatNumberForMobileDialing(*parsed, upper(from), true, &text);
    if (text.empty()) return std::unexpected(formatError(kNoTextCode, "The number cannot be dialled from the region"));
    return text;
}

std::string PhoneFormat::normalizeDigitsOnly(std::string_view number) const {
    std::string digits(number);
    util().NormalizeDigitsOnly(&digits);
    return digits;
}

std::expected<bool, platform::Error> PhoneFormat::isPremiumRate(const std::string& number,
                                                               const std::string& region) const {
    auto parsed = parse(number, upper(region));
    if (!parsed) return std::unexpected(parsed.error());
    return util().GetNumberType(*parsed) == PhoneNumberUtil::PREMIUM_RATE;
}

std::expected<bool, platform::Error> PhoneFormat::isValid(const std::string& number,
                                                          const std::optional<std::string>& region) const {
    auto parsed = parse(number, this->region(region));
    if (!parsed) return std::unexpected(parsed.error());
    return util().IsValidNumber(*parsed);
}

std::expected<std::string, platform::Error> PhoneFormat::format(const std::string& number, const std::string& region,
                                                                PhoneNumberFormat format) const {
    auto parsed = parse(number, upper(region));
    if (!parsed) return std::unexpected(parsed.error());
    std::string text;
    util().Format(*parsed, libraryFormat(format), &text);
    if (text.empty()) return std::unexpected(formatError(kNoTextCode, "The number has no text in this format"));
    return text;
}

std::string PhoneFormat::defaultRegionCode() {
    const auto carrier = platform::system::TelephonyNetworkInfo().subscriberCellularProvider();
    const auto code = carrier ? carrier->isoCountryCode() : std::nullopt;
    if (!code || code->empty()) return "US";
    const auto region = upper(*code);
    return region == "ZZ" ? "US" : region;
}

}  // namespace quorvo::managers
