/*
 * Free-standing helpers behind the actions on a recording row: analytics, the delete and label
 * alerts, the wiring of the mini player, and a coloured band that follows the keyboard. The
 * playback and deletion helpers work on the shared recordings manager and audio player, so
 * deleting has to clear the player first when it holds the same call. The band is set up by
 * prepare and then driven by willShow, willHide and didHide, which move its height constraint and
 * its alpha together.
 */
#include "QuorvoRecordingsList/RecordingRowActions.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/uikit/BezierPath.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/ShapeLayer.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::recordings {

namespace pui = platform::ui;
using quorvo::ui::localized;

// The type comes from the manager's current recordingType, not from a row, so an event sent after
// that setting changes is counted under the new type. Anything but phoneRecording is reported as
// voice_recording.
void trackRecordingRowEvent(managers::AnalyticsEvent event) {
    const bool calls = RecordingsManager::shared()->recordingType == sdk::RecordingType::phoneRecording;
    managers::AnalyticsManager::shared()->trackEvent(
        event, {{"type", platform::PropertyList(calls ? "phone_recording" : "voice_recording")}});
}

bool isUITesting() { return platform::hasLaunchArgument("--uitesting"); }

// messageKey and confirmKey are localization keys, not finished text. Only the destructive button
// runs confirmed, which is called unchecked and so must hold a function.
void confirmRecordingDeletion(std::function<void()> confirmed, const std::string& messageKey,
                              const std::string& confirmKey) {
    auto alert = pui::AlertController::make(std::nullopt, localized(messageKey), pui::AlertControllerStyle::alert);
    alert->addAction(pui::AlertAction::make(localized("label.cancel"), pui::AlertActionStyle::cancel, [](auto&) {}));
    alert->addAction(pui::AlertAction::make(localized(confirmKey), pui::AlertActionStyle::destructive,
                                           [confirmed = std::move(confirmed)](auto&) { confirmed(); }));
    quorvo::ui::presentInOwnWindow(alert, true);
}

// Returns true only when the player held this very call and was told to unload; with no call
// loaded, or another one, nothing changes.
bool unloadPlayerIfPlaying(const sdk::Call& call) {
    auto engine = player::AudioPlayerManager::shared();
    if (!engine->call || !(*engine->call == call)) return false;
    engine->unload();
    return true;
}

void deleteRecordingUnloadingPlayer(const sdk::Call& call, const std::function<void()>& playerUnloaded) {
    // The player lets go of the recording before the manager deletes it. The callback is optional
    // and runs only if something was unloaded, still ahead of the deletion.
    if (unloadPlayerIfPlaying(call) && playerUnloaded) playerUnloaded();
    RecordingsManager::shared()->deleteRecording(call);
}

std::shared_ptr<pui::AlertController> makeLabelRecordingAlert(const sdk::Call& call,
                                                             std::function<void(const std::string&)> save) {
    auto alert = pui::AlertController::make(localized("label.label_your_recording"), std::nullopt,
                                           pui::AlertControllerStyle::alert);
    const auto& palette = quorvo::ui::PaletteManager::shared().palette;
    alert->addTextField([&](pui::TextField& field) {
        field.traits.keyboardType = pui::KeyboardType::defaultType;
        if (palette) field.traits.keyboardAppearance = palette->keyboardAppearance;
        field.setText(call.label.value_or(""));
        quorvo::ui::setLightGreyPlaceholder(field, localized("text.label_recording"));
    });
    // The alert holds its actions and they hold their handlers, so a strong pointer here would
    // form a cycle and the alert would never be freed.
    std::weak_ptr<pui::AlertController> weakAlert = alert;
    alert->addAction(pui::AlertAction::make(localized("label.save"), pui::AlertActionStyle::defaultStyle,
                                           [weakAlert, save = std::move(save)](auto&) {
                                               auto shown = weakAlert.lock();
                                               if (!shown || shown->textFields().empty()) return;
                                               save(shown->textFields().front()->text());
                                           }));
    alert->addAction(pui::AlertAction::make(localized("label.cancel"), pui::AlertActionStyle::cancel));
    alert->view()->setAccessibilityIdentifier("LabelRecordingAlert");
    return alert;
}

// presenter is asked at the moment of the tap, and sharing is skipped if it returns null or no
// call is loaded. On dismissal the engine is unloaded before dismissed runs.
void bindMiniPlayer(player::AudioPlayer& bar, std::function<std::shared_ptr<pui::ViewController>()> presenter,
                    std::function<void()> fullScreen, std::function<void()> dismissed) {
    bar.onShare = [presenter = std::move(presenter)] {
        auto screen = presenter();
        auto engine = player::AudioPlayerManager::shared();
        if (screen && engine->call) RecordingsManager::shared()->shareRecording(*engine->call, screen);
    };
    bar.onFullScreenTapped = std::move(fullScreen);
    bar.onDismiss = [dismissed = std::move(dismissed)] {
        player::AudioPlayerManager::shared()->unload();
        dismissed();
    };
}

// The line is drawn once at the given width and does not follow later resizes; every call adds one
// more sublayer.
void addTopHairline(pui::View& bar, double width) {
    auto hairline = std::make_shared<pui::ShapeLayer>();
    if (const auto& palette = quorvo::ui::PaletteManager::shared().palette) hairline->strokeColor = palette->cellDividerColor;
    hairline->lineWidth = 0.5;
    pui::BezierPath path;
    path.move({0, 0});
    path.addLine({width, 0});
    hairline->path = path;
    bar.layer().addSublayer(hairline);
}

void KeyboardBand::prepare() const {
    if (const auto& palette = quorvo::ui::PaletteManager::shared().palette) band->setBackgroundColor(palette->backgroundColor);
    band->setAlpha(0);
    height->setConstant(bottomInset());
}

double KeyboardBand::bottomInset() {
    auto* window = pui::Window::keyWindow();
    return window ? window->safeAreaInsets().bottom : 0;
}

void KeyboardBand::willShow(const platform::Notification& notification) const {
    platform::DispatchQueue::main().async([band = *this, notification] { band.show(notification); });
}

void KeyboardBand::show(const platform::Notification& notification) const {
    double keyboard = bottomInset();
    if (const auto* frame = notification.userInfoValue<pui::Rect>(pui::Keyboard::frameEndKey))
        keyboard = frame->size.height;
    double duration = 0.3;
    if (const auto* value = notification.userInfoValue<double>(pui::Keyboard::durationKey)) duration = *value;
    pui::AnimationOptions options = pui::AnimationOption::curveEaseOut;
    // The curve arrives as a bare number, while animation options keep the curve from bit 16 up: 2
    // becomes 0x20000.
    if (const auto* curve = notification.userInfoValue<int>(pui::Keyboard::curveKey))
        options = pui::AnimationOptions(static_cast<unsigned>(*curve) << 16);
    // With a 336 point keyboard and an overlap of 50, the band becomes 286 high. The constant
    // changes outside the animation and layoutIfNeeded runs inside it, which is what makes the
    // height move gradually.
    height->setConstant(keyboard - overlap);
    pui::View::animate(duration, 0, options, [root = root, view = band] {
        root->layoutIfNeeded();
        view->setAlpha(1);
    });
}

void KeyboardBand::willHide() const {
    height->setConstant(bottomInset());
    pui::View::animate(0.3, 0, pui::AnimationOption::curveEaseOut, [root = root, view = band] {
        root->layoutIfNeeded();
        view->setAlpha(0);
    });
}

// Sets the same end state as willHide without animation, so the band ends hidden even if that
// animation was cut short.
void KeyboardBand::didHide() const {
    height->setConstant(bottomInset());
    root->layoutIfNeeded();
    band->setAlpha(0);
}

}  // namespace quorvo::recordings
