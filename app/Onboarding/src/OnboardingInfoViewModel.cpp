/*
 * Builds the fixed, ordered list of introduction pages when the view model is constructed. Texts
 * are localized and the recording setting is read at that moment, so a later change to either
 * doesn't alter an existing list.
 */
#include "QuorvoOnboarding/OnboardingInfoViewModel.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/RemoteValues.hpp"
#include "QuorvoManagers/SettingsManager.hpp"

namespace quorvo::onboarding {
namespace {

std::vector<OnboardingInfoModel> pages() {
    // A remote value wins even when it is false; the local setting is asked only if there is none.
    const auto remote = managers::remoteBool(managers::CorvaneManager::shared()->configs, "automatic_call_recording_enabled");
    const bool withAutomaticRecording =
        remote ? *remote : managers::SettingsManager::shared()->isAutomaticCallRecordingAvailable();
    // The topic completes both text keys, so "acr" reads label.onboarding_info_title_acr and its
    // description twin. Animation and topic are separate because their names can differ.
    auto page = [](const char* animation, const char* topic) {
        using quorvo::ui::localized;
        return OnboardingInfoModel{animation, localized(std::string("label.onboarding_info_title_") + topic),
                                   localized(std::string("label.onboarding_info_description_") + topic)};
    };
    std::vector<OnboardingInfoModel> out{page("recording", "recording")};
    // This page is the only optional one, so the list has five pages with it and four without.
    if (withAutomaticRecording) out.push_back(page("acr", "acr"));
    out.push_back(page("transcription", "transcriptions"));
    out.push_back(page("scheduled_calls", "events"));
    out.push_back(page("file_management", "folders"));
    return out;
}

}  // namespace

OnboardingInfoViewModel::OnboardingInfoViewModel() : models(pages()) {}

}  // namespace quorvo::onboarding
