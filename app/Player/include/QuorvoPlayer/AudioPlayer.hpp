#pragma once
// The mini player bar of the recordings screens (interface file
// "AudioPlayer": outlets `playButton`, `skipBackButton`, `skipForwardButton`,
// `titleLabel`, `durationLabel`, `showFullScreenButton`, `progressView`,
// `playingIndicatorView`, and a share button). It drives the one playback
// engine (AudioPlayerManager) and follows its "audioStateChanged", so every
// bar shows the engine's state: idle (controls disabled), playing (pause
// image, progress ticking every `progressUpdateInterval`, indicator
// animating) or paused (play image; also after "finishedPlaying").
//
//   auto bar = std::make_shared<AudioPlayer>(frame);   // stops what the engine plays
//   engine->call = call; engine->load(url);            // the host loads the recording,
//   bar->refreshForLoadedPlayer();                     // then shows it playing
//
// Skipping forward past the end lands half a second before it. The bar is
// first responder and receives the lock screen's remote-control events and
// commands while it lives; share, full screen (button or swipe up) and
// dismiss (swipe down) go to the host's closures. The label of the current
// call follows "RecordingsManager.NotificationRecordingLabelChanged" (user
// info "updatedCall": the sdk::Call). Main thread only.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "QuorvoPlayer/PlayingIndicatorView.hpp"
#include "QuorvoPlayer/SkipButton.hpp"
#include "platform/concurrency/Timer.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/ProgressView.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::player {

/// Posted by the recordings store when a call's label changed.
inline constexpr std::string_view recordingLabelChangedNotification = "RecordingsManager.NotificationRecordingLabelChanged";
/// Its user-info key: the changed sdk::Call.
inline constexpr std::string_view updatedCallKey = "updatedCall";

class AudioPlayer : public platform::ui::View {
public:
    AudioPlayer();
    explicit AudioPlayer(platform::ui::Rect frame);
    ~AudioPlayer() override;

    std::shared_ptr<platform::ui::Button> playButton;
    std::shared_ptr<SkipButton> skipBackButton;
    std::shared_ptr<SkipButton> skipForwardButton;
    std::shared_ptr<platform::ui::View> view;
    std::shared_ptr<platform::ui::Label> titleLabel;
    std::shared_ptr<platform::ui::Label> durationLabel;
    std::shared_ptr<platform::ui::Button> showFullScreenButton;
    std::shared_ptr<platform::ui::Button> shareButton;
    std::shared_ptr<platform::ui::ProgressView> progressView;
    std::shared_ptr<PlayingIndicatorView> playingIndicatorView;
    std::function<void()> onShare;
    std::function<void()> onFullScreenTapped;
    std::function<void()> onDismiss;
    std::function<void()> onPlaying;
    double progressUpdateInterval = 0.1;
    std::shared_ptr<platform::Timer> timerProgress;

    /// The playing look: asks the engine to play, shows title and duration.
    void refreshForLoadedPlayer();
    /// The paused look: asks the engine to pause.
    void pause();
    /// Controls disabled, play image.
    void showIdle();
    void refreshTitle();
    void updateProgress();
    /// Moves the engine's player to `fraction` of the duration.
    void seek(float fraction);
    void skipForward();
    void skipBack();
    void togglePlayPause();

    // Actions of the interface file and the system.
    void pressedPlay() { togglePlayPause(); }
    void pressedShare();
    void showFullScreenButonTapped();
    void handleSwipeUpGesture();
    void handleSwipeDownGesture();
    void onDidReceiveState(const platform::Notification& notification);
    void updateTitle(const platform::Notification& notification);

    /// The interface file's row; on a bar too narrow for the title beside the
    /// playing indicator (a 320-point screen) the indicator makes way and the
    /// buttons close up to the edges, each still a whole touch target.
    void layoutSubviews() override;

    bool canBecomeFirstResponder() const override { return true; }
    void remoteControlReceived(const platform::ui::Event* event) override;
    void prepareForInterfaceBuilder() override { setup(); }

private:
    void setup();
    /// The buttons and the indicator where the interface file puts them, or
    /// closed up with the indicator hidden.
    void placeRow(bool compact);
    void setupSkipButtons();
    void resetPlayer();
    void startProgressTimer();
    void setupRemoteCommands();
    void applyLook(bool controlsEnabled, const char* image, const platform::ui::Color& tint);

    // A weak handle on this bar that works from the constructor on.
    std::shared_ptr<AudioPlayer*> alive_ = std::make_shared<AudioPlayer*>(this);
    std::vector<platform::NotificationCenter::ObserverToken> observers_;
    bool receivingRemoteControl_ = false;
    /// The x of the play and skip buttons and of the indicator in the
    /// interface file, and the share and full-screen buttons' distances from
    /// the bar's trailing edge.
    std::array<double, 4> rowX_{};
    std::array<double, 2> trailingX_{};
};

}  // namespace quorvo::player
