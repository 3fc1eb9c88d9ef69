/*
 * Shows the voice memo recording panel and turns taps into requests to the view model, which owns
 * the recorder. Loading the view sends the first onRecord event, which starts the memo; levels
 * then flow back to the meter and states to applyRecordingState. The stop button pauses and asks
 * for a name, and saving sends a second onRecord event that finishes the memo. Closing the screen
 * discards the memo after a confirmation. The running time is counted here from the incoming
 * levels and is handed to the model as the memo's duration.
 */
#include "QuorvoRecord/VoiceMemoViewController.hpp"

#include <chrono>

#include "QuorvoLocalization/DateHelpers.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsVocabulary.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/TextHelpers.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "RecordPalette.hpp"
#include "platform/app/Application.hpp"
#include "platform/app/Application.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/rx/MainScheduler.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/LayoutGuide.hpp"
#include "platform/uikit/TextField.hpp"

namespace quorvo::record {

using namespace platform::ui;

namespace {

// The radius is half the side, so a side of 52 gives 26 and a full circle, provided that the
// layout constrains width and height to the same side. If no image of that name is found, one is
// built from the name and size. Original rendering keeps the picture's own colours instead of the
// tint.
std::shared_ptr<Button> roundButton(std::string_view image, double side, std::string_view identifier) {
    auto button = std::make_shared<Button>();
    button->setBackgroundColor(Color::clear());
    button->layer().setCornerRadius(side / 2);
    button->setClipsToBounds(true);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    button->setAccessibilityIdentifier(std::string(identifier));
    const auto picture = Image::named(image).value_or(Image(std::string(image), {side, side}));
    button->setImage(picture.withRenderingMode(ImageRenderingMode::alwaysOriginal));
    return button;
}

}  // namespace

std::string VoiceMemoViewController::timeText(double seconds) { return ui::positionalTimeText(seconds); }

ui::AnalyticsScreen VoiceMemoViewController::analyticsScreen() const {
    return ui::AnalyticsScreen(managers::rawValue(managers::AnalyticsScreen::memoRecordingScreen));
}

// Built on first use and then reused. The other lazy views add themselves through this getter, so
// the panel exists before its children whichever getter is called first.
std::shared_ptr<View> VoiceMemoViewController::backgroundRecordingView() {
    if (backgroundRecordingView_) return backgroundRecordingView_;
    auto panel = std::make_shared<View>();
    panel->setBackgroundColor(Color::black());
    panel->setClipsToBounds(true);
    panel->layer().setCornerRadius(10);
    // Rounds only the two top corners, since the panel sits at the bottom of the screen.
    panel->layer().maskedCorners = CornerMask::minXMinY | CornerMask::maxXMinY;
    panel->setTranslatesAutoresizingMaskIntoConstraints(false);
    panel->setAccessibilityIdentifier(std::string(panelIdentifier));
    view()->addSubview(panel);
    backgroundRecordingView_ = panel;
    return panel;
}

std::shared_ptr<Button> VoiceMemoViewController::stopButton() {
    if (stopButton_) return stopButton_;
    auto button = roundButton("recordStopButton", 52, stopIdentifier);
    std::weak_ptr<VoiceMemoViewController> weak = weakAs<VoiceMemoViewController>();
    // The button is held by this controller, so its handler keeps only a weak reference back.
    button->addTarget(
        [weak](Control&) {
            if (auto self = weak.lock()) self->stopButtonTapped();
        },
        ControlEvent::touchUpInside);
    backgroundRecordingView()->addSubview(button);
    stopButton_ = button;
    return button;
}

std::shared_ptr<player::LiveMeterView> VoiceMemoViewController::liveMeterView() {
    if (liveMeterView_) return liveMeterView_;
    auto meter = std::make_shared<player::LiveMeterView>();
    meter->setTranslatesAutoresizingMaskIntoConstraints(false);
    meter->setAccessibilityIdentifier(std::string(meterIdentifier));
    backgroundRecordingView()->addSubview(meter);
    liveMeterView_ = meter;
    return meter;
}

std::shared_ptr<Button> VoiceMemoViewController::dismissButton() {
    if (dismissButton_) return dismissButton_;
    auto button = roundButton("closeIconCircle", 40, dismissIdentifier);
    button->setImageEdgeInsets({5, 5, 5, 5});
    std::weak_ptr<VoiceMemoViewController> weak = weakAs<VoiceMemoViewController>();
    button->addTarget(
        [weak](Control&) {
            if (auto self = weak.lock()) self->dismissTapped();
        },
        ControlEvent::touchUpInside);
    backgroundRecordingView()->addSubview(button);
    dismissButton_ = button;
    return button;
}

// Fetches all four views before activating anything: the getters also put them into the hierarchy,
// and constraints need a common ancestor. Measured from the panel's top, the close button spans 7
// to 47 and the meter 64 to 214. The stop button takes the lowest 65 points (13 + 52), so
// panelHeight has to be at least 279 to keep it clear of the meter.
void VoiceMemoViewController::setupLayout() {
    auto& root = *view();
    auto panel = backgroundRecordingView();
    auto stop = stopButton();
    auto meter = liveMeterView();
    auto close = dismissButton();
    LayoutConstraint::activate({
        panel->bottomAnchor().constraint(root.safeAreaLayoutGuide().bottomAnchor()),
        panel->leadingAnchor().constraint(root.leadingAnchor()),
        panel->trailingAnchor().constraint(root.trailingAnchor()),
        panel->heightAnchor().constraint(panelHeight),
        stop->bottomAnchor().constraint(panel->bottomAnchor(), -13),
        stop->widthAnchor().constraint(52),
        stop->heightAnchor().constraint(52),
        stop->centerXAnchor().constraint(panel->centerXAnchor()),
        meter->topAnchor().constraint(panel->topAnchor(), 64),
        meter->leadingAnchor().constraint(panel->leadingAnchor()),
        meter->trailingAnchor().constraint(panel->trailingAnchor()),
        meter->heightAnchor().constraint(150),
        close->topAnchor().constraint(panel->topAnchor(), 7),
        close->trailingAnchor().constraint(panel->trailingAnchor(), -7),
        close->widthAnchor().constraint(40),
        close->heightAnchor().constraint(40),
    });
}

void VoiceMemoViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setupLayout();
    // The model has to be set before the view loads; without one the panel appears but nothing is
    // recorded or subscribed.
    if (!viewModel) return;
    // The same event starts a memo when the model has no recorder and finishes one when it has, so
    // the model must be idle here. The time and the missing name are not used on the starting
    // path.
    viewModel->onRecord.onNext({timeElapsed, std::nullopt});
    std::weak_ptr<VoiceMemoViewController> weak = weakAs<VoiceMemoViewController>();
    viewModel->onLevelsUpdate
        .subscribe([weak](double level) {
            // Drawing belongs on the main queue, so each level is passed over to it, and the
            // controller is locked only when the work runs.
            platform::DispatchQueue::main().async([weak, level] {
                if (auto self = weak.lock()) self->appendLevel(level);
            });
        })
        .disposed(disposeBag);
    // Lets only the last state of a quick burst through. A refused microphone publishes error
    // twice in a row, once from finishRecording and once from the permission callback, and this
    // makes it a single alert. The interval is in seconds and is cut to whole milliseconds, so
    // 0.25 would become 250.
    viewModel->recordingState
        .debounce(std::chrono::milliseconds(static_cast<int>(stateDebounce * 1000)),
                  platform::rx::MainScheduler::instance())
        .subscribe([weak](VoiceRecordingState state) {
            if (auto self = weak.lock()) self->applyRecordingState(state);
        })
        .disposed(disposeBag);
}

// Called once for each level. The model's timer keeps ticking during a pause, so the meter still
// receives levels then, but the clock advances by one levelInterval only while the recorder runs.
// Ten levels of which four came during a pause add six intervals.
void VoiceMemoViewController::appendLevel(double level) {
    auto meter = liveMeterView();
    meter->levels.push_back(level);
    if (viewModel && viewModel->recorder && viewModel->recorder->isRecording()) {
        timeElapsed += VoiceMemoViewModel::levelInterval;
        meter->timeElapsed = timeElapsed;
        meter->timeLabel->setText(timeText(timeElapsed));
    }
    meter->setNeedsDisplay();
}

// Each state ends or begins a memo, so the clock restarts at zero. The save action has already
// passed its timeElapsed on by the time the saved state arrives here.
void VoiceMemoViewController::applyRecordingState(VoiceRecordingState state) {
    timeElapsed = 0;
    switch (state) {
        case VoiceRecordingState::started:
            liveMeterView()->show();
            break;
        case VoiceRecordingState::saved:
            liveMeterView()->hide();
            break;
        case VoiceRecordingState::error:
            liveMeterView()->hide();
            // Also reached when a memo could not be written or stored; the alert picks its text
            // from the model's failure.
            showMicrophoneAlert();
            break;
    }
}

void VoiceMemoViewController::stopButtonTapped() {
    // Paused first, so the time spent typing a name is not recorded. The pause also marks the memo
    // as paused by the user, which stops the end of an audio interruption from resuming it behind
    // the prompt.
    if (viewModel) viewModel->pauseRecording();
    auto alert = std::make_shared<AlertController>(ui::localized("label.save_recording"),
                                                   ui::localized("label_save_recording_msg"), AlertControllerStyle::alert);
    const auto appearance = recordPalette().keyboardAppearance;
    alert->addTextField([appearance](TextField& field) {
        field.traits.keyboardType = KeyboardType::defaultType;
        field.traits.keyboardAppearance = appearance;
        quorvo::ui::setLightGreyPlaceholder(field, ui::localized("text.label_recording"));
    });
    std::weak_ptr<VoiceMemoViewController> weak = weakAs<VoiceMemoViewController>();
    // The alert owns its actions, so a strong reference inside one of them would keep the alert
    // alive for good.
    std::weak_ptr<AlertController> weakAlert = alert;
    alert->addAction(AlertAction::make(ui::localized("label.save"), AlertActionStyle::defaultStyle,
                                       [weak, weakAlert](AlertAction&) {
                                           auto self = weak.lock();
                                           auto alert = weakAlert.lock();
                                           // Checked before the field is read: without a
                                           // controller or model there is nobody to take the name.
                                           if (!self || !self->viewModel) return;
                                           std::optional<std::string> name;
                                           if (alert && !alert->textFields().empty()) {
                                               const auto text = alert->textFields().front()->text();
                                               // A blank entry leaves the name empty, and the model
                                               // then stores its localized untitled label. An entry
                                               // of three spaces counts as blank; other text is
                                               // passed on unchanged, including spaces at its ends.
                                               if (!ui::isEmptyOrWhitespace(text)) name = text;
                                           }
                                           // The recorder still exists while paused, so this event
                                           // takes the finishing path in the model.
                                           self->viewModel->onRecord.onNext({self->timeElapsed, name});
                                       }));
    alert->addAction(AlertAction::make(ui::localized("label.cancel"), AlertActionStyle::cancel,
                                       [weak](AlertAction&) {
                                           auto self = weak.lock();
                                           // Cancel means carry on: the same memo continues in the
                                           // same file, and the count goes on from where it
                                           // stopped.
                                           if (self && self->viewModel) self->viewModel->resumeRecording();
                                       }));
    present(alert, true);
}

// Asks before discarding. The recorder is not paused meanwhile, so a user who declines finds the
// memo still running.
void VoiceMemoViewController::dismissTapped() {
    std::weak_ptr<VoiceMemoViewController> weak = weakAs<VoiceMemoViewController>();
    ui::AlertManager::shared().showConfirmation(ui::localized("label.cancel_recording_title"),
                                                ui::localized("lable.cancel_recording_msg"),
                                                ui::localized("label.yes"), std::nullopt, nullptr, [weak] {
                                                    if (auto self = weak.lock()) self->discardRecording();
                                                });
}

void VoiceMemoViewController::discardRecording() {
    // The memo is thrown away with its file: nothing is published, nothing stored.
    if (viewModel) viewModel->abandonRecording();
    // Abandoning publishes no state, so the screen has to close itself here. It also invalidates
    // the level timer, whose callback would otherwise keep the model alive after the screen is
    // gone.
    dismiss(true);
}

void VoiceMemoViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    if (!microphoneAlertDue_) return;
    // Cleared before the alert is scheduled, so a later appearance does not show it again.
    microphoneAlertDue_ = false;
    // After the presentation has fully ended.
    std::weak_ptr<VoiceMemoViewController> weak = weakAs<VoiceMemoViewController>();
    platform::DispatchQueue::main().async([weak] {
        if (auto self = weak.lock()) self->showMicrophoneAlert();
    });
}

// Presents the alert for the error state in one of two forms: the model's failure if it has one,
// otherwise a hint to allow the microphone. The model clears failure at the start of each try, so
// an old write error does not hide a later refusal.
void VoiceMemoViewController::showMicrophoneAlert() {
    // An error can arrive while the screen is still sliding in (a microphone
    // refused earlier is answered at once): the alert follows its arrival.
    if (isBeingPresented()) {
        // Only remembers that an alert is due; viewDidAppear shows it by calling this method
        // again.
        microphoneAlertDue_ = true;
        return;
    }
    // A memo whose file could not be written (a full disk) says so; the
    // microphone is not the matter then.
    if (viewModel && viewModel->failure) {
        auto failed = std::make_shared<AlertController>(ui::localized("label.error"),
                                                        viewModel->failure->localizedDescription(),
                                                        AlertControllerStyle::alert);
        failed->addAction(AlertAction::make(ui::localized("label.ok"), AlertActionStyle::cancel, nullptr));
        present(failed, true);
        return;
    }
    auto alert = std::make_shared<AlertController>(ui::localized("label.error"), ui::localized("label.allow_mic"),
                                                   AlertControllerStyle::alert);
    alert->addAction(AlertAction::make(ui::localized("label.open_settings"), AlertActionStyle::defaultStyle,
                                       [](AlertAction&) {
                                           // If the settings address does not parse, the tap just
                                           // closes the alert.
                                           if (auto url = platform::URL::make(platform::app::openSettingsURLString)) {
                                               platform::app::Application::shared()->open(*url);
                                           }
                                       }));
    alert->addAction(AlertAction::make(ui::localized("label.cancel"), AlertActionStyle::cancel, nullptr));
    present(alert, true);
}

}  // namespace quorvo::record
