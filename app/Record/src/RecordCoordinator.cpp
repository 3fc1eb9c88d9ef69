#include "QuorvoRecord/RecordCoordinator.hpp"

#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/RemoteValues.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoRecord/MergeReminderViewController.hpp"
#include "QuorvoRecord/RecordChoiceViewController.hpp"
#include "QuorvoRecord/RecordingLine.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace quorvo::record {

using namespace platform::ui;

bool showsExploreAutomaticRecording() {
    if (platform::UserDefaults::standard()->boolValue(managers::SettingsManager::keyDidShowExploreAutomaticCallRecording)) {
        return false;
    }
    const auto remote =
        managers::remoteBool(managers::CorvaneManager::shared()->configs, "automatic_call_recording_enabled");
    if (remote) return *remote;
    return managers::SettingsManager::shared()->isAutomaticCallRecordingAvailable();
}

RecordCoordinator::RecordCoordinator(std::shared_ptr<NavigationController> navigation)
    : navigationController(std::move(navigation)) {}

std::shared_ptr<ViewController> RecordCoordinator::start() {
    // The introduction to automatic recording becomes the root here when
    // `showsExploreAutomaticRecording()` holds, once its screen exists.
    return makeRecordChoiceFlow();
}

std::shared_ptr<ViewController> RecordCoordinator::makeRecordChoiceFlow() {
    auto screen = std::make_shared<RecordChoiceViewController>();
    auto model = std::make_shared<RecordViewModel>();
    screen->viewModel = model;
    std::weak_ptr<RecordCoordinator> weak = weak_from_this();
    model->recordingStep
        .subscribe([weak](RecordViewModel::RecordingStep step) {
            if (auto self = weak.lock()) self->handleRecordingStep(step);
        })
        .disposed(disposeBag);
    // The voice-memo screen and the automatic-recording dialer are opened
    // from `onShowVoiceRecording` and `onShowAutomaticRecording` once they exist.
    navigationController->setViewControllers({screen});
    return navigationController;
}

void RecordCoordinator::handleRecordingStep(RecordViewModel::RecordingStep step) {
    switch (step) {
        case RecordViewModel::RecordingStep::conferenceActivation:
            // The carrier's conference guide is presented here, its continue
            // leading to the merge reminder, once the guide exists.
            break;
        case RecordViewModel::RecordingStep::mergeReminder:
            showMergeReminder();
            break;
        case RecordViewModel::RecordingStep::startRecording:
            dismissSheet();
            callAccessNumber();
            break;
    }
}

void RecordCoordinator::showMergeReminder() {
    managers::AnalyticsManager::shared()->trackEvent(managers::AnalyticsEvent::mainTutorialButton);
    auto reminder = MergeReminderViewController::instantiate();
    reminder->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
    std::weak_ptr<RecordCoordinator> weak = weak_from_this();
    reminder->onContinue = [weak] {
        if (auto self = weak.lock()) {
            self->dismissSheet();
            callAccessNumber();
        }
    };
    navigationController->present(reminder, true);
}

void RecordCoordinator::dismissSheet() {
    // From the sheet's presenter: the sheet closes with whatever it shows
    // (the merge reminder still shrinking, the memo screen).
    if (auto presenter = navigationController->presentingViewController()) {
        presenter->dismiss(true);
    } else {
        navigationController->dismiss(true);
    }
}

void RecordCoordinator::voiceMemoFinished() {
    recordings::RecordingsManager::shared()->refresh(false);
    dismissSheet();
}

}  // namespace quorvo::record
