#pragma once
// The recordings list, root of the library tab: a large title, four header
// buttons (search, lists, usage statistics, settings), a segmented filter by
// kind (all, calls, memos, events) with an empty state per filter, the table
// of recordings with a paging row, a search panel that slides down from the
// top, the mini player bar, the what's-new strip and a short toast.
//
//   auto screen = makeRecordingsListScreen();         // over the shared app API root
//   screen->viewModel->onShowSettings.subscribe(...);  // the coordinator's outputs
//   navigation->setViewControllers({screen}, false);
//
// Behaviour worth knowing:
//  - the filter's value stream passes one index per 300 ms (the first at once,
//    the latest of a burst when the period ends); each index sets the store's
//    kind, the empty-state texts and refreshes the store; an index outside
//    0-3 counts as 0;
//  - the search text filters the view model's list (label or long date);
//    cancelling restores the whole list of the kind;
//  - a row plays its audio once it is local (the row downloads it first),
//    then asks for the full-screen player; swipe actions (delete with
//    confirmation, relabel) exist unless the audio is still processing;
//    deleting the playing call stops the engine and hides the bar;
//  - a pull beyond 70 points refreshes once per drag (not while searching or
//    refreshing);
//  - the what's-new strip shows once per new "announcement_version" of the
//    remote configuration, never for the first version a user meets;
//  - observers are added on the first appearance and end with the screen.
//
// Identifiers: "RecordingsTitle", "RecordingsSearchButton",
// "RecordingsSettingsButton", "RecordingsListsButton",
// "RecordingsAnalyticsButton", "RecordingsSegmentedControl",
// "RecordingsTableView", "RecordingsActivityIndicator", "RecordingsSearchView",
// "RecordingsSearchBar", "RecordingsSearchResults", "RecordingsEmptyState",
// "RecordingsEmptyStateTitle", "RecordingsEmptyStateSubtitle",
// "RecordingsEmptyStateInfo", "RecordingsConfirmation"; with "--uitesting"
// the first row is "RecordingsTableViewFirstCell". Main thread only.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QuorvoManagers/AnalyticsVocabulary.hpp"
#include "QuorvoPlayer/AudioPlayer.hpp"
#include "QuorvoRecordingsList/AnnouncementView.hpp"
#include "QuorvoRecordingsList/RecordingSection.hpp"
#include "QuorvoRecordingsList/RecordingsListViewModel.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "QuorvoUI/ConfirmationView.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/rx/TableViewSectionedAnimatedDataSource.hpp"
#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/ImpactFeedbackGenerator.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/SearchBar.hpp"
#include "platform/uikit/SegmentedControl.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewDelegate.hpp"

namespace quorvo::sdk {
class TranscriptionObject;
}

namespace quorvo::recordings {

class RecordingsListViewController : public ui::BaseViewController,
                                     public platform::ui::TableViewDelegate,
                                     public platform::ui::SearchBarDelegate {
public:
    using DataSource = platform::rx::TableViewSectionedAnimatedDataSource<RecordingSection>;

    static constexpr std::string_view announcementVersionKey = "announcement_version";
    static constexpr double pullToRefreshOffset = -70;
    /// The mini player's constant below the screen.
    static constexpr double audioPlayerHiddenConstant = 105;
    static constexpr double audioPlayerHeight = 85;
    /// The spacer's height is the keyboard's less this.
    static constexpr double keyboardOverlap = 117;
    static constexpr double announcementShownConstant = 176;
    static constexpr double announcementHiddenConstant = -50;

    RecordingsListViewController() = default;
    ~RecordingsListViewController() override;

    std::shared_ptr<RecordingsListViewModel> viewModel;
    bool isDragging = false;
    bool didPullToRefresh = false;
    platform::ui::ImpactFeedbackGenerator impact;
    bool isSearchActive = false;
    std::optional<sdk::Call> currentlyPlayingRecording;
    platform::DateFormatter formatter;

    // The views, created by the layout in this order (later ones lie above).
    std::shared_ptr<platform::ui::Label> titleLabel;
    std::shared_ptr<platform::ui::Button> searchButton;
    std::shared_ptr<platform::ui::Button> settingsButton;
    std::shared_ptr<platform::ui::Button> favoritesButton;
    std::shared_ptr<platform::ui::Button> analyticsButton;
    std::shared_ptr<platform::ui::SegmentedControl> segmentedControl;
    std::shared_ptr<platform::ui::TableView> tableView;
    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<player::AudioPlayer> audioPlayer;
    std::shared_ptr<platform::ui::LayoutConstraint> audioPlayerBottomConstraint;
    std::shared_ptr<platform::ui::View> keyboardSpacerView;
    std::shared_ptr<platform::ui::LayoutConstraint> keyboardSpacerViewHeightConstraint;
    std::shared_ptr<platform::ui::View> searchView;
    std::shared_ptr<platform::ui::LayoutConstraint> searchViewBottomConstraint;
    std::shared_ptr<platform::ui::SearchBar> searchBar;
    std::shared_ptr<platform::ui::View> topSeparatorView;
    std::shared_ptr<platform::ui::View> bottomSeparatorView;
    std::shared_ptr<platform::ui::Label> searchResultLabel;
    std::shared_ptr<platform::ui::View> emptyStateView;
    std::shared_ptr<platform::ui::ImageView> emptyStateImageView;
    /// The picture's width and height: 201 points, less on a screen too
    /// short for it and the texts above and below it (fitEmptyStatePicture).
    std::array<std::shared_ptr<platform::ui::LayoutConstraint>, 2> emptyStatePictureSize;
    /// The picture's centre: a little above the empty state's.
    std::shared_ptr<platform::ui::LayoutConstraint> emptyStatePictureCentre;
    /// The title's top: up over the picture's lower margin, at its scale.
    std::shared_ptr<platform::ui::LayoutConstraint> emptyStateTitleTop;
    std::shared_ptr<platform::ui::Label> emptyStateTitleLabel;
    std::shared_ptr<platform::ui::Label> emptyStateSubtitleLabel;
    std::shared_ptr<platform::ui::Label> emptyStateInfoLabel;
    std::shared_ptr<AnnouncementView> announcementView;
    std::shared_ptr<platform::ui::LayoutConstraint> announcementViewBottomConstraint;
    std::shared_ptr<ui::ConfirmationView> confirmationView;
    std::shared_ptr<DataSource> dataSource;

    // ---- Life cycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // ---- Layout, filter, search
    void setupLayout();
    void setupKeyboardSpacer();
    void fitEmptyStatePicture();
    void bindViewModel();
    void bindTable();
    void tabChanged(long index);
    void sectionsDidChange(const std::vector<RecordingSection>& sections);
    void searchButtonTapped();
    void textDidChange(platform::ui::SearchBar&, const std::string& text) override;
    void searchButtonClicked(platform::ui::SearchBar&) override;
    void cancelButtonClicked(platform::ui::SearchBar&) override;
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);
    void keyboardDidHide(const platform::Notification& notification);

    // ---- Table and rows
    std::shared_ptr<platform::ui::TableViewCell> configureCell(platform::ui::TableView& table,
                                                               platform::ui::IndexPath path,
                                                               const RecordingSection& section);
    void play(const std::optional<platform::URL>& url, const std::optional<sdk::Call>& call);
    void showFullScreenPlayer();
    void deleteRecording(const sdk::Call& call, bool confirm);
    void showLabelAlert(const sdk::Call& call);
    void applyLabel(const std::string& label, const sdk::Call& call);
    void showRemoveFromListSheet(const sdk::Call& call);

    std::optional<double> estimatedHeightForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    void willDisplay(platform::ui::TableView&, platform::ui::TableViewCell&, platform::ui::IndexPath) override;
    void didEndDisplaying(platform::ui::TableView&, platform::ui::TableViewCell&, platform::ui::IndexPath) override;
    std::shared_ptr<platform::ui::SwipeActionsConfiguration> trailingSwipeActions(platform::ui::TableView&,
                                                                                  platform::ui::IndexPath) override;

    // ---- Scrolling
    void scrollViewWillBeginDragging(platform::ui::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ui::ScrollView&, bool willDecelerate) override;
    void scrollViewDidScroll(platform::ui::ScrollView&) override;

    // ---- Notifications and overlays
    void addObservers();
    void notificationCategoryChanged(const platform::Notification& notification);
    void notificationDidFinishOnboarding();
    void reloadCurrentFilter();
    void showAudioPlayer();
    void hideAudioPlayer();
    void showAnnouncementIfNeeded();
    void hideAnnouncement();
    void showAllowTrackingIfNeeded();
    void showConfirmation(const std::string& text);
    void showTranscriptions(const sdk::TranscriptionObject& transcription);

private:
    void startActivity();
    void endActivity();
    double bottomSafeAreaInset() const;
    RecordingsListViewModel& model() const;
    void trackRowEvent(managers::AnalyticsEvent event) const;

    bool observersAdded_ = false;
    std::vector<platform::NotificationCenter::ObserverToken> observers_;
};

/// The recordings list over a new list service on the shared app API root
/// and a new view model: what the library tab shows.
std::shared_ptr<RecordingsListViewController> makeRecordingsListScreen();

}  // namespace quorvo::recordings
