#include "QuorvoLogin/EnterPhoneNumberViewModel.hpp"

#include <algorithm>
#include <set>

#include "LoginSupport.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/PhoneAuthManager.hpp"
#include "QuorvoManagers/PhoneFormat.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace quorvo::login {
namespace {

bool launchedForUITesting() { return platform::hasLaunchArgument("--uitesting"); }

// E.164 allows 15 digits, the country code included.
constexpr std::size_t maximumDigits = 15;
// The phone-number library's parse error for an unknown country code.
constexpr long invalidCountryCode = 1;

std::string upper(std::string text) {
    for (auto& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

EnterPhoneNumberViewModel::EnterPhoneNumberViewModel() : countries(managers::CountryCatalogue::countriesOrEmpty()) {}

void EnterPhoneNumberViewModel::detectUserCountry() {
    const std::string wanted = launchedForUITesting() ? "US" : upper(ui::currentRegionCode());
    auto found = std::find_if(countries.begin(), countries.end(), [&](const Country& c) { return c.code == wanted; });
    userCountry = found == countries.end() ? std::nullopt : std::optional<Country>(*found);
    if (userCountry && onGotUserCountry) onGotUserCountry(*userCountry);
}

std::string EnterPhoneNumberViewModel::formattedNumber(const std::string& number) {
    return detail::numberIn(number, managers::PhoneNumberFormat::e164);
}

namespace {

using CharacterKind = managers::TypedCharacter::Kind;

// Past E.164's 15 digits by more than any international prefix (Australia's
// longest has 8 digits) or trunk and carrier prefix could add: too long
// whatever the library would read in it.
constexpr std::size_t maximumTypedDigits = 30;

// The typed text, character by character, as the phone-number library reads
// it: its digits (of any script), a plus sign before them, the punctuation
// it skips, and anything else.
struct TypedText {
    std::size_t digits = 0;
    bool plus = false;
    bool otherCharacters = false;
    bool mixedScripts = false;
};

TypedText readTyped(const std::string& text, const managers::PhoneFormat& format) {
    TypedText typed;
    char32_t firstZero = 0;
    for (char32_t scalar : platform::unicodeScalars(text)) {
        const auto read = format.readCharacter(scalar);
        switch (read.kind) {
            case CharacterKind::digit:
                if (typed.digits == 0) firstZero = read.zero;
                if (read.zero != firstZero) typed.mixedScripts = true;
                ++typed.digits;
                break;
            case CharacterKind::plus:
                // One plus, before the digits.
                if (typed.plus || typed.digits > 0) typed.otherCharacters = true;
                typed.plus = true;
                break;
            case CharacterKind::punctuation: break;
            case CharacterKind::other: typed.otherCharacters = true; break;
        }
    }
    return typed;
}

// The library's parse errors (PhoneFormat's codes) as the page says them.
std::string parseFailure(const platform::Error& error) {
    switch (error.code()) {
        case invalidCountryCode: return ui::localized("error.phone_number_unknown_country");
        case 3: return ui::localized("error.phone_number_after_prefix");
        case 2:
        case 4: return ui::localized("error.phone_number_incomplete");
        case 5: return ui::localized("error.phone_number_too_long");
        default: return error.localizedDescription();
    }
}

// Whether the text, which the picked region reads as no valid number, is a
// valid number dialled with another region's international prefix ("011 44
// ..." with the United Kingdom picked, "00 44 ..." with the United States):
// the picked region's rules would send it elsewhere.
bool dialledWithAnotherRegionsPrefix(const std::string& text, const std::string& region,
                                     const managers::PhoneFormat& format) {
    for (const auto& other : format.supportedRegions()) {
        if (other == region) continue;
        const auto read = format.inspect(text, other);
        if (read && read->valid && read->afterInternationalPrefix) return true;
    }
    return false;
}

// The valid numbers the text reads as after each of the picked region's
// own international prefixes it starts with. The library reads the longest
// prefix it can ("008" in Hong Kong, where "00" is one too), which may
// leave no number ("00 852 2123 4567" as "008" and "52 2123 4567") or
// another one. A prefix is the region's when a number written after it
// reads as that number.
std::set<std::string> readingsAfterOwnPrefixes(const std::string& typed, const std::string& region,
                                               const managers::PhoneFormat& format) {
    constexpr std::size_t longestPrefix = 8;  // Australia's "14xx0011"
    const std::string probe = "442079460018";
    const std::string digits = format.normalizeDigitsOnly(typed);
    std::set<std::string> readings;
    for (std::size_t k = 1; k < digits.size() && k <= longestPrefix; ++k) {
        // No country code starts with 0: such digits follow no prefix.
        if (digits[k] == '0') continue;
        const std::string_view prefix(digits.data(), k);
        const auto written = format.inspect(std::string(prefix).append(probe), region);
        if (!written || !written->afterInternationalPrefix || written->e164 != "+" + probe) continue;
        const auto read = format.inspect(std::string("+").append(digits, k), region);
        if (read && read->valid) readings.insert(read->e164);
    }
    return readings;
}

}  // namespace

// The typed characters go to the library as they stand, read in the picked
// country: its own international prefixes (00, 000, 0011, 009, 810, ...)
// give the country code written after them, a national number loses its
// trunk prefix, a "+" number keeps its own code, and digits of any script
// and the library's punctuation read as it reads them.
std::expected<std::string, std::string> EnterPhoneNumberViewModel::composedNumber(const std::string& typed,
                                                                                 const Country& country) {
    const auto& format = *managers::PhoneFormat::shared();
    const auto text = readTyped(typed, format);
    if (text.otherCharacters) {
        // "650 253 0000 ext. 123": the library reads the extension; a code
        // by text message has no use for one. Letters are refused, not read
        // as the digits of a keypad.
        const auto read = format.inspect(typed, country.code);
        if (read && !read->extension.empty()) return std::unexpected(ui::localized("error.phone_number_extension"));
        return std::unexpected(ui::localized("error.phone_number_characters"));
    }
    // Digits of two scripts in one number are not what a keypad types (a
    // pasted or altered number): which of them the user meant is unknown.
    if (text.mixedScripts) return std::unexpected(ui::localized("error.phone_number_mixed_scripts"));
    if (text.digits == 0) {
        return std::unexpected(ui::localized(text.plus ? "error.phone_number_after_prefix" : "error.phone_number_empty"));
    }
    if (text.digits > maximumTypedDigits) return std::unexpected(ui::localized("error.phone_number_too_long"));
    auto read = format.inspect(typed, country.code);
    if (!read && !text.plus && read.error().code() == invalidCountryCode) {
        // A country the library has no rules for: its dial code before the
        // national number.
        read = format.inspect(country.dialCode + " " + typed, country.code);
    }
    const bool valid = read && read->valid;
    if (!text.plus && (!valid || read->afterInternationalPrefix)) {
        // After the region's own prefixes: one number, or the user is asked
        // which one they meant.
        auto readings = readingsAfterOwnPrefixes(typed, country.code, format);
        if (valid) readings.insert(read->e164);
        if (readings.size() > 1) return std::unexpected(ui::localized("error.phone_number_ambiguous_prefix"));
        if (readings.size() == 1 && !valid) read = format.inspect(*readings.begin(), country.code);
    }
    if ((!read || !read->valid) && !text.plus && dialledWithAnotherRegionsPrefix(typed, country.code, format)) {
        return std::unexpected(ui::localized("error.phone_number_other_prefix"));
    }
    if (!read) return std::unexpected(parseFailure(read.error()));
    if (!read->extension.empty()) return std::unexpected(ui::localized("error.phone_number_extension"));
    if (read->e164.size() > maximumDigits + 1) return std::unexpected(ui::localized("error.phone_number_too_long"));
    using Type = managers::PhoneNumberType;
    if (read->type == Type::tollFree || read->type == Type::premiumRate || read->type == Type::sharedCost) {
        return std::unexpected(ui::localized("error.phone_number_service"));
    }
    // Whether a number the library reads as no valid one exists (a number
    // newer than its rules, a provider's test number) is the identity
    // provider's to say.
    return read->e164;
}

std::expected<std::string, std::string> EnterPhoneNumberViewModel::composedForInitialCountry(const std::string& typed) {
    auto model = std::make_shared<EnterPhoneNumberViewModel>();
    model->detectUserCountry();
    if (!model->userCountry) return std::unexpected(std::string(countryNotSelectedMessage));
    return composedNumber(typed, *model->userCountry);
}

void EnterPhoneNumberViewModel::sendCode(const std::string& text, bool smsOptIn) {
    if (!userCountry) {
        if (onError) onError(std::string(countryNotSelectedMessage));
        return;
    }
    const auto composed = composedNumber(text, *userCountry);
    if (!composed) {
        if (onError) onError(composed.error());
        if (onEnableButton) onEnableButton();
        return;
    }
    const std::string number = *composed;
    const std::string formatted = formattedNumber(number);
    std::weak_ptr<EnterPhoneNumberViewModel> weak = weak_from_this();
    managers::PhoneAuthManager::shared()->sendCode(
        number, [weak, formatted, smsOptIn](bool, managers::PhoneAuthManager::ErrorPointer error) {
            auto self = weak.lock();
            if (!self) return;
            if (error) {
                if (self->onError) self->onError(error->localizedDescription());
            } else {
                platform::UserDefaults::standard()->set(platform::PropertyList(smsOptIn),
                                                        managers::SettingsManager::keySMSOptIn);
                managers::AnalyticsManager::shared()->updateUserAttributes();
                if (self->onContinue) self->onContinue(formatted);
            }
            if (self->onEnableButton) self->onEnableButton();
        });
}

}  // namespace quorvo::login
