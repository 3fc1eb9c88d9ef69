#pragma once
// The add-recordings screen of one list and its row.
//
// `AddRecordingsToListViewController` shows every recording of the store
// (switched to the filter `all`) that the list does not hold yet, one row
// each with an add control; a tap adds that recording at once, a toast
// names it ("Recording" / "Memo" when it has no label) and the list, and
// the row goes. It pages through the store (the next page 0.35 s after the
// last row shows), refreshes on a pull beyond 70 points (once per drag) and
// follows the store's notifications. A first page (or a first list)
// reloads the table; a later page is applied as a batch of deleted and
// inserted rows. A row's add control carries the call's id, not its row, so
// a tap after rows moved adds the call the row showed (or nothing when it
// has gone). Observers are registered once and end with the screen.
//
// `AddRecordingToListTableViewCell`: one call on a dark row: type icon and
// name, label (or "label.untitled"), creation date, a "TRANSCRIBED" mark
// when the call has a transcription, and an add button whose tap starts an
// endless progress ring until `stopProgress` is set.
//
// Identifiers: "AddRecordingsTableView", "AddRecordingsActivityIndicator",
// "AddRecordingsConfirmation", "AddRecordingsCloseButton" (the bar item);
// on each row "RecordingLabelUILabel" (name), "AddRecordingButton".
// Main thread only, apart from the filtering, which runs on a background
// queue over copies taken on the main queue.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoLists/ListsViewModels.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoUI/BaseNavigationController.hpp"
#include "QuorvoUI/ConfirmationView.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/ImpactFeedbackGenerator.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/ShapeLayer.hpp"
#include "platform/uikit/StackView.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewCell.hpp"
#include "platform/uikit/TableViewDataSource.hpp"
#include "platform/uikit/TableViewDelegate.hpp"

namespace quorvo::lists {

namespace detail {
class ScreenObservers;
}

class AddRecordingToListTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr std::string_view reuseIdentifier = "AddRecordingToListTableViewCell";
    static constexpr std::string_view nameLabelIdentifier = "RecordingLabelUILabel";
    static constexpr std::string_view addButtonIdentifier = "AddRecordingButton";
    /// Seconds between two tenths of the progress ring.
    static constexpr double progressStep = 0.1;

    AddRecordingToListTableViewCell(platform::ui::TableViewCellStyle style, std::string identifier);

    std::optional<sdk::Call> recording;
    std::function<void()> onAddToCategory;
    std::shared_ptr<platform::ui::ShapeLayer> shapeLayer = std::make_shared<platform::ui::ShapeLayer>();
    bool stopProgress = false;
    platform::DateFormatter formatter;

    std::shared_ptr<platform::ui::ImageView> typeImageView;
    std::shared_ptr<platform::ui::Label> typeLabel;
    std::shared_ptr<platform::ui::Label> nameLabel;
    std::shared_ptr<platform::ui::Label> dateLabel;
    std::shared_ptr<platform::ui::Label> transcribedLabel;
    std::shared_ptr<platform::ui::ImageView> addIconImageView;
    std::shared_ptr<platform::ui::View> addProgressView;
    std::shared_ptr<platform::ui::Button> addButton;
    std::shared_ptr<platform::ui::StackView> stackView;

    /// Fills the row from `call`; without a call the row keeps what it showed.
    void configure(const std::optional<sdk::Call>& call);
    /// The add button's action: starts the ring, then `onAddToCategory`.
    void add();
    /// One step of the ring at `value` (0 to 1).
    void progress(double value);

private:
    void setup();
};

class AddRecordingsToListViewController : public platform::ui::ViewController,
                                          public platform::ui::TableViewDataSource,
                                          public platform::ui::TableViewDelegate {
public:
    static constexpr double rowHeight = 91;
    static constexpr double pullToRefreshOffset = -70;
    static constexpr double nextPageDelay = 0.35;

    ~AddRecordingsToListViewController() override;

    std::shared_ptr<AddRecordingsToListViewModel> viewModel;
    std::vector<sdk::Call> recordings;
    std::vector<sdk::Call> filteredRecordings;
    bool didPullToRefresh = false;
    platform::ui::ImpactFeedbackGenerator impact{platform::ui::ImpactFeedbackStyle::medium};
    platform::rx::DisposeBag disposeBag;

    std::shared_ptr<platform::ui::TableView> tableView;
    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<ui::ConfirmationView> confirmationView;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void dismissTapped();
    /// Takes the store's calls over (see the opening comment).
    void updateList();
    void categoryAdded(const platform::Notification& notification);
    /// The add control of the row that shows the call `callID`.
    void addTapped(const std::string& callID);

    long numberOfRows(platform::ui::TableView&, long section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    void willDisplay(platform::ui::TableView&, platform::ui::TableViewCell&, platform::ui::IndexPath) override;
    void scrollViewWillBeginDragging(platform::ui::ScrollView&) override;
    void scrollViewDidScroll(platform::ui::ScrollView&) override;

private:
    void setupLayout();
    void addObservers();
    void startActivityIfRefreshing();
    /// Applies a newly filtered list on the main queue.
    void apply(std::vector<sdk::Call> all, std::vector<sdk::Call> filtered, bool fullReload, bool hasNextPage,
               std::vector<long> deleted, std::vector<long> inserted);
    void removeCall(const std::string& callID);
    std::shared_ptr<detail::ScreenObservers> observers_;
    /// Raised by every update, so that only the latest background result
    /// is applied.
    std::uint64_t updateGeneration_ = 0;
};

/// The screen for `category` as the root of its own navigation controller
/// (default presentation style), over a new list service.
std::shared_ptr<ui::BaseNavigationController> makeAddRecordingsToListViewController(const Category& category);

}  // namespace quorvo::lists
