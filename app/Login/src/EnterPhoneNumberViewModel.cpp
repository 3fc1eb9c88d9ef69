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

std::expected<std::string, std::string> EnterPhoneNumberViewModel::composedNumber(const std::string& typed,
                                                                                 const std::string& dialCode) {
    const auto first = typed.find_first_not_of(' ');
    const std::string text = first == std::string::npos ? std::string() : typed.substr(first);
    std::size_t digits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (!(c == ' ' || c == '-' || c == '.' || c == '(' || c == ')' || (c == '+' && i == 0))) {
            return std::unexpected(ui::localized("error.phone_number_characters"));
        }
    }
    const bool international = text.starts_with('+') || text.starts_with("00");
    if (text.starts_with("00")) digits -= 2;
    if (digits == 0) return std::unexpected(ui::localized("error.phone_number_empty"));
    if (!international) {
        const auto& format = *managers::PhoneFormat::shared();
        if (digits + format.normalizeDigitsOnly(dialCode).size() > maximumDigits) {
            return std::unexpected(ui::localized("error.phone_number_too_long"));
        }
        return dialCode + text;
    }
    if (digits > maximumDigits) return std::unexpected(ui::localized("error.phone_number_too_long"));
    const std::string number = text.starts_with("00") ? "+" + text.substr(2) : text;
    // A country code no country has: the library's "invalid country code".
    const auto parsed = managers::PhoneFormat::shared()->format(number, "US", managers::PhoneNumberFormat::e164);
    if (!parsed && parsed.error().code() == invalidCountryCode) {
        return std::unexpected(ui::localized("error.phone_number_unknown_country"));
    }
    return number;
}

void EnterPhoneNumberViewModel::sendCode(const std::string& text, bool smsOptIn) {
    if (!userCountry) {
        if (onError) onError(std::string(countryNotSelectedMessage));
        return;
    }
    const auto composed = composedNumber(text, userCountry->dialCode);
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
