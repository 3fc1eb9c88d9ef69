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

void EnterPhoneNumberViewModel::sendCode(const std::string& text, bool smsOptIn) {
    if (!userCountry) {
        if (onError) onError(std::string(countryNotSelectedMessage));
        return;
    }
    const std::string number = userCountry->dialCode + text;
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
