#pragma once
// The holder of the small settings several screens share. It names eight
// user-defaults keys that other parts read and write directly, answers
// questions from the remote configuration (with local fallbacks), reads
// Boolean build flags from the information dictionary, and decides whether
// automatic call recording (ACR) is offered for the signed-in account.
// Nothing is cached: every answer is computed from user defaults, the
// remote configuration, the bundle, "Countries.json" and the account record
// as they are at the call. Main thread only.
//
//   if (SettingsManager::shared()->isAutomaticCallRecordingAvailable()) ...
//   defaults->set(PropertyList(true), SettingsManager::keySMSOptIn);
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoManagers/AllowTrackingViewData.hpp"
#include "QuorvoManagers/Country.hpp"

namespace quorvo::managers {

class SettingsManager {
public:
    static constexpr std::string_view keyDidShowRate = "SettingsManager.DidShowRate";
    static constexpr std::string_view keyUserActivatedAutomaticCallRecording =
        "SettingsManager.UserActivatedAutomaticCallRecording";
    static constexpr std::string_view keyIsAutomaticCallRecordingOn = "SettingsManager.IsAutomaticCallRecordingOn";
    static constexpr std::string_view keyDidShowExploreAutomaticCallRecording =
        "SettingsManager.DidShowExploreAutomaticCallRecording";
    static constexpr std::string_view keyLastAnnouncementVersionSeen = "SettingsManager.LastAnnouncementVersionSeen";
    static constexpr std::string_view keyAskForPermissionAlertShown = "SettingsManager.AskForPermissionAlertShown";
    static constexpr std::string_view keySMSOptIn = "SettingsManager.SMSOptIn";
    static constexpr std::string_view keyHasSeenOnboardingInfo = "SettingsManager.HasSeenOnboardingInfo";

    /// The dialling codes used when "Countries.json" is missing or unreadable.
    static const std::vector<std::string>& fallbackCountryCodes();
    static constexpr std::string_view countriesParseFailedLine = CountryCatalogue::parseFailedLine;

    static std::shared_ptr<SettingsManager> shared();

    /// The stored switch when it is a Boolean, else the remote "defaulting_ACR"
    /// when that is one, else false.
    bool isAutomaticCallRecordingOn() const;
    /// True under "--uitesting"; else the remote "onboarding_email_step".
    bool isOnboardingEmailStepEnabled() const;
    /// Nothing unless the remote "allow_tracking_screen" is a dictionary.
    std::optional<AllowTrackingViewData> allowTrackingScreen() const;
    /// The digits of the dialling codes of the countries whose code is in the
    /// remote "acr_allowed_country_codes", in the file's order; the fallback
    /// codes when the file is missing or unreadable.
    std::vector<std::string> acrAllowedCountryCodes() const;
    /// Whether the digits of the account's phone number begin with one of
    /// the allowed codes.
    bool isAutomaticCallRecordingAvailable() const;

    /// The information-dictionary value when it is a Boolean, else false.
    static bool infoPlistFlag(std::string_view key);
    bool showTapToRecord() const;
    bool useAdaBot() const;
    /// False under "--uitesting", before the bundle is read.
    bool useZendeskHelpCenter() const;

};

/// Whether the China setting is in force: the Chinese developer mode, or a
/// SIM present while the locale's region is China.
bool isChineseCarrier();

}  // namespace quorvo::managers
