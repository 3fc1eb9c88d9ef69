#pragma once
// The screen of one user list of recordings: the list's recordings newest
// first in a table of 91-point rows (a paging row at the end while the last
// page was full), a search bar, an "add recordings" panel at the bottom that
// gives way to the mini player bar, and an edit menu (rename, delete) in the
// navigation bar for every list but "Favorites" (exact case).
//
//   auto screen = makeRecordingsFolderScreen(category);   // over the shared app API root
//   screen->viewModel->onDeleted.subscribe(...);           // the owner's outputs
//   navigation->pushViewController(screen, true);
//
// The rows come from the recordings store (`RecordingsManager::shared()`):
// loading shows what the store holds for the list last refreshed and asks
// it to refresh this one. A first page (or an empty table) reloads the table
// with its scroll position kept; a next page deletes and inserts only the
// changed rows in one batch update (the whole table when the last page held
// fewer than 50 calls). Sorting and the row difference run on a global
// queue; the result is applied on the main queue, and a reload that meets
// rows changed since it started reloads the table in full. A relabelled
// call is replaced in place; a deleted one leaves; a notification without
// the expected user info refreshes the list from the server instead.
//
// Rows: a tap plays the recording once its audio is local and opens the full
// player; the trailing swipe offers delete (confirmed first) and label,
// except while the audio is still processing. Every swipe question, delete,
// label and play is reported (review counter and engagement service) with
// {"type": "phone_recording"} when the store's kind is phone recordings,
// else "voice_recording". A pull beyond 70 points refreshes once per drag;
// the paging row asks for the next page 0.35 s after it shows.
//
// The search bar does not filter: typing leaves the rows; cancel empties it
// and hides the keyboard.
//
// Identifiers: "RecordingsFolderTableView", "RecordingsFolderSearchBar",
// "RecordingsFolderActivityIndicator", "RecordingsFolderAddButton",
// "RecordingsFolderAddLabel", "RecordingsFolderAddView",
// "RecordingsFolderEditButton"; with "--uitesting" the first row is
// "RecordingsTableViewFirstCell"; the label alert is "LabelRecordingAlert".
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "QuorvoPlayer/AudioPlayer.hpp"
#include "QuorvoRecordings/Category.hpp"
#include "QuorvoRecordingsFolder/RecordingsFolderViewModel.hpp"
#include "QuorvoRecordingsList/RecordingRowActions.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImpactFeedbackGenerator.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/SearchBar.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewDataSource.hpp"
#include "platform/uikit/TableViewDelegate.hpp"

namespace quorvo::recordings {

class RecordingsFolderViewController : public ui::BaseViewController,
                                       public platform::ui::TableViewDataSource,
                                       public platform::ui::TableViewDelegate,
                                       public platform::ui::SearchBarDelegate {
public:
    /// The favourites list: no edit menu.
    static constexpr std::string_view favoritesName = "Favorites";
    static constexpr double rowHeight = 91;
    static constexpr double pullToRefreshOffset = -70;
    static constexpr double nextPageDelay = 0.35;
    /// Constants of the two bottom constraints with the mini player hidden
    /// and shown.
    static constexpr double audioPlayerHiddenConstant = 105;
    static constexpr double addViewHiddenConstant = 163;
    /// The table's bottom inset; the keyboard band is the keyboard less this.
    static constexpr double keyboardOverlap = 117;

    RecordingsFolderViewController() = default;
    ~RecordingsFolderViewController() override;

    /// Set by the owner before the view loads.
    std::shared_ptr<RecordingsFolderViewModel> viewModel;
    /// The list's calls, newest first; the table's rows are `filteredRecordings`,
    /// always the same calls.
    std::vector<sdk::Call> recordings;
    std::vector<sdk::Call> filteredRecordings;
    bool didPullToRefresh = false;
    platform::ui::ImpactFeedbackGenerator impact;
    bool isSearchActive = false;
    std::optional<sdk::Call> currentlyPlayingRecording;

    // The views, made by the layout in this order (later ones lie above).
    std::shared_ptr<platform::ui::SearchBar> searchBar;
    std::shared_ptr<platform::ui::View> topSeparatorView;
    std::shared_ptr<platform::ui::TableView> tableView;
    std::shared_ptr<player::AudioPlayer> audioPlayer;
    std::shared_ptr<platform::ui::LayoutConstraint> audioPlayerBottomConstraint;
    std::shared_ptr<platform::ui::View> keyboardSpacerView;
    std::shared_ptr<platform::ui::LayoutConstraint> keyboardSpacerViewHeightConstraint;
    std::shared_ptr<platform::ui::View> addRecordingView;
    std::shared_ptr<platform::ui::LayoutConstraint> addRecordingViewConstraint;
    std::shared_ptr<platform::ui::Button> addRecordingButton;
    std::shared_ptr<platform::ui::Label> addRecordingLabel;
    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // ---- Screen (menus, reload, rows' operations, mini player)
    void editTapped();
    void addRecordingsTapped();
    void refresh();
    void refreshCategory();
    void setupLayout();
    void setupAppearance();
    void confirmDeleteList();
    void bindViewModel();
    void reloadRecordings();
    void deleteRecording(const sdk::Call& call, bool showConfirmation);
    void labelRecording(const sdk::Call& call);
    void playRecording(const platform::URL& url, const sdk::Call& call);
    void showAudioPlayerIfNeeded();
    void observeNotifications();
    void showMiniPlayer();
    void hideMiniPlayer();

    // ---- Observers
    void notificationRecordingLabelChanged(const platform::Notification& notification);
    void notificationRecordingDeleted(const platform::Notification& notification);
    void categoryEdited(const platform::Notification& notification);
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);
    void keyboardDidHide(const platform::Notification& notification);

    // ---- Table
    long numberOfSections(platform::ui::TableView&) override;
    long numberOfRows(platform::ui::TableView&, long section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath path) override;
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    void willDisplay(platform::ui::TableView&, platform::ui::TableViewCell& cell, platform::ui::IndexPath) override;
    void didEndDisplaying(platform::ui::TableView&, platform::ui::TableViewCell& cell, platform::ui::IndexPath) override;
    std::shared_ptr<platform::ui::SwipeActionsConfiguration> trailingSwipeActions(platform::ui::TableView&,
                                                                                  platform::ui::IndexPath) override;
    void scrollViewWillBeginDragging(platform::ui::ScrollView&) override;
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
    void cancelButtonClicked(platform::ui::SearchBar& bar) override;
    void searchButtonClicked(platform::ui::SearchBar& bar) override;

private:
    RecordingsFolderViewModel& model() const;
    const std::string& listID() const { return model().category.id; }
    /// Sets both lists; every write goes through here.
    void setRecordings(std::vector<sdk::Call> calls);
    void animateBottom(double audioPlayerConstant, double addViewConstant);
    KeyboardBand keyboardBand();

    std::vector<platform::NotificationCenter::ObserverToken> observers_;
    std::optional<platform::NotificationCenter::ObserverToken> audioStateObserver_;
    /// Raised by every write of the rows, so that a reload computed from an
    /// older list is applied as a full reload.
    std::uint64_t recordingsVersion_ = 0;
};

/// The screen of `category` over a new list service on the shared app API
/// root, with its view model set.
std::shared_ptr<RecordingsFolderViewController> makeRecordingsFolderScreen(const Category& category);

}  // namespace quorvo::recordings
