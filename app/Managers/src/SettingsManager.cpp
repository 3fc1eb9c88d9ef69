/*
 * Answers whether features are on or offered, each from its own source: a stored choice, the
 * remote configuration, flags in the bundle, launch arguments or the account's phone number. Flags
 * that are missing or not boolean count as false, and a UI test run fixes some answers in advance.
 * Automatic call recording is available when the phone number begins with the dial code of an
 * allowed country.
 */
#include "QuorvoManagers/SettingsManager.hpp"

#include <algorithm>

#include "ProcessArguments.hpp"
#include "QuorvoApp/DeveloperModeManager.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/RemoteValues.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/SharedInstance.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/system/TelephonyNetworkInfo.hpp"

namespace quorvo::managers {
namespace {

platform::SharedInstance<SettingsManager> sharedSettings("quorvo.managers.SettingsManager.shared");

// Applied to phone numbers and dial codes alike so that they can be compared: "+1 (888) 555-0142"
// becomes "18885550142" and "+44" becomes "44".
std::string digitsOnly(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    return digits;
}

}  // namespace

const std::vector<std::string>& SettingsManager::fallbackCountryCodes() {
    static const std::vector<std::string> codes{"1", "61", "44", "972", "39", "52", "81", "34", "86"};
    return codes;
}

std::shared_ptr<SettingsManager> SettingsManager::shared() {
    return sharedSettings.get([] { return std::make_shared<SettingsManager>(); });
}

bool SettingsManager::isAutomaticCallRecordingOn() const {
    if (auto stored = platform::UserDefaults::standard()->object(keyIsAutomaticCallRecordingOn)) {
        // A stored choice wins, a stored false included. Only a missing or non-boolean value falls
        // through to the remote default.
        if (const auto* on = stored->get_if<bool>()) return *on;
    }
    return remoteBool(CorvaneManager::shared()->configs, "defaulting_ACR").value_or(false);
}

bool SettingsManager::isOnboardingEmailStepEnabled() const {
    if (detail::hasLaunchArgument(detail::uiTestingArgument)) return true;
    return remoteBool(CorvaneManager::shared()->configs, "onboarding_email_step").value_or(false);
}

std::optional<AllowTrackingViewData> SettingsManager::allowTrackingScreen() const {
    auto remote = remoteDictionary(CorvaneManager::shared()->configs, "allow_tracking_screen");
    if (!remote) return std::nullopt;
    return AllowTrackingViewData(*remote);
}

std::vector<std::string> SettingsManager::acrAllowedCountryCodes() const {
    // A missing remote list counts as empty. If the catalogue loads, the result is then no codes
    // at all, not the fallback ones.
    const auto allowed =
        remoteStringList(CorvaneManager::shared()->configs, "acr_allowed_country_codes").value_or(std::vector<std::string>{});
    const auto countries = CountryCatalogue::load();
    if (!countries) {
        if (countries.error() == CountryCatalogue::Failure::unreadable) {
            platform::console::print(std::string(countriesParseFailedLine));
        }
        // The fallback stands in for a catalogue that did not load, and the remote list plays no
        // part in it. Only the unreadable failure is printed.
        return fallbackCountryCodes();
    }
    std::vector<std::string> codes;
    for (const auto& country : *countries) {
        // Country codes must match exactly, letter case included. The result follows the
        // catalogue's order, not the remote list's.
        if (std::find(allowed.begin(), allowed.end(), country.code) != allowed.end()) {
            codes.push_back(digitsOnly(country.dialCode));
        }
    }
    return codes;
}

bool SettingsManager::isAutomaticCallRecordingAvailable() const {
    const auto info = sdk::AccountManager::shared()->info;
    if (!info || !info->phoneNumber) return false;
    const auto number = digitsOnly(*info->phoneNumber);
    const auto codes = acrAllowedCountryCodes();
    // A prefix test on digits: "442079460913" matches the code "44".
    return std::any_of(codes.begin(), codes.end(), [&](const std::string& code) { return number.starts_with(code); });
}

bool SettingsManager::infoPlistFlag(std::string_view key) {
    const auto* value = platform::Bundle::main()->object(key);
    const auto* flag = value ? value->get_if<bool>() : nullptr;
    return flag && *flag;
}

bool SettingsManager::showTapToRecord() const { return infoPlistFlag("SettingsManager.showTapToRecord"); }
bool SettingsManager::useAdaBot() const { return infoPlistFlag("SettingsManager.useAdaBot"); }

bool SettingsManager::useZendeskHelpCenter() const {
    if (detail::hasLaunchArgument(detail::uiTestingArgument)) return false;
    return infoPlistFlag("SettingsManager.useZendeskHelpCenter");
}

bool isChineseCarrier() {
    // The developer mode overrides the checks below, so it also works on a device without a
    // carrier.
    if (app::DeveloperModeManager::developerMode() == app::DeveloperMode::chinese) return true;
    if (!platform::system::TelephonyNetworkInfo().subscriberCellularProvider()) return false;
    // The carrier above only has to exist. The decision rests on the current region, compared
    // without regard to letter case.
    return platform::lowercased(ui::currentRegionCode()) == "cn";
}

}  // namespace quorvo::managers
