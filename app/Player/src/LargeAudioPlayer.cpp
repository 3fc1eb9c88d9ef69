/*
 * Runs the large player panel on top of the shared AudioPlayerManager, which holds the player, the
 * file and the playing state. Buttons, remote commands and finished drags act on that engine, and
 * its state notifications come back through onDidReceiveState to choose the icon and start or stop
 * the progress timer. While the timer runs, its ticks call updateProgress, which moves the
 * scrubber and rewrites the time labels. Callbacks kept by controls, timers and notification
 * centres reach the panel through a weak pointer to alive_, so they do nothing once it is gone.
 */
#include "QuorvoPlayer/LargeAudioPlayer.hpp"

#include <algorithm>

#include "PlaybackPosition.hpp"
#include "PlayerInterfaceFiles.hpp"
#include "QuorvoLocalization/DateHelpers.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "platform/app/Application.hpp"
#include "platform/av/RemoteCommandCenter.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/RunLoop.hpp"
#include "platform/core/Console.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/Image.hpp"

namespace quorvo::player {

using namespace platform::ui;
using managers::AnalyticsEvent;
using managers::AnalyticsManager;

namespace {

// Keeps the picture's own colours instead of the button's tint. A missing picture gives nullopt,
// which leaves the button without an image.
std::optional<Image> originalImage(const char* name) {
    auto image = Image::named(name);
    if (!image) return std::nullopt;
    return image->withRenderingMode(ImageRenderingMode::alwaysOriginal);
}

bool engineIsPlaying() {
    auto engine = AudioPlayerManager::shared();
    return engine->player && engine->player->isPlaying();
}

}  // namespace

LargeAudioPlayer::LargeAudioPlayer() : LargeAudioPlayer(Rect{}) {}

LargeAudioPlayer::LargeAudioPlayer(Rect frame) : View(frame) { setup(); }

LargeAudioPlayer::~LargeAudioPlayer() {
    // Dropped first, so that a callback arriving during the rest of the teardown finds no panel.
    alive_.reset();
    if (timerProgress) timerProgress->invalidate();
    auto center = platform::NotificationCenter::defaultCenter();
    for (auto& token : observers_) center->removeObserver(token);
    if (receivingRemoteControl_) platform::app::Application::shared()->endReceivingRemoteControlEvents();
}

// Runs from the constructor. The outlets are checked before their first use, and the engine's
// present state is shown before the panel starts listening for changes.
void LargeAudioPlayer::setup() {
    registerPlayerInterfaceFiles();
    const auto colours = palette();
    view = ui::loadHostedContent(*this, "LargeAudioPlayer");
    view->setBackgroundColor(colours.largeAudioPlayerBackgroundColor);
    setBackgroundColor(colours.largeAudioPlayerBackgroundColor);
    ui::requireOutlet(scrubber, "LargeAudioPlayer", "scrubber");
    ui::requireOutlet(remainingLabel, "LargeAudioPlayer", "remainingLabel");
    ui::requireOutlet(elapsedLabel, "LargeAudioPlayer", "elapsedLabel");
    ui::requireOutlet(playButton, "LargeAudioPlayer", "playButton");
    ui::requireOutlet(recordNameLabel, "LargeAudioPlayer", "recordNameLabel");
    ui::requireOutlet(recordDateLabel, "LargeAudioPlayer", "recordDateLabel");
    ui::requireOutlet(deleteButton, "LargeAudioPlayer", "deleteButton");
    ui::requireOutlet(rewindButton, "LargeAudioPlayer", "rewindButton");
    ui::requireOutlet(forwardButton, "LargeAudioPlayer", "forwardButton");
    ui::requireOutlet(speedButton, "LargeAudioPlayer", "speedButton");
    setAccessibilityIdentifier("LargeAudioPlayer");

    auto engine = AudioPlayerManager::shared();
    for (auto* label : {elapsedLabel.get(), remainingLabel.get()}) label->setTextColor(colours.audioPlayerTextColor);
    elapsedLabel->setText(ui::positionalTimeText(engine->player ? engine->player->currentTime() : 0.0));
    remainingLabel->setText(ui::positionalTimeText(engine->player ? engine->player->duration() : noPlayerDuration));

    forwardButton->setImage(originalImage("iconSkipForward"), ControlStates::normal);
    rewindButton->setImage(originalImage("iconPlayBack"), ControlStates::normal);
    playButton->setImage(originalImage("buttonPlay"), ControlStates::normal);
    playButton->setTintColor(colours.audioPlayerIconColor);

    recordNameLabel->setTextColor(Color::white());
    recordNameLabel->setFont(Font::systemFont(26, FontWeight::bold));
    recordNameLabel->textAlignment = TextAlignment::center;
    recordDateLabel->setTextColor(ui::colorFromHex("A5A5A5"));
    recordDateLabel->setFont(Font::systemFont(16, FontWeight::medium));
    recordDateLabel->textAlignment = TextAlignment::center;

    speedButton->setTintColor(colours.audioPlayerIconColor);
    speedButton->disabledTintColor = colours.audioPlayerDisabledColor;
    speedButton->button().setTintColor(speedButton->tintColor());

    // No shared pointer to the panel exists yet during construction, so callbacks watch alive_,
    // which holds a pointer to the panel. Locking it tells whether the panel still exists but does
    // not keep it alive.
    std::weak_ptr<LargeAudioPlayer*> weak = alive_;
    recordNameLabel->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto panel = weak.lock()) (*panel)->titleLabelPressed();
    }));
    // Labels take no touches by default, so the tap recognizer added above depends on this.
    recordNameLabel->setUserInteractionEnabled(true);

    bindControls();
    // Made over a recording already playing faster (the panel closed and
    // opened again), the button shows the rate that is heard.
    if (engine->player && engine->player->enableRate) speedButton->showValue(engine->player->rate());

    // The panel can open over an engine in any state, so it takes up the current one here instead
    // of waiting for a notification. Idle keeps the play icon and the times set above.
    switch (engine->state()) {
        case AudioPlayerState::playing:
            showPlaying();
            engine->play();
            startProgressTimer();
            break;
        case AudioPlayerState::paused:
            showPaused();
            pause();
            break;
        case AudioPlayerState::finishedPlaying: showFinished(); break;
        case AudioPlayerState::idle: break;
    }
    updateTitle();

    // Added after the first state has been shown, so notifications posted while showing it do not
    // reach this panel.
    observers_.push_back(platform::NotificationCenter::defaultCenter()->addObserver(
        std::string(audioStateChangedNotification), nullptr, [weak](const platform::Notification& n) {
            if (auto panel = weak.lock()) (*panel)->onDidReceiveState(n);
        }));
    // Remote control events are delivered to the first responder, hence becomeFirstResponder
    // below. The flag lets the destructor end only what was begun.
    platform::app::Application::shared()->beginReceivingRemoteControlEvents();
    receivingRemoteControl_ = true;
    setupRemoteCommands();
    becomeFirstResponder();

    deleteButton->setImage(originalImage("iconDelete"), ControlStates::normal);
}

// Centres the play button and places the two skip buttons at the same distance on either side, up
// to transportGap, without running into the speed and delete buttons while there is room.
void LargeAudioPlayer::layoutSubviews() {
    View::layoutSubviews();
    if (!view || !playButton || !rewindButton || !forwardButton || !speedButton || !deleteButton) return;
    Rect play = playButton->frame();
    play.origin.x = view->bounds().width() / 2 - play.width() / 2;
    Rect back = rewindButton->frame();
    Rect ahead = forwardButton->frame();
    // The tighter side decides for both. With play from 130 to 190, skip buttons 40 wide, speed
    // ending at 50 and delete starting at 280, the sides leave 40 and 50, so room is 40.
    const double room = std::min(play.minX() - speedButton->frame().maxX() - back.width(),
                                 deleteButton->frame().minX() - play.maxX() - ahead.width());
    // Half the room goes on each side of a skip button: a room of 40 gives a gap of 20 if
    // transportGap allows it. A negative room becomes 0, and the skip buttons then touch the play
    // button.
    const double gap = std::clamp(room / 2, 0.0, transportGap);
    back.origin.x = play.minX() - gap - back.width();
    ahead.origin.x = play.maxX() + gap;
    playButton->setFrame(play);
    rewindButton->setFrame(back);
    forwardButton->setFrame(ahead);
}

void LargeAudioPlayer::bindControls() {
    std::weak_ptr<LargeAudioPlayer*> weak = alive_;
    speedButton->onValueChanged = [weak](double rate) {
        if (auto panel = weak.lock()) (*panel)->speedChanged(rate);
    };
    scrubber->onValueChanged = [weak](float fraction) {
        auto panel = weak.lock();
        if (!panel) return;
        // While the thumb moves, only the display follows and the sound plays on. The engine is
        // moved once the drag is over and isDragging is false.
        if ((*panel)->scrubber->thumb->isDragging) {
            (*panel)->updateProgress();
        } else {
            (*panel)->seek(fraction);
        }
    };
}

// Sets what the playing, paused and finished looks have in common; they differ here only in the
// play button's picture.
void LargeAudioPlayer::applyCommonLook(const char* image) {
    const auto colours = palette();
    // Comes before the recognizer is switched back on below, because that step reads the thumb's
    // isEnabled, which this call sets.
    scrubber->setEnabled(true);
    scrubber->updateEnabledAppearance();
    auto& thumb = *scrubber->thumb;
    if (thumb.panGesture) {
        thumb.panGesture->setEnabled(false);  // cancels a drag in progress
        thumb.panGesture->setEnabled(thumb.isEnabled);
    }
    for (auto* label : {elapsedLabel.get(), remainingLabel.get()}) label->setTextColor(colours.audioPlayerTextColor);
    speedButton->isEnabled = true;
    speedButton->updateAppearance();
    for (auto* button : {rewindButton.get(), forwardButton.get(), playButton.get()}) button->setEnabled(true);
    playButton->imageView().setTintColor(colours.audioPlayerIconColor);
    playButton->setImage(originalImage(image), ControlStates::normal);
    auto picture = Image::named(image);
    // The disabled state uses the same picture as a template, so it takes the tint instead of its
    // own colours.
    playButton->setImage(picture ? std::optional(picture->withRenderingMode(ImageRenderingMode::alwaysTemplate))
                                 : std::nullopt,
                         ControlStates::disabled);
}

void LargeAudioPlayer::showPlaying() { applyCommonLook("buttonPause"); }

void LargeAudioPlayer::showPaused() {
    applyCommonLook("buttonPlay");
    auto engine = AudioPlayerManager::shared();
    if (engine->player && engine->player->currentTime() > 0) {
        // setValue works from the scrubber's width, so pending layout is finished first.
        layoutIfNeeded();
        if (!scrubber->thumb->isDragging) {
            // Moves without animation: 30 seconds into a recording of 120 puts the thumb at 0.25.
            // A thumb under the finger is left alone.
            scrubber->setValue(static_cast<float>(engine->player->currentTime() / engine->player->duration()),
                               std::nullopt, scrubber->value());
        }
    }
}

void LargeAudioPlayer::showFinished() {
    applyCommonLook("buttonPlay");
    if (!scrubber->thumb->isDragging) scrubber->setValue(0, std::nullopt, scrubber->value());
    // Stopped so that no later tick overwrites the reset position and time.
    if (timerProgress) timerProgress->invalidate();
    elapsedLabel->setText(std::string("0:00"));
}

// The state arrives as its raw string. A notification without one, or with a value not compared
// here, changes nothing.
void LargeAudioPlayer::onDidReceiveState(const platform::Notification& notification) {
    const auto* state = notification.userInfoValue<std::string>(audioStateKey);
    if (!state) return;
    if (*state == rawValue(AudioPlayerState::playing)) {
        showPlaying();
        AudioPlayerManager::shared()->play();
        startProgressTimer();
    } else if (*state == rawValue(AudioPlayerState::paused)) {
        showPaused();
        // Returns early when the engine is already silent and then leaves the timer running, which
        // is why the timer is stopped separately below.
        pause();
        // Paused elsewhere too (the mini player, the lock screen, a call
        // coming in): the progress stands still with the recording.
        stopProgressTimer();
    } else if (*state == rawValue(AudioPlayerState::finishedPlaying)) {
        showFinished();
    }
}

// Does nothing unless the engine is playing, so the code that reacts to a pause can call it
// without pausing the engine a second time.
void LargeAudioPlayer::pause() {
    if (!engineIsPlaying()) return;
    AudioPlayerManager::shared()->pause();
    stopProgressTimer();
}

// Asks the engine, not the icon, which way to switch, so it stays right after a change made
// elsewhere. The icon is not touched here; it follows with the state notification.
void LargeAudioPlayer::pressedPlay() {
    if (engineIsPlaying()) {
        AnalyticsManager::shared()->trackEvent(AnalyticsEvent::audioPlayerPause);
        pause();
    } else {
        AnalyticsManager::shared()->trackEvent(AnalyticsEvent::audioPlayerPlay);
        AudioPlayerManager::shared()->play();
        startProgressTimer();
    }
}

void LargeAudioPlayer::stopProgressTimer() {
    // A scheduled timer is held by the run loop, so releasing the pointer alone would leave it
    // firing.
    if (timerProgress) timerProgress->invalidate();
    timerProgress.reset();
}

void LargeAudioPlayer::startProgressTimer() {
    // One start of playback can lead here twice, from the button and from the notification.
    // Stopping first keeps a single timer running.
    stopProgressTimer();
    std::weak_ptr<LargeAudioPlayer*> weak = alive_;
    timerProgress = platform::Timer::scheduledTimer(progressUpdateInterval, true, [weak](platform::Timer&) {
        if (auto panel = weak.lock()) (*panel)->updateProgress();
    });
    // Common mode keeps the ticks coming while the run loop is tracking touches, as during
    // scrolling.
    platform::RunLoop::main().add(timerProgress, platform::RunLoop::Mode::common);
}

// Serves the timer as well as seeks and skips, so the display is also right while the timer stands
// still. The right-hand text is the full duration, not the time left.
void LargeAudioPlayer::updateProgress() {
    auto engine = AudioPlayerManager::shared();
    engine->publishNowPlayingInfo();
    double t = engine->player ? engine->player->currentTime() : 0.0;
    const double duration = engine->player ? engine->player->duration() : noPlayerDuration;
    remainingLabel->setText(ui::positionalTimeText(duration));
    if (scrubber->thumb->isDragging) {
        // During a drag the label previews the thumb's position: 0.4 of 200 seconds shows 80
        // seconds, wherever the sound is.
        t = duration * static_cast<double>(scrubber->value());
    } else {
        // The move is animated over one timer interval, so the thumb glides from tick to tick
        // instead of jumping. Without a player this is 0 / 0.01, which is 0.
        scrubber->setValue(static_cast<float>(t / duration), progressUpdateInterval, scrubber->value());
    }
    elapsedLabel->setText(ui::positionalTimeText(t));
}

// Takes a fraction of the duration, so 0.25 of 200 seconds goes to 50. The new time is set before
// the announcement so that listeners can read it from the player.
void LargeAudioPlayer::seek(float fraction) {
    auto engine = AudioPlayerManager::shared();
    if (engine->player) engine->player->setCurrentTime(engine->player->duration() * static_cast<double>(fraction));
    postCurrentTimeChanged();
    updateProgress();
}

void LargeAudioPlayer::rewind() {
    auto engine = AudioPlayerManager::shared();
    if (engine->player) engine->player->setCurrentTime(engine->player->currentTime() - skipValue);
    postCurrentTimeChanged();
    updateProgress();
}

void LargeAudioPlayer::forward() {
    auto engine = AudioPlayerManager::shared();
    // With a skip of 15 seconds, say, in a recording of 60, a start at 50 would reach 65 and lands
    // at 59.5 instead, while a start at 45 reaches exactly 60 and stays there.
    const double t = forwardTarget(engine->player ? engine->player->currentTime() : 0.0, skipValue,
                                   engine->player ? engine->player->duration() : noPlayerDuration);
    if (engine->player) engine->player->setCurrentTime(t);
    postCurrentTimeChanged();
    updateProgress();
}

// The event is tracked here and not in rewind, because remoteControlReceived calls rewind too and
// would be counted as a tap.
void LargeAudioPlayer::rewindButtonTapped() {
    AnalyticsManager::shared()->trackEvent(AnalyticsEvent::audioPlayerRewind);
    rewind();
}

void LargeAudioPlayer::forwardButtonTapped() {
    AnalyticsManager::shared()->trackEvent(AnalyticsEvent::audioPlayerFastForward);
    forward();
}

void LargeAudioPlayer::speedChanged(double rate) {
    AnalyticsManager::shared()->trackEvent(AnalyticsEvent::audioPlayerPlaybackSpeed);
    auto engine = AudioPlayerManager::shared();
    if (engine->player) {
        engine->player->setRate(static_cast<float>(rate));
    } else {
        platform::console::print("RATE - There is no active player");
    }
}

void LargeAudioPlayer::loadWaveform() {
    auto engine = AudioPlayerManager::shared();
    if (!engine->fileUrl) return;
    // Gives the scrubber its width before load derives the number of bars from it.
    layoutIfNeeded();
    // The hand-over holds the panel until it runs, as the platform's block does.
    auto panel = std::static_pointer_cast<LargeAudioPlayer>(shared_from_this());
    platform::DispatchQueue::main().async([panel, url = *engine->fileUrl] { panel->scrubber->load(url); });
}

void LargeAudioPlayer::updateTitle() {
    auto engine = AudioPlayerManager::shared();
    const auto& call = engine->call;
    // A missing call, a missing label and an empty label all lead to the localized untitled text.
    recordNameLabel->setText(call && call->label && !call->label->empty() ? *call->label
                                                                          : ui::localized("label.untitled_recording"));
    recordDateLabel->setText(engine->formattedDate());
}

void LargeAudioPlayer::deleteButtonPressed() {
    if (onDelete) onDelete();
}

void LargeAudioPlayer::titleLabelPressed() {
    if (onTitlePressed) onTitlePressed();
}

void LargeAudioPlayer::setupRemoteCommands() {
    auto& center = platform::av::RemoteCommandCenter::shared();
    std::weak_ptr<LargeAudioPlayer*> weak = alive_;
    // Acts only while the panel exists, yet reports success either way. The target stays harmless
    // to the timer because it goes through the weak pointer.
    center.playCommand.addTarget([weak](const platform::av::RemoteCommandEvent&) {
        if (auto panel = weak.lock()) {
            AudioPlayerManager::shared()->play();
            (*panel)->startProgressTimer();
        }
        return platform::av::RemoteCommandHandlerStatus::success;
    });
    center.pauseCommand.addTarget([weak](const platform::av::RemoteCommandEvent&) {
        if (auto panel = weak.lock(); panel && engineIsPlaying()) {
            AudioPlayerManager::shared()->pause();
            (*panel)->stopProgressTimer();
        }
        return platform::av::RemoteCommandHandlerStatus::success;
    });
}

// Handles the older event route beside the command targets. Stop is treated as a pause, so the
// position is kept, and the start of a seek makes one skip; subtypes not listed, and a null event,
// are ignored.
void LargeAudioPlayer::remoteControlReceived(const Event* event) {
    if (!event) return;
    switch (event->subtype) {
        case EventSubtype::remoteControlPlay:
            AudioPlayerManager::shared()->play();
            startProgressTimer();
            break;
        case EventSubtype::remoteControlPause:
        case EventSubtype::remoteControlStop: pause(); break;
        case EventSubtype::remoteControlTogglePlayPause:
            if (engineIsPlaying()) {
                pause();
            } else {
                AudioPlayerManager::shared()->play();
                startProgressTimer();
            }
            break;
        case EventSubtype::remoteControlBeginSeekingBackward: rewind(); break;
        case EventSubtype::remoteControlBeginSeekingForward: forward(); break;
        default: break;
    }
}

}  // namespace quorvo::player
