#pragma once
// The paged table of the user's recordings (storyboard "Recordings", root of
// `RecordingsNavigationController`): one "recording" row per call of the
// shared store in its order, then, while the store has a next page, a "sync"
// row that asks for that page 0.35 s after it shows. A pull past 70 points
// refreshes the first page (once per drag); the sync indicator on the left
// of the bar turns while the store refreshes.
//
//   auto navigation = std::make_shared<RecordingsNavigationController>();
//   navigation->audioPlayer = miniPlayer;              // before the view loads
//   navigation->onShouldHideAudioPlayer = [..] { .. };
//   navigation->setViewControllers({std::make_shared<RecordingsTableViewController>()}, false);
//
// Reloads: page 0 (or an empty table) reloads the whole table at the same
// scroll position; a later page diffs the shown calls against the store's
// away from the main queue and, while more pages remain, inserts (fade) and
// deletes (right) only the changed rows in one batch. Reloads never overlap:
// one asked for while a diff runs waits for it and then reads the store
// afresh, so a batch always matches the rows the table shows.
//
// Row actions: selecting plays (or the row downloads first); swipe actions
// "label.delete" (with confirmation), "label.share", "label.label" unless the
// audio is still processing; the row's word-search button pushes the
// transcript word search. Closing reports "close_recording_log", dismisses
// the recordings screen and clears the player. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "QuorvoPlayer/AudioPlayer.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoUI/Interactor.hpp"
#include "QuorvoUI/SyncIndicatorView.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/ImpactFeedbackGenerator.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewDataSource.hpp"
#include "platform/uikit/TableViewDelegate.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/ViewControllerTransitioning.hpp"

namespace quorvo::sdk {
class TranscriptionObject;
}

namespace quorvo::recordings {

class RecordingsTableViewController : public platform::ui::ViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate,
                                      public platform::ui::ViewControllerTransitioningDelegate {
public:
    static constexpr double pullToRefreshOffset = -70;
    static constexpr double nextPageDelay = 0.35;
    static constexpr std::string_view closeButtonIdentifier = "CloseRecordingsButton";
    static constexpr std::string_view screenIdentifier = "RecordingsListViewController";

    RecordingsTableViewController();
    ~RecordingsTableViewController() override;

    const std::shared_ptr<ui::SyncIndicatorView> syncIndicator;
    std::weak_ptr<player::AudioPlayer> audioPlayer;
    std::function<void()> onShouldHideAudioPlayer;
    const std::shared_ptr<ui::Interactor> interactor;
    std::vector<sdk::Call> recordings;
    platform::ui::ImpactFeedbackGenerator impact;
    bool didPullToRefresh = false;
    std::optional<sdk::Call> currentlyPlayingRecording;
    std::shared_ptr<platform::ui::TableView> tableView;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    platform::ui::StatusBarStyle preferredStatusBarStyle() const override;

    /// The spinner shown while a share prepares its file (made on first use).
    platform::ui::ActivityIndicatorView& activityIndicator();

    // ---- The list
    void reloadRecordings();
    void close();
    void notificationWillRefresh();
    void notificationRefreshFailed();
    void notificationNextPageFailed();
    void notificationAudioDownloadFailed();

    // ---- Actions on one recording
    void play(const std::optional<platform::URL>& url, const std::optional<sdk::Call>& call);
    void presentFullScreenPlayer();
    /// Something (the player a row's play handler opened) is presented over
    /// this screen.
    bool playerIsPresented();
    void deleteRecording(const sdk::Call& call, bool confirm);
    void shareRecording(const sdk::Call& call);
    void showLabelAlert(const sdk::Call& call);
    void showWordSearch(const std::optional<sdk::Call>& call);
    void showTranscriptions(const sdk::TranscriptionObject& transcription);
    /// Presents over the full screen (every presentation of this screen).
    void presentOverFullScreen(std::shared_ptr<platform::ui::ViewController> controller, bool animated,
                               std::function<void()> completion = {});

    // ---- Table
    long numberOfSections(platform::ui::TableView&) override;
    long numberOfRows(platform::ui::TableView&, long section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    void willDisplay(platform::ui::TableView&, platform::ui::TableViewCell&, platform::ui::IndexPath) override;
    void didEndDisplaying(platform::ui::TableView&, platform::ui::TableViewCell&, platform::ui::IndexPath) override;
    void didSelectRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    std::vector<std::shared_ptr<platform::ui::TableViewRowAction>> editActions(platform::ui::TableView&,
                                                                               platform::ui::IndexPath) override;
    void scrollViewWillBeginDragging(platform::ui::ScrollView&) override;
    void scrollViewDidScroll(platform::ui::ScrollView&) override;

    // ---- Dismissal of the full-screen player
    std::shared_ptr<platform::ui::ViewControllerAnimatedTransitioning> animationControllerForDismissed(
        platform::ui::ViewController& dismissed) override;
    std::shared_ptr<platform::ui::ViewControllerInteractiveTransitioning> interactionControllerForDismissal(
        platform::ui::ViewControllerAnimatedTransitioning& animator) override;

private:
    void styleNavigationBar();
    void setUpTableView();
    void applyReload(std::vector<sdk::Call> calls, std::optional<std::vector<std::ptrdiff_t>> added,
                     std::optional<std::vector<std::ptrdiff_t>> removed);
    void finishReload();
    void trackRowEvent(int event) const;

    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
    std::vector<platform::NotificationCenter::ObserverToken> observers_;
    /// A diff runs away from the main queue; reloads asked for meanwhile
    /// wait for it.
    bool reloadRunning_ = false;
    bool reloadPending_ = false;
    /// Whether the table currently shows the sync section.
    bool showsSyncRow_ = false;
};

/// The navigation controller of the recordings screen: hands the mini player
/// and the hide action to its root table when its view loads.
class RecordingsNavigationController : public platform::ui::NavigationController {
public:
    RecordingsNavigationController() = default;

    std::weak_ptr<player::AudioPlayer> audioPlayer;
    std::function<void()> onShouldHideAudioPlayer;

    void viewDidLoad() override;
};

/// Slides the mini player bar in (its bottom constraint to 0) or out (to
/// `hiddenConstant`) over 0.4 s, laying out `root`; nothing when it is
/// already there. The bar is hidden once it has slid out, so that no part of
/// it shows or takes touches. Shared by the screens that hold the bar.
void slideAudioPlayer(const std::shared_ptr<platform::ui::View>& root, const std::shared_ptr<platform::ui::View>& bar,
                      const std::shared_ptr<platform::ui::LayoutConstraint>& bottomConstraint, bool shown,
                      double hiddenConstant);

/// On a screen's appearance, when the shared player holds audio longer than
/// a second: the bar's title (the call's label, or its date without one)
/// and the audio's duration.
void refreshMiniPlayerTexts(player::AudioPlayer& bar);

/// The navigation of the recordings screen with its table as root.
std::shared_ptr<RecordingsNavigationController> makeRecordingsNavigation();

}  // namespace quorvo::recordings
