#include "QuorvoLogin/EnterPhoneNumberViewModel.hpp"

#include <algorithm>

#include "LoginSupport.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/PhoneAuthManager.hpp"
#include "QuorvoManagers/PhoneFormat.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "platform/core/DeviceProfile.hpp"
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

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpacing(char c) { return c == ' ' || c == '-' || c == '.' || c == '(' || c == ')'; }

// The library's parse errors (PhoneFormat's codes) as the page says them.
std::string parseFailure(const platform::Error& error) {
    switch (error.code()) {
        case invalidCountryCode: return ui::localized("error.phone_number_unknown_country");
        case 2:
        case 3:
        case 4: return ui::localized("error.phone_number_incomplete");
        case 5: return ui::localized("error.phone_number_too_long");
        default: return error.localizedDescription();
    }
}

}  // namespace

std::expected<std::string, std::string> EnterPhoneNumberViewModel::composedNumber(const std::string& typed,
                                                                                 const Country& country) {
    const auto& format = *managers::PhoneFormat::shared();
    const auto first = typed.find_first_not_of(' ');
    const auto last = typed.find_last_not_of(' ');
    const std::string text = first == std::string::npos ? std::string() : typed.substr(first, last - first + 1);
    std::size_t digits = 0;
    bool otherCharacters = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            ++digits;
        } else if (!isSpacing(c) && !(c == '+' && i == 0)) {
            otherCharacters = true;
        }
    }
    if (otherCharacters) {
        // "650 253 0000 ext. 123": the library reads the extension; a code
        // by text message has no use for one. Letters are refused, not read
        // as the digits of a keypad.
        const auto read = format.inspect(text, country.code);
        if (read && !read->extension.empty()) return std::unexpected(ui::localized("error.phone_number_extension"));
        return std::unexpected(ui::localized("error.phone_number_characters"));
    }
    const bool withInternationalPrefix = text.starts_with("00");
    const bool international = withInternationalPrefix || text.starts_with('+');
    if (withInternationalPrefix) digits -= 2;
    if (digits == 0) return std::unexpected(ui::localized("error.phone_number_empty"));
    // Past E.164's 15 digits by more than any trunk prefix could add.
    if (digits > maximumDigits + 2) return std::unexpected(ui::localized("error.phone_number_too_long"));
    // "0044 20 ..." is "+44 20 ..." whatever the country; a national number
    // is read in the picked country, so that its trunk prefix ("020 ...",
    // "0151 ...") goes as the country's dialling rules say.
    const std::string number = withInternationalPrefix ? "+" + text.substr(2) : text;
    auto read = format.inspect(number, country.code);
    if (!read && !international && read.error().code() == invalidCountryCode) {
        // A country the library has no rules for: its dial code before the
        // national number.
        read = format.inspect(country.dialCode + " " + number, country.code);
    }
    if (!read) return std::unexpected(parseFailure(read.error()));
    if (!read->extension.empty()) return std::unexpected(ui::localized("error.phone_number_extension"));
    if (read->e164.size() > maximumDigits + 1) return std::unexpected(ui::localized("error.phone_number_too_long"));
    using Type = managers::PhoneNumberType;
    if (read->type == Type::tollFree || read->type == Type::premiumRate || read->type == Type::sharedCost) {
        return std::unexpected(ui::localized("error.phone_number_service"));
    }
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
