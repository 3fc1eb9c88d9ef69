#pragma once
// The player panel of the full-screen player screen (interface file
// "LargeAudioPlayer"): title and date, the waveform scrubber with the
// elapsed time and the duration, play/pause, rewind and forward by
// `skipValue` seconds, the playback-rate button and delete. It drives the
// one playback engine, mirrors its state at set-up and follows
// "audioStateChanged" afterwards, refreshes labels, scrubber and the lock
// screen's now-playing information every `progressUpdateInterval` while
// playing, and answers remote-control events and commands while it lives.
// Every position change it makes is announced with "currentTimeChanged".
//
//   auto panel = std::make_shared<LargeAudioPlayer>(frame);
//   panel->onDelete = [..] { confirmDelete(); };
//   panel->onTitlePressed = [..] { rename(); };
//   panel->loadWaveform();                 // once it is in its screen
//
// Dragging the scrubber's thumb moves only the elapsed label; the release
// seeks. Forward past the end lands half a second before it; rewind has no
// lower bound (the platform player clamps). Without a loaded player every
// control still works: the rate tap writes "RATE - There is no active
// player", and skips only refresh the labels. Identifiers:
// "LargeAudioPlayer", "LargeAudioPlayerPlay", "LargeAudioPlayerRewind",
// "LargeAudioPlayerForward", "LargeAudioPlayerSpeed", "LargeAudioPlayerDelete",
// "LargeAudioPlayerTitle", "LargeAudioPlayerDate", "LargeAudioPlayerElapsed",
// "LargeAudioPlayerDuration", "LargeAudioPlayerScrubber". Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "QuorvoPlayer/AudioScrubber.hpp"
#include "QuorvoPlayer/SpeedButton.hpp"
#include "platform/concurrency/Timer.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::player {

class LargeAudioPlayer : public platform::ui::View {
public:
    LargeAudioPlayer();
    explicit LargeAudioPlayer(platform::ui::Rect frame);
    ~LargeAudioPlayer() override;

    std::shared_ptr<AudioScrubber> scrubber;
    std::shared_ptr<platform::ui::Label> remainingLabel;
    std::shared_ptr<platform::ui::Label> elapsedLabel;
    std::shared_ptr<platform::ui::Button> playButton;
    std::shared_ptr<platform::ui::Label> recordNameLabel;
    std::shared_ptr<platform::ui::Label> recordDateLabel;
    std::shared_ptr<platform::ui::Button> deleteButton;
    std::shared_ptr<platform::ui::Button> rewindButton;
    std::shared_ptr<platform::ui::Button> forwardButton;
    std::shared_ptr<SpeedButton> speedButton;
    std::shared_ptr<platform::ui::View> view;
    std::function<void()> onDelete;
    std::function<void()> onTitlePressed;
    double progressUpdateInterval = 0.1;
    std::shared_ptr<platform::Timer> timerProgress;
    double skipValue = 15;
    /// The space between play and each skip button, narrowed (down to none)
    /// on a panel too narrow for it between the speed and delete buttons.
    double transportGap = 8;

    /// Pauses the engine and stops the timer, only when it plays.
    void pause();
    void startProgressTimer();
    void stopProgressTimer();
    /// Hands the engine's file to the scrubber on the next main-queue turn.
    void loadWaveform();
    void onDidReceiveState(const platform::Notification& notification);
    /// Moves the engine's player to `fraction` of the duration.
    void seek(float fraction);
    void forward();
    void rewind();
    void updateProgress();
    void showFinished();
    void showPaused();
    void showPlaying();
    void updateTitle();

    // Actions of the interface file.
    void pressedPlay();
    void deleteButtonPressed();
    void forwardButtonTapped();
    void rewindButtonTapped();
    void titleLabelPressed();
    void speedChanged(double rate);

    /// Play at the panel's middle, rewind and forward beside it (see
    /// `transportGap`), so that no control covers another on a narrow screen.
    void layoutSubviews() override;

    bool canBecomeFirstResponder() const override { return true; }
    void remoteControlReceived(const platform::ui::Event* event) override;
    void prepareForInterfaceBuilder() override { setup(); }

private:
    void setup();
    void bindControls();
    void setupRemoteCommands();
    void applyCommonLook(const char* image);

    // A weak handle on this panel that works from the constructor on.
    std::shared_ptr<LargeAudioPlayer*> alive_ = std::make_shared<LargeAudioPlayer*>(this);
    std::vector<platform::NotificationCenter::ObserverToken> observers_;
    bool receivingRemoteControl_ = false;
};

}  // namespace quorvo::player
