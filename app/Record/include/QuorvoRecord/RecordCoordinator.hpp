#pragma once
// The sheet the record tab opens: its root is the record-choice card (or,
// once, the introduction to automatic recording), and it turns the record
// view model's outputs into the screens of a recording: the conference
// guide, the merge reminder, the dial of the recording line, the voice memo
// and the automatic-recording dialer. The sheet is the coordinator's own
// navigation controller, made once; each `start` gives it a new root and a
// new view model. Closures hold the coordinator weakly. Main thread only.
//
//   auto coordinator = std::make_shared<RecordCoordinator>(std::make_shared<NavigationController>());
//   coordinator->tabBarController = tabs;
//   tabs->present(coordinator->start(), true);
#include <memory>

#include "QuorvoRecord/RecordViewModel.hpp"
#include "QuorvoUI/Coordinator.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/TabBarController.hpp"

namespace quorvo::record {

/// Whether the record tab first shows the introduction to automatic
/// recording: not once it has been shown; else the remote
/// "automatic_call_recording_enabled" when it is a Boolean; else whether the
/// account's country allows automatic recording.
bool showsExploreAutomaticRecording();

class RecordCoordinator : public ui::Coordinator, public std::enable_shared_from_this<RecordCoordinator> {
public:
    explicit RecordCoordinator(std::shared_ptr<platform::ui::NavigationController> navigation);

    platform::rx::DisposeBag disposeBag;
    /// The tab screen (set by the main tab coordinator), held strongly.
    std::shared_ptr<platform::ui::TabBarController> tabBarController;
    /// The sheet.
    std::shared_ptr<platform::ui::NavigationController> navigationController;

    /// The sheet, with the root chosen for this tap.
    std::shared_ptr<platform::ui::ViewController> start() override;
    /// The record-choice card with a new view model as the sheet's only screen.
    std::shared_ptr<platform::ui::ViewController> makeRecordChoiceFlow();

    /// The introduction to automatic recording as the sheet's only screen:
    /// its explore button pushes the automatic-recording settings, its
    /// dismissal closes the sheet at once and opens the record choices.
    std::shared_ptr<platform::ui::ViewController> makeExploreAutomaticRecordingFlow();
    /// The introduction's sheet closes without animation and the record
    /// choices come up in its place.
    void showRecordChoiceAfterIntroduction();

    void handleRecordingStep(RecordViewModel::RecordingStep step);
    /// Reports "main_tutorial_CTA" and presents the merge reminder over the
    /// sheet; its continue closes the sheet and dials.
    void showMergeReminder();
    /// The voice-memo screen with a new memo over the sheet; a saved memo
    /// ends in `voiceMemoFinished`; after a failed one the screen stays with
    /// its microphone alert; a discarded one closes only the memo screen.
    void showVoiceRecording();
    /// Pushes the automatic-recording dialer with a new model onto the
    /// sheet; every DID the model emits is dialled.
    void showAutomaticCallRecordingDialer();
    /// Closes the sheet with whatever it presents, animated.
    void dismissSheet();
    /// A voice memo finished (saved or not): the memo screen and the sheet
    /// close and the recordings reload their first page.
    void voiceMemoFinished();
};

}  // namespace quorvo::record
