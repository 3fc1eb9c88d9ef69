#pragma once
// The recordings screen that the recordings button presents (the initial
// controller of the storyboard "Recordings"): the paged recordings
// navigation with, above it, the low-volume strip (height 0 hidden, 40
// shown) and, below it, the shared mini player (bottom offset 0 shown, -95
// hidden) and a keyboard spacer that follows the keyboard.
//
//   registerRecordingsStoryboard();   // once, at launch
//   RecordingsManager::shared()->presentRecordingsScreen(type);
//
// The mini player slides in on every "audioStateChanged" and out when the
// table asks (the call it plays was deleted). When playback starts with the
// output volume below 0.2 the strip shows; any volume change while playing
// hides it; a tap on it hides it and stops watching the volume for good.
// Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "QuorvoPlayer/AudioPlayer.hpp"
#include "QuorvoPlayer/LowVolumeView.hpp"
#include "QuorvoRecord/VolumeMonitor.hpp"
#include "QuorvoRecordingsList/RecordingsTableViewController.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::record {

class RecordingsRootViewController : public platform::ui::ViewController {
public:
    static constexpr double lowVolumeShownHeight = 40;
    static constexpr double audioPlayerHiddenOffset = -95;
    static constexpr double audioPlayerHeight = 95;
    /// Output volumes below this count as low.
    static constexpr float lowVolumeThreshold = 0.2f;

    /// `volumeMonitor` defaults to a new monitor of the audio session.
    explicit RecordingsRootViewController(std::unique_ptr<VolumeMonitor> volumeMonitor = {});
    ~RecordingsRootViewController() override;

    // The scene's views and constraints.
    std::shared_ptr<platform::ui::LayoutConstraint> constraintKeyboardSpacerViewHeight;
    std::shared_ptr<platform::ui::LayoutConstraint> constraintLowVolumeViewHeight;
    std::shared_ptr<platform::ui::LayoutConstraint> audioPlayerBottomConstraint;
    std::shared_ptr<player::AudioPlayer> audioPlayer;
    std::shared_ptr<platform::ui::View> keyboardSpacerView;
    std::shared_ptr<player::LowVolumeView> lowVolumeView;
    std::shared_ptr<platform::ui::View> rootView;
    std::weak_ptr<recordings::RecordingsNavigationController> navigationView;
    const std::unique_ptr<VolumeMonitor> volumeMonitor;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    platform::ui::StatusBarStyle preferredStatusBarStyle() const override;

    /// The embed segue: wires a recordings navigation (other controllers
    /// are ignored).
    void prepareForEmbed(const std::shared_ptr<platform::ui::ViewController>& destination);

    void onDidReceiveState();
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide();
    void keyboardDidHide();
    void showAudioPlayer();
    void hideAudioPlayer();
    void showLowVolumeView(bool animated);
    void hideLowVolumeView(bool animated);

private:
    double bottomSafeAreaInset() const;
    std::vector<platform::NotificationCenter::ObserverToken> observers_;
};

/// Registers the storyboard "Recordings": this container as its initial
/// controller, the word-search scenes, the rows.
void registerRecordingsStoryboard();

}  // namespace quorvo::record
