/*
 * Directs the recording flow inside one navigation controller, which start fills with a first
 * screen and returns to its caller. That screen is either an introduction to automatic recording
 * or the record choices, and dismissing the introduction leads to the choices in a new sheet.
 * Screens report through their view models' streams or an onContinue callback, and the coordinator
 * answers by presenting, pushing or closing. Its callbacks hold it weakly, so a pending one does
 * nothing once the coordinator is gone.
 */
#include "QuorvoRecord/RecordCoordinator.hpp"
#include "QuorvoRecord/ConferenceActivationViewController.hpp"

#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/RemoteValues.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoRecord/AutomaticCallRecordingDialerViewController.hpp"
#include "QuorvoRecord/AutomaticRecordingSettingsViewController.hpp"
#include "QuorvoRecord/ExploreAutomaticRecordingViewController.hpp"
#include "QuorvoRecord/MergeReminderViewController.hpp"
#include "QuorvoRecord/RecordChoiceViewController.hpp"
#include "QuorvoRecord/RecordingLine.hpp"
#include "QuorvoRecord/VoiceMemoViewController.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace quorvo::record {

using namespace platform::ui;

// An introduction already recorded as shown ends the matter. Otherwise a remote value decides, and
// local availability is used only without one: with a remote false the introduction stays hidden
// even if the feature is available.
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
    if (showsExploreAutomaticRecording()) return makeExploreAutomaticRecordingFlow();
    return makeRecordChoiceFlow();
}

std::shared_ptr<ViewController> RecordCoordinator::makeRecordChoiceFlow() {
    auto screen = std::make_shared<RecordChoiceViewController>();
    auto model = std::make_shared<RecordViewModel>();
    screen->viewModel = model;
    // The subscriptions sit in the coordinator's own bag, so a strong capture would make it keep
    // itself alive. The coordinator must be owned by a shared_ptr; without that, this reference is
    // empty and the handlers do nothing.
    std::weak_ptr<RecordCoordinator> weak = weak_from_this();
    model->recordingStep
        .subscribe([weak](RecordViewModel::RecordingStep step) {
            if (auto self = weak.lock()) self->handleRecordingStep(step);
        })
        .disposed(disposeBag);
    model->onShowVoiceRecording
        .subscribe([weak](platform::rx::Unit) {
            if (auto self = weak.lock()) self->showVoiceRecording();
        })
        .disposed(disposeBag);
    model->onShowAutomaticRecording
        .subscribe([weak](platform::rx::Unit) {
            if (auto self = weak.lock()) self->showAutomaticCallRecordingDialer();
        })
        .disposed(disposeBag);
    // Replaces the whole stack, so when this runs after the introduction, neither that screen nor
    // the settings pushed on it can be returned to.
    navigationController->setViewControllers({screen});
    return navigationController;
}

std::shared_ptr<ViewController> RecordCoordinator::makeExploreAutomaticRecordingFlow() {
    auto screen = std::make_shared<ExploreAutomaticRecordingViewController>();
    auto model = std::make_shared<ExploreAutomaticRecordingViewModel>();
    screen->viewModel = model;
    std::weak_ptr<RecordCoordinator> weak = weak_from_this();
    // The handler is stored in the model's own stream, so it must not hold the model strongly.
    std::weak_ptr<ExploreAutomaticRecordingViewModel> weakModel = model;
    model->onContinue
        .subscribe([weak, weakModel](platform::rx::Unit) {
            auto self = weak.lock();
            auto model = weakModel.lock();
            if (!self || !model) return;
            model->didShowSettings = true;
            managers::AnalyticsManager::shared()->trackEvent(managers::AnalyticsEvent::acrExploreCTA);
            self->navigationController->pushViewController(std::make_shared<AutomaticRecordingSettingsViewController>(),
                                                           true);
        })
        .disposed(disposeBag);
    model->onDismiss
        .subscribe([weak](platform::rx::Unit) {
            if (auto self = weak.lock()) self->showRecordChoiceAfterIntroduction();
        })
        .disposed(disposeBag);
    navigationController->setViewControllers({screen});
    return navigationController;
}

void RecordCoordinator::showRecordChoiceAfterIntroduction() {
    // The introduction's sheet goes at once; the record choices come up in a fresh one.
    std::shared_ptr<ViewController> presenter = tabBarController;
    // Looked up before dismissal, because the link to the presenter is gone afterwards. If nothing
    // presents the navigation controller, the tab bar controller takes its place, and if that is
    // null too, no sheet appears.
    auto* presenting = navigationController->presentingViewController();
    if (presenting) presenter = presenting->sharedAs<ViewController>();
    std::weak_ptr<RecordCoordinator> weak = weak_from_this();
    std::weak_ptr<ViewController> weakPresenter = presenter;
    auto presentChoices = [weak, weakPresenter] {
        auto self = weak.lock();
        auto presenter = weakPresenter.lock();
        if (!self || !presenter) return;
        auto sheet = self->makeRecordChoiceFlow();
        sheet->modalPresentationStyle = ModalPresentationStyle::overCurrentContext;
        presenter->present(sheet, true);
    };
    // The choices wait for the completion callback, since a controller that is still presenting
    // one sheet cannot present another. They also reuse the same navigation controller, which has
    // to be free of its old presentation first.
    if (presenting) presenting->dismiss(false, presentChoices);
    else presentChoices();
}

void RecordCoordinator::handleRecordingStep(RecordViewModel::RecordingStep step) {
    switch (step) {
        case RecordViewModel::RecordingStep::conferenceActivation: {
            auto guide = makeConferenceActivationViewController();
            guide->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
            std::weak_ptr<RecordCoordinator> weak = weak_from_this();
            // Continuing from the guide goes straight to the merge reminder without passing
            // through the view model, so the model's reminder count stays unchanged.
            guide->onContinue = [weak] {
                if (auto self = weak.lock()) self->showMergeReminder();
            };
            navigationController->present(guide, true);
            break;
        }
        case RecordViewModel::RecordingStep::mergeReminder:
            showMergeReminder();
            break;
        case RecordViewModel::RecordingStep::startRecording:
            // The call needs no further screen here, so the sheet is closed before the number is
            // called.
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
    // The call starts when the user continues, and not if the coordinator has gone by then.
    reminder->onContinue = [weak] {
        if (auto self = weak.lock()) {
            self->dismissSheet();
            callAccessNumber();
        }
    };
    navigationController->present(reminder, true);
}

void RecordCoordinator::showVoiceRecording() {
    auto screen = std::make_shared<VoiceMemoViewController>();
    auto model = VoiceMemoViewModel::make();
    screen->viewModel = model;
    screen->modalPresentationStyle = ModalPresentationStyle::overCurrentContext;
    std::weak_ptr<RecordCoordinator> weak = weak_from_this();
    // A memo that could not be recorded or stored (a refused microphone, a
    // failed save) keeps the screen open: it explains the microphone access
    // and the user closes it. Closing at once would take the explanation
    // away with it.
    auto saved = std::make_shared<bool>(false);
    // onSaved carries no result, so the latest state is remembered here for it. The flag is shared
    // by both handlers and follows each state: error followed by onSaved leaves it false and the
    // screen open, while saved followed by onSaved closes the sheet. The saved state therefore has
    // to arrive before onSaved.
    model->recordingState
        .subscribe([saved](VoiceRecordingState state) { *saved = state == VoiceRecordingState::saved; })
        .disposed(screen->disposeBag);
    model->onSaved
        .subscribe([weak, saved](platform::rx::Unit) {
            auto self = weak.lock();
            if (self && *saved) self->voiceMemoFinished();
        })
        .disposed(screen->disposeBag);
    // Both subscriptions above live in the screen's bag, so they end with the memo screen and do
    // not pile up in the coordinator.
    navigationController->present(screen, true);
}

void RecordCoordinator::showAutomaticCallRecordingDialer() {
    auto screen = std::make_shared<AutomaticCallRecordingDialerViewController>();
    auto model = std::make_shared<AutomaticCallRecordingDialerViewModel>();
    screen->viewModel = model;
    model->onCallNumber
        .subscribe([](const std::string& did) { callNumberAction() ? callNumberAction()(did) : false; })
        .disposed(disposeBag);
    navigationController->pushViewController(screen, true);
}

void RecordCoordinator::dismissSheet() {
    // From the sheet's presenter: the sheet closes with whatever it shows
    // (the merge reminder still shrinking, the memo screen).
    if (auto presenter = navigationController->presentingViewController()) {
        presenter->dismiss(true);
    } else {
        // With no presenter, the navigation controller is not a sheet itself, so this closes
        // whatever it is presenting.
        navigationController->dismiss(true);
    }
}

void RecordCoordinator::voiceMemoFinished() {
    // The refresh is requested before the sheet begins to close, so the new memo can appear in the
    // list behind it.
    recordings::RecordingsManager::shared()->refresh(false);
    dismissSheet();
}

}  // namespace quorvo::record
