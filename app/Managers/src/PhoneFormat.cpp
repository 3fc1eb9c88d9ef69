/*
 * Formats, normalizes and checks phone numbers through a phone number module that may fail to
 * load. Methods ask for the module when called and differ in what they do without it: those
 * returning plain text or a character fall back to simple rules or the input, while those
 * returning std::expected pass the load error on. The E.164, national and international helpers
 * and the digit mask go through one private-style format call, and a region left out is taken from
 * the SIM carrier. The as-you-type formatter instead keeps its own handle to the module for its
 * lifetime.
 */
#include "QuorvoManagers/PhoneFormat.hpp"

#include <algorithm>
#include <cctype>

#include "platform/core/SharedInstance.hpp"
#include "platform/foundation/Concatenated.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/system/PhoneNumbers.hpp"
#include "platform/system/TelephonyNetworkInfo.hpp"

namespace quorvo::managers {
namespace {

namespace phonenumbers = platform::system::phonenumbers;

platform::SharedInstance<PhoneFormat> sharedFormat("quorvo.managers.PhoneFormat.shared");

platform::Error formatError(long code, std::string message) {
    return platform::Error(std::string(PhoneFormat::errorDomain), code,
                           {{std::string(platform::NSLocalizedDescriptionKey), platform::JSONNode(std::move(message))}});
}

// The library's module, or the error that says why it is missing.
std::expected<const phonenumbers::Module*, platform::Error> library() {
    auto loaded = phonenumbers::module();
    if (!loaded) return std::unexpected(formatError(PhoneFormat::unavailableCode, loaded.error()));
    return *loaded;
}

// Rewraps a module failure as a platform error in this class's domain, keeping its code and
// message, so callers handle one error type.
template <class T>
std::expected<T, platform::Error> answer(std::expected<T, phonenumbers::Failure> result) {
    if (!result) return std::unexpected(formatError(result.error().code, std::move(result.error().message)));
    return std::move(*result);
}

// The numbers are spelled out so that reordering the enum cannot change what the module receives.
// The final return covers a value outside the enum.
phonenumbers::Format moduleFormat(PhoneNumberFormat format) {
    switch (format) {
        case PhoneNumberFormat::e164: return 0;
        case PhoneNumberFormat::international: return 1;
        case PhoneNumberFormat::national: return 2;
    }
    return 0;
}

std::string upper(std::string text) {
    // The parameter is unsigned char because toupper is undefined for negative values, which a
    // plain char above 0x7F can have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

}  // namespace

// Without the library the typed text stays as it is.
struct AsYouTypeFormatter::Impl {
    // Set whenever formatter is, so the destructor can use it after checking formatter alone. The
    // handle belongs to this struct and goes back to the module that made it.
    const phonenumbers::Module* module = nullptr;
    void* formatter = nullptr;
    ~Impl() {
        if (formatter) module->freeTypingFormatter(formatter);
    }
};

AsYouTypeFormatter::AsYouTypeFormatter(const std::string& region)
    : region_(region), impl_(std::make_unique<Impl>()) {
    if (auto module = library()) {
        impl_->module = *module;
        impl_->formatter = (*module)->makeTypingFormatter(upper(region));
    }
}

// Defined here, where Impl is complete; unique_ptr cannot delete an incomplete type.
AsYouTypeFormatter::~AsYouTypeFormatter() = default;

namespace {

// Without the library: the decimal digits of the scripts phones' keypads
// type most (Arabic-Indic, Persian, N'Ko, Devanagari, Bengali, full-width)
// as their ASCII digit.
char32_t asciiDigit(char32_t scalar) {
    // Each script's ten digits are consecutive code points, so the distance from its zero is the
    // value: U+0663 is U+0660 + 3 and gives '3'. Anything else comes back unchanged.
    for (char32_t zero : {U'\u0660', U'\u06F0', U'\u07C0', U'\u0966', U'\u09E6', U'\uFF10'}) {
        if (scalar >= zero && scalar <= zero + 9) return U'0' + (scalar - zero);
    }
    return scalar;
}

}  // namespace

// Digits of other scripts typed as their ASCII digit: the library's
// as-you-type formatter aborts on "+" followed by a multi-byte digit (such as
// the full-width "\uFF10"), and it formats their ASCII forms the same way.
std::string AsYouTypeFormatter::inputStringAndRememberPosition(std::string_view text) {
    if (!impl_->formatter) return std::string(text);
    std::u32string digits;
    for (char32_t scalar : platform::unicodeScalars(text)) {
        const auto read = impl_->module->readCharacter(scalar);
        // Built from the value the module read, not from the character. The test for a negative
        // value keeps a digit without a known value as typed, instead of producing a character
        // below '0'.
        digits.push_back(read.kind == TypedCharacter::Kind::digit && read.value >= 0 ? U'0' + read.value : scalar);
    }
    return impl_->module->typeDigits(impl_->formatter, digits);
}

std::shared_ptr<PhoneFormat> PhoneFormat::shared() {
    return sharedFormat.get([] { return std::make_shared<PhoneFormat>(); });
}

PhoneFormat::PhoneFormat() = default;

std::string PhoneFormat::region(const std::optional<std::string>& region) const {
    return region ? *region : defaultRegionCode();
}

// Returned without a plus sign. A missing module and a region the module has no code for both end
// as "1".
std::string PhoneFormat::countryCallingCode(const std::optional<std::string>& region) const {
    auto module = library();
    const int code = module ? (*module)->countryCodeForRegion(upper(this->region(region))) : 0;
    return code > 0 ? std::to_string(code) : "1";
}

// Builds an input mask from a sample number by dropping the calling code of the default region,
// formatting the rest and replacing its digits with zeros. National format is tried first, then
// international, then the bare rest.
std::string PhoneFormat::digitMask(const std::optional<std::string>& number) const {
    if (!number) return std::string(defaultDigitMask);
    const std::string prefix = platform::concatenated("+", countryCallingCode());
    // The number is expected to begin with the prefix; a shorter one leaves
    // nothing to format.
    const std::string rest = number->size() > prefix.size() ? number->substr(prefix.size()) : std::string();
    const auto home = defaultRegionCode();
    auto formatted = format(rest, home, PhoneNumberFormat::national);
    if (!formatted) formatted = format(rest, home, PhoneNumberFormat::international);
    const std::string text = formatted ? *formatted : rest;
    std::string mask;
    // Brackets are dropped and other separators kept: "(202) 555-0123" becomes "000 000-0000".
    for (char c : text) {
        if (c == '(' || c == ')') continue;
        mask.push_back(c >= '0' && c <= '9' ? '0' : c);
    }
    return mask;
}

// Always yields some text. If the first try fails, the second uses the SIM's region and the
// international format, so the result is not certain to be E.164; if that fails too, the input
// comes back unchanged.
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

// Unlike the text helpers above, this one has no fallback: a missing module or a failed call
// reaches the caller as an error.
std::expected<std::string, platform::Error> PhoneFormat::formatForMobileDialing(
    const std::string& number, const std::optional<std::string>& region) const {
    auto module = library();
    if (!module) return std::unexpected(module.error());
    const auto from = this->region(region);
    return answer((*module)->formatForMobileDialing(number, from, upper(from)));
}

// The module edits the string in place, hence the copy. Without the module "+1 (202)" gives
// "1202": the plus, spaces and brackets are all dropped.
std::string PhoneFormat::normalizeDigitsOnly(std::string_view number) const {
    std::string digits(number);
    if (auto module = library()) {
        (*module)->normalizeDigitsOnly(digits);
        return digits;
    }
    // Without the library: the decimal digits it would keep, as ASCII.
    digits.clear();
    for (char32_t scalar : platform::unicodeScalars(number)) {
        const char32_t digit = asciiDigit(scalar);
        if (digit >= U'0' && digit <= U'9') digits.push_back(static_cast<char>(digit));
    }
    return digits;
}

TypedCharacter PhoneFormat::readCharacter(char32_t scalar) const {
    if (auto module = library()) return (*module)->readCharacter(scalar);
    // Without the library: ASCII and the common keypads' digits, a leading
    // plus, and the spacing most numbers are written with.
    if (const char32_t digit = asciiDigit(scalar); digit >= U'0' && digit <= U'9') {
        const int value = static_cast<int>(digit - U'0');
        // The last field is the zero of the digit's own script: for U+0663 the value is 3 and the
        // zero is U+0660, so the script is not lost.
        return {TypedCharacter::Kind::digit, value, scalar - static_cast<char32_t>(value)};
    }
    if (scalar == U'+') return {TypedCharacter::Kind::plus, -1, 0};
    for (char32_t mark : {U' ', U'-', U'.', U'(', U')', U'/'}) {
        if (scalar == mark) return {TypedCharacter::Kind::punctuation, -1, 0};
    }
    return {};
}

// An empty list can mean that the module is not available.
std::vector<std::string> PhoneFormat::supportedRegions() const {
    auto module = library();
    return module ? (*module)->supportedRegions() : std::vector<std::string>{};
}

// The region is required here and in inspect; neither falls back to the SIM's region. Lower case
// is accepted, as "us" is passed on as "US".
std::expected<bool, platform::Error> PhoneFormat::isPremiumRate(const std::string& number,
                                                               const std::string& region) const {
    auto module = library();
    if (!module) return std::unexpected(module.error());
    return answer((*module)->isPremiumRate(number, upper(region)));
}

std::expected<PhoneNumberInspection, platform::Error> PhoneFormat::inspect(const std::string& number,
                                                                         const std::string& region) const {
    auto module = library();
    if (!module) return std::unexpected(module.error());
    return answer((*module)->inspect(number, upper(region)));
}

std::expected<bool, platform::Error> PhoneFormat::isValid(const std::string& number,
                                                          const std::optional<std::string>& region) const {
    auto module = library();
    if (!module) return std::unexpected(module.error());
    // The region in upper case, as `format` gives it.
    return answer((*module)->isValid(number, upper(this->region(region))));
}

// The shared path to the module for the formatting helpers. It takes a settled region, so callers
// resolve a missing one first, and it reports failure instead of choosing a substitute text.
std::expected<std::string, platform::Error> PhoneFormat::format(const std::string& number, const std::string& region,
                                                                PhoneNumberFormat format) const {
    auto module = library();
    if (!module) return std::unexpected(module.error());
    return answer((*module)->format(number, upper(region), moduleFormat(format)));
}

// Reads the carrier on each call, so a changed SIM is noticed. No carrier, no country code or an
// empty one gives "US", and so does "ZZ", the code for an unknown region; "gb" gives "GB".
std::string PhoneFormat::defaultRegionCode() {
    const auto carrier = platform::system::TelephonyNetworkInfo().subscriberCellularProvider();
    const auto code = carrier ? carrier->isoCountryCode() : std::nullopt;
    if (!code || code->empty()) return "US";
    const auto region = upper(*code);
    return region == "ZZ" ? "US" : region;
}

}  // namespace quorvo::managers
