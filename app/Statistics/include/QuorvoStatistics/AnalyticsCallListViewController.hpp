#pragma once
// The list of the calls behind the statistics, presented over the
// statistics screen: a header with "Done", the view's title and the
// period, and one row per call. A tap on a row plays the call (taps are
// ignored while one is being prepared). Renames and deletions made
// elsewhere update the rows, post "shouldRefreshAnalyticsScreen" and reload.
//
//   auto list = makeAnalyticsCallListScreen(calls, AnalyticsViewType::all, range);
//   list->viewModel->onShowAudioPlayer.subscribe(...);   // present the player
//
// Main thread only.
#include <memory>
#include <vector>

#include "QuorvoStatistics/AnalyticsCallListViewModel.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewDataSource.hpp"
#include "platform/uikit/TableViewDelegate.hpp"

namespace quorvo::statistics {

class AnalyticsCallListViewController : public ui::BaseViewController,
                                        public platform::ui::TableViewDataSource,
                                        public platform::ui::TableViewDelegate {
public:
    static constexpr double headerHeight = 150;

    std::shared_ptr<AnalyticsCallListViewModel> viewModel;

    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<platform::ui::View> headerView;
    std::shared_ptr<platform::ui::Label> titleLabel;
    std::shared_ptr<platform::ui::Label> dateRangeLabel;
    std::shared_ptr<platform::ui::TableView> tableView;
    std::shared_ptr<platform::ui::Button> closeButton;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void close();

    long numberOfRows(platform::ui::TableView&, long section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView&,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    void didSelectRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) override;

    void notificationRecordingLabelChanged(const platform::Notification& notification);
    void notificationRecordingDeleted(const platform::Notification& notification);

private:
    void setupLayout();
    void bindViewModel();
    void addObservers();
    void changedRows();
};

/// The list over the calls, view type and period, with a new view model.
std::shared_ptr<AnalyticsCallListViewController> makeAnalyticsCallListScreen(std::vector<sdk::AnalyticsCall> calls,
                                                                            AnalyticsViewType viewType,
                                                                            sdk::DateRange dateRange);

}  // namespace quorvo::statistics
