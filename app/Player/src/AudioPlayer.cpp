/*
 * Drives the mini player bar, which loads its content from the interface file "AudioPlayer" and
 * passes taps, remote commands and seeks on to the shared AudioPlayerManager. Control runs in a
 * loop: a tap calls the manager, the manager posts its new state, and onDidReceiveState() redraws
 * the bar through the same methods the tap used. That loop ends because the manager posts nothing
 * when its state stays the same. Callbacks reach the bar through the weak token alive_, so one
 * that fires after the bar is gone does nothing. Position and length are read from the manager's
 * player at the moment of use, not kept here.
 */
#include "QuorvoPlayer/AudioPlayer.hpp"

#include <iterator>

#include "PlaybackPosition.hpp"
#include "PlayerInterfaceFiles.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoUI/DurationText.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "platform/app/Application.hpp"
#include "platform/av/RemoteCommandCenter.hpp"
#include "platform/concurrency/RunLoop.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/Image.hpp"

namespace quorvo::player {

using namespace platform::ui;
using managers::AnalyticsEvent;
using managers::AnalyticsManager;

namespace {

// Template mode drops the image's own colours, so the tint that applyLook() sets on the button
// decides how the icon looks. A name without an image gives nullopt.
std::optional<Image> templateImage(const char* name) {
    auto image = Image::named(name);
    if (!image) return std::nullopt;
    return image->withRenderingMode(ImageRenderingMode::alwaysTemplate);
}

}  // namespace

// Made at its interface file's size, so that the content follows the size
// the screen gives the bar from there.
AudioPlayer::AudioPlayer() : AudioPlayer(Rect{0, 0, 375, 64}) {}

AudioPlayer::AudioPlayer(Rect frame) : View(frame) { setup(); }

AudioPlayer::~AudioPlayer() {
    // Dropped first, so that a timer, gesture or notification callback arriving during the
    // teardown fails its lock() and cannot reach a half-destroyed bar.
    alive_.reset();
    if (timerProgress) timerProgress->invalidate();
    auto center = platform::NotificationCenter::defaultCenter();
    for (auto& token : observers_) center->removeObserver(token);
    // The flag pairs this call with the begin call in setup(); a bar that never got that far ends
    // nothing.
    if (receivingRemoteControl_) platform::app::Application::shared()->endReceivingRemoteControlEvents();
}

namespace {
/// The narrowest title the bar keeps beside the playing indicator.
constexpr double minimumTitleWidth = 72;
}  // namespace

// Tries the roomy row first and closes it up when the title comes out narrower than
// minimumTitleWidth: at 80 points the first pass stands, at 60 the second one runs. The compact
// result is kept whatever title width it gives. Starting with the roomy row on each layout lets
// the bar open up again once it gets wider.
void AudioPlayer::layoutSubviews() {
    View::layoutSubviews();
    if (!view) return;
    for (const bool compact : {false, true}) {
        placeRow(compact);
        // The title's width is a result of this inner layout, so it has to run before the width is
        // measured below.
        view->setNeedsLayout();
        view->layoutIfNeeded();
        if (titleLabel->frame().width() >= minimumTitleWidth) return;
    }
}

// Moves the row's frames by hand. The roomy form restores the positions setup() recorded, while
// the compact form packs the three buttons edge to edge from the left and lays the hidden
// indicator under the last one. With a margin of 8, three buttons 40 wide and an indicator 20
// wide, x ends at 128 and the indicator starts at 100. Its trailing edge is then 120, and a title
// 16 further on starts at 136, 8 after the last button.
void AudioPlayer::placeRow(bool compact) {
    // Closed up, the edges and the title's sides keep half the file's margin.
    const double margin = rowX_[0] / 2;
    View* row[] = {playButton.get(), skipBackButton.get(), skipForwardButton.get(), playingIndicatorView.get()};
    double x = margin;
    for (std::size_t i = 0; i < std::size(row); ++i) {
        Rect frame = row[i]->frame();
        if (!compact) {
            frame.origin.x = rowX_[i];
        } else if (row[i] == playingIndicatorView.get()) {
            // Its trailing edge, which the title follows by twice the margin.
            frame.origin.x = x - margin - frame.width();
        } else {
            frame.origin.x = x;
            x += frame.width();
        }
        row[i]->setFrame(frame);
    }
    // In the compact form the indicator's frame overlaps the last button, so it must not be seen
    // there; it serves just to position the title.
    playingIndicatorView->setHidden(compact);
    // Without a share button setup() records no trailingX_, so the full-screen button keeps the
    // position it has.
    if (!shareButton) return;
    const double width = view->bounds().width();
    Rect full = showFullScreenButton->frame();
    Rect share = shareButton->frame();
    // trailingX_ holds distances from the right edge, which keeps the two buttons on that edge at
    // any width. A button at 331 in content 375 wide has the distance 44, so at a width of 320 it
    // goes to 276. Compact, the full-screen button sits one margin from the edge and the share
    // button directly before it.
    full.origin.x = compact ? width - margin - full.width() : width - trailingX_[1];
    share.origin.x = compact ? full.minX() - share.width() : width - trailingX_[0];
    showFullScreenButton->setFrame(full);
    shareButton->setFrame(share);
}

// The order matters here: outlets are checked before their first use, the file's positions are
// recorded before a layout can move them, and the manager is unloaded before this bar observes it.
void AudioPlayer::setup() {
    registerPlayerInterfaceFiles();
    view = ui::loadHostedContent(*this, "AudioPlayer");
    view->setBackgroundColor(palette().audioPlayerBackgroundColor);
    // These outlets are used below without a null test. The share button is left out because it is
    // optional, and the code that uses it tests for it.
    for (auto [outlet, name] : {std::pair<bool, const char*>{playButton != nullptr, "playButton"},
                                {skipBackButton != nullptr, "skipBackButton"},
                                {skipForwardButton != nullptr, "skipForwardButton"},
                                {titleLabel != nullptr, "titleLabel"},
                                {durationLabel != nullptr, "durationLabel"},
                                {showFullScreenButton != nullptr, "showFullScreenButton"},
                                {progressView != nullptr, "progressView"},
                                {playingIndicatorView != nullptr, "playingIndicatorView"}}) {
        if (!outlet) ui::missingOutlet("AudioPlayer", name);
    }
    setAccessibilityIdentifier("AudioPlayer");
    // placeRow() overwrites these frames, so the positions from the interface file have to be read
    // before the first layout pass and kept.
    rowX_ = {playButton->frame().minX(), skipBackButton->frame().minX(), skipForwardButton->frame().minX(),
             playingIndicatorView->frame().minX()};
    // The progress view spans the content, as wide as the file made it.
    if (shareButton) {
        trailingX_ = {progressView->frame().maxX() - shareButton->frame().minX(),
                      progressView->frame().maxX() - showFullScreenButton->frame().minX()};
    }
    setupSkipButtons();
    // Runs before the observers are added, so the state change that stopping a loaded player posts
    // does not come back to this bar; showIdle() then sets the look directly.
    resetPlayer();
    showIdle();
    progressView->trackTintColor = palette().audioPlayerProgressViewTrackTintColor;
    progressView->progressTintColor = palette().audioPlayerProgressViewProgressColor;
    progressView->setProgress(0, false);
    titleLabel->setText(std::string());
    titleLabel->setTextColor(palette().audioPlayerTiteTextColor);
    titleLabel->setFont(Font::systemFont(16, FontWeight::bold));
    durationLabel->setText(std::string());
    durationLabel->setTextColor(palette().audioPlayerDurationTextColor);
    durationLabel->setFont(Font::systemFont(16));
    showFullScreenButton->setImage(Image::named("iconArrowUp"), ControlStates::normal);
    showFullScreenButton->setTintColor(palette().audioPlayerFullScreenButtonTintColor);

    // The closures below hold this weak token instead of `this`, since the recognizers and the
    // notification center can hold on to them independently of the bar's lifetime.
    std::weak_ptr<AudioPlayer*> weak = alive_;
    auto up = std::make_shared<SwipeGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto bar = weak.lock()) (*bar)->handleSwipeUpGesture();
    });
    up->direction = SwipeDirection::up;
    auto down = std::make_shared<SwipeGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto bar = weak.lock()) (*bar)->handleSwipeDownGesture();
    });
    down->direction = SwipeDirection::down;
    view->addGestureRecognizer(up);
    view->addGestureRecognizer(down);

    auto center = platform::NotificationCenter::defaultCenter();
    // The tokens are kept because the destructor needs them to remove the observers.
    observers_.push_back(center->addObserver(std::string(audioStateChangedNotification), nullptr,
                                             [weak](const platform::Notification& n) {
                                                 if (auto bar = weak.lock()) (*bar)->onDidReceiveState(n);
                                             }));
    observers_.push_back(center->addObserver(std::string(recordingLabelChangedNotification), nullptr,
                                             [weak](const platform::Notification& n) {
                                                 if (auto bar = weak.lock()) (*bar)->updateTitle(n);
                                             }));
    observers_.push_back(center->addObserver(std::string(currentTimeChangedNotification), nullptr,
                                             [weak](const platform::Notification&) {
                                                 if (auto bar = weak.lock()) (*bar)->updateProgress();
                                             }));
    platform::app::Application::shared()->beginReceivingRemoteControlEvents();
    receivingRemoteControl_ = true;
    setupRemoteCommands();
    // Remote control events are delivered to the first responder, so remoteControlReceived()
    // depends on this.
    becomeFirstResponder();
}

// setForward() loads the seconds stored for its direction, so both buttons call it. The analytics
// events are sent from these closures and not from skipBack() or skipForward(), so a skip that
// comes from a remote control is not counted as a tap.
void AudioPlayer::setupSkipButtons() {
    skipBackButton->setForward(false);
    skipForwardButton->setForward(true);
    skipBackButton->setTintColor(palette().audioPlayerIconColor);
    skipForwardButton->setTintColor(palette().audioPlayerIconColor);
    std::weak_ptr<AudioPlayer*> weak = alive_;
    skipBackButton->onPressed = [weak] {
        if (auto bar = weak.lock()) {
            AnalyticsManager::shared()->trackEvent(AnalyticsEvent::audioPlayerRewind);
            (*bar)->skipBack();
        }
    };
    skipForwardButton->onPressed = [weak] {
        if (auto bar = weak.lock()) {
            AnalyticsManager::shared()->trackEvent(AnalyticsEvent::audioPlayerFastForward);
            (*bar)->skipForward();
        }
    };
}

// Unloads the manager the whole app shares, so making a bar ends whatever was playing before.
void AudioPlayer::resetPlayer() {
    if (timerProgress) timerProgress->invalidate();
    AudioPlayerManager::shared()->unload();
}

// Sets the controls in one step for the playing, paused and idle looks. isEnabled on a skip button
// is a plain field, so updateEnabledAppearance() has to follow it. The play button gets the same
// image for its normal and disabled states, which leaves the tint to tell them apart.
void AudioPlayer::applyLook(bool controlsEnabled, const char* image, const Color& tint) {
    for (auto& skip : {skipBackButton, skipForwardButton}) {
        skip->isEnabled = controlsEnabled;
        skip->updateEnabledAppearance();
    }
    playButton->setEnabled(controlsEnabled);
    playButton->setImage(templateImage(image), ControlStates::normal);
    playButton->setImage(templateImage(image), ControlStates::disabled);
    playButton->setTintColor(tint);
}

// Starts or resumes playback and shows it. It can run twice for one tap: play() posts "playing",
// onDidReceiveState() calls this method again, and the inner play() finds the state unchanged and
// posts nothing. Every step therefore has to stand being repeated.
void AudioPlayer::refreshForLoadedPlayer() {
    auto engine = AudioPlayerManager::shared();
    engine->play();
    startProgressTimer();
    playingIndicatorView->startAnimating();
    applyLook(true, "bigIconPause", palette().audioPlayerIconColor);
    refreshTitle();
    // One unit, as the library writes the bar's duration when it shows again:
    // the same recording reads the same on the bar at any moment.
    durationLabel->setText(ui::durationText(engine->player ? engine->player->duration() : noPlayerDuration));
}

void AudioPlayer::pause() {
    AudioPlayerManager::shared()->pause();
    if (timerProgress) timerProgress->invalidate();
    // startProgressTimer() returns early while this pointer is set, so an invalidated timer left
    // here would keep the progress from moving after a resume.
    timerProgress.reset();
    playingIndicatorView->stopAnimating();
    applyLook(true, "bigIconPlay", palette().audioPlayerIconColor);
}

void AudioPlayer::showIdle() { applyLook(false, "bigIconPlay", palette().audioPlayerDisabledColor); }

void AudioPlayer::startProgressTimer() {
    // One start can come through here twice, and a second timer would replace the pointer to the
    // first and leave it running with nothing to invalidate it.
    if (timerProgress) return;
    std::weak_ptr<AudioPlayer*> weak = alive_;
    timerProgress = platform::Timer::scheduledTimer(progressUpdateInterval, true, [weak](platform::Timer&) {
        if (auto bar = weak.lock()) (*bar)->updateProgress();
    });
    // The common modes keep the timer firing while the user scrolls, when the main run loop leaves
    // its default mode.
    platform::RunLoop::main().add(timerProgress, platform::RunLoop::Mode::common);
}

// Draws the played fraction without animation: 30 s of a 120 s recording gives 0.25. Without a
// player the time is 0 and noPlayerDuration takes the place of the length.
void AudioPlayer::updateProgress() {
    auto engine = AudioPlayerManager::shared();
    const auto current = engine->player ? static_cast<float>(engine->player->currentTime()) : 0.0F;
    const auto duration = engine->player ? static_cast<float>(engine->player->duration()) : static_cast<float>(noPlayerDuration);
    progressView->setProgress(current / duration, false);
}

// A missing or empty label falls back to the call's formatted date, which is itself empty when no
// call is loaded.
void AudioPlayer::refreshTitle() {
    auto engine = AudioPlayerManager::shared();
    const auto& call = engine->call;
    titleLabel->setText(call && call->label && !call->label->empty() ? *call->label : engine->formattedDate());
}

// Ignores a renamed call that is not the loaded one, compared by id. The new label is taken from
// the notification because this method does not update the manager's own copy of the call.
void AudioPlayer::updateTitle(const platform::Notification& notification) {
    const auto* updated = notification.userInfoValue<sdk::Call>(updatedCallKey);
    auto engine = AudioPlayerManager::shared();
    if (!updated || !engine->call || engine->call->id != updated->id) return;
    titleLabel->setText(updated->label && !updated->label->empty() ? *updated->label : engine->formattedDate());
}

// States arrive as the strings rawValue() gives, and a missing or unknown one changes nothing. On
// "finishedPlaying" the pause() call also moves the manager on to paused, which posts once more
// and runs the paused branch inside this one.
void AudioPlayer::onDidReceiveState(const platform::Notification& notification) {
    const auto* state = notification.userInfoValue<std::string>(audioStateKey);
    if (!state) return;
    if (*state == rawValue(AudioPlayerState::idle)) {
        showIdle();
    } else if (*state == rawValue(AudioPlayerState::playing)) {
        refreshForLoadedPlayer();
        if (onPlaying) onPlaying();
    } else if (*state == rawValue(AudioPlayerState::paused)) {
        pause();
    } else if (*state == rawValue(AudioPlayerState::finishedPlaying)) {
        pause();
        // The last tick fell short of the end; a finished player is back at
        // its start, and so is the bar (the large player's waveform too).
        updateProgress();
    }
}

// Asks the player itself whether it is sounding, not the manager's state. The event is sent here,
// so the remote toggle, which has its own copy of this choice, sends none.
void AudioPlayer::togglePlayPause() {
    auto engine = AudioPlayerManager::shared();
    if (engine->player && engine->player->isPlaying()) {
        AnalyticsManager::shared()->trackEvent(AnalyticsEvent::audioPlayerPause);
        pause();
    } else {
        AnalyticsManager::shared()->trackEvent(AnalyticsEvent::audioPlayerPlay);
        refreshForLoadedPlayer();
    }
}

void AudioPlayer::skipForward() {
    auto engine = AudioPlayerManager::shared();
    // Time and length are read before the player moves. Without a player the target is worked out
    // from 0 and noPlayerDuration and then not used.
    const double t = forwardTarget(engine->player ? engine->player->currentTime() : 0.0,
                                   static_cast<double>(skipForwardButton->value()),
                                   engine->player ? engine->player->duration() : noPlayerDuration);
    updateProgress();
    if (engine->player) engine->player->setCurrentTime(t);
    postCurrentTimeChanged();
}

// Goes back by the seconds the button shows: from 40 s with 15 chosen, to 25 s. The progress is
// drawn after the seek so that it shows the new time.
void AudioPlayer::skipBack() {
    auto engine = AudioPlayerManager::shared();
    const double t = (engine->player ? engine->player->currentTime() : 0.0) - static_cast<double>(skipBackButton->value());
    if (engine->player) engine->player->setCurrentTime(t);
    postCurrentTimeChanged();
    updateProgress();
}

// Takes a share of the length, not seconds: 0.25 of a 120 s recording seeks to 30 s. The time
// change is posted even when no player is loaded.
void AudioPlayer::seek(float fraction) {
    auto engine = AudioPlayerManager::shared();
    if (engine->player) engine->player->setCurrentTime(engine->player->duration() * static_cast<double>(fraction));
    postCurrentTimeChanged();
    updateProgress();
}

// The command center is shared by the app and can hold these handlers longer than the bar lives. A
// handler that runs after the bar is gone does nothing and still reports success.
void AudioPlayer::setupRemoteCommands() {
    auto& center = platform::av::RemoteCommandCenter::shared();
    std::weak_ptr<AudioPlayer*> weak = alive_;
    center.playCommand.addTarget([weak](const platform::av::RemoteCommandEvent&) {
        if (auto bar = weak.lock()) (*bar)->refreshForLoadedPlayer();
        return platform::av::RemoteCommandHandlerStatus::success;
    });
    center.pauseCommand.addTarget([weak](const platform::av::RemoteCommandEvent&) {
        if (auto bar = weak.lock()) (*bar)->pause();
        return platform::av::RemoteCommandHandlerStatus::success;
    });
}

void AudioPlayer::remoteControlReceived(const Event* event) {
    if (!event) return;
    switch (event->subtype) {
        case EventSubtype::remoteControlPlay: refreshForLoadedPlayer(); break;
        case EventSubtype::remoteControlPause:
        case EventSubtype::remoteControlStop: pause(); break;
        case EventSubtype::remoteControlTogglePlayPause: {
            auto engine = AudioPlayerManager::shared();
            if (engine->player && engine->player->isPlaying()) {
                pause();
            } else {
                refreshForLoadedPlayer();
            }
            break;
        }
        // One skip is made when seeking begins. The matching end event falls to the default
        // branch, so holding the control does not skip again.
        case EventSubtype::remoteControlBeginSeekingBackward: skipBack(); break;
        case EventSubtype::remoteControlBeginSeekingForward: skipForward(); break;
        default: break;
    }
}

void AudioPlayer::pressedShare() {
    if (onShare) onShare();
}

void AudioPlayer::showFullScreenButonTapped() {
    if (onFullScreenTapped) onFullScreenTapped();
}

void AudioPlayer::handleSwipeUpGesture() {
    if (onFullScreenTapped) onFullScreenTapped();
}

// Just reports the gesture: playback goes on unless the owner's onDismiss stops it.
void AudioPlayer::handleSwipeDownGesture() {
    if (onDismiss) onDismiss();
}

}  // namespace quorvo::player
