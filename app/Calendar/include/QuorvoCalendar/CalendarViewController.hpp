#pragma once
// The meetings screen of a user signed in to the calendar: a month grid
// from the current month to January 2030 (today selected once, the days of
// this month before today dimmed and untouchable) over the meetings of the
// selected day with their record switches and the summary "Record r/n"
// (or the empty-day text). A downloading view stays until the first list.
// Inside the tab bar the back button is hidden and the sign-out button
// signs out; presented on its own, both close the screen. Each appearance
// follows the manager's current event stream. `viewModel` is set before
// the view loads. Main thread only.
#include <memory>
#include <vector>

#include "QuorvoCalendar/CalendarViewModel.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/CalendarGridView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewDataSource.hpp"
#include "platform/uikit/TableViewDelegate.hpp"

namespace quorvo::calendar {

class CalendarViewController : public ui::BaseViewController,
                               public platform::ui::CalendarGridDataSource,
                               public platform::ui::CalendarGridDelegate,
                               public platform::ui::TableViewDataSource,
                               public platform::ui::TableViewDelegate {
public:
    static constexpr const char* tableIdentifier = "CalendarTableView";
    static constexpr const char* gridIdentifier = "CalendarGridView";
    static constexpr const char* backIdentifier = "CalendarBackButton";
    static constexpr const char* logoutIdentifier = "CalendarLogoutButton";
    static constexpr const char* previousIdentifier = "CalendarPreviousMonthButton";
    static constexpr const char* nextIdentifier = "CalendarNextMonthButton";
    static constexpr const char* recordLabelIdentifier = "CalendarRecordLabel";
    static constexpr const char* emptyLabelIdentifier = "CalendarEmptyStateLabel";
    static constexpr const char* downloadIdentifier = "CalendarDownloadStatusView";
    /// The scrolling page of the grid, the summary and the meetings.
    static constexpr const char* pageIdentifier = "CalendarPage";
    /// The opacity of a day that cannot be chosen.
    static constexpr double dimmedAlpha = 0.7;

    std::weak_ptr<platform::ui::TableView> tableView;
    std::weak_ptr<platform::ui::View> downloadStatusView;
    std::weak_ptr<platform::ui::Label> downloadingLabel;
    std::weak_ptr<platform::ui::Button> backButton;
    std::weak_ptr<platform::ui::CalendarGridView> calendarCollectionView;
    std::weak_ptr<platform::ui::Label> scheduleTitleLabel;
    std::weak_ptr<platform::ui::Label> recordLabel;
    std::weak_ptr<platform::ui::Label> emptyStateLabel;
    std::vector<CalendarViewModelData> events;
    platform::DateFormatter formatter;
    bool didSetTodayDate = false;
    std::shared_ptr<CalendarViewModel> viewModel;

    ui::AnalyticsScreen analyticsScreen() const override;
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void backTapped();
    void logoutTapped();
    void previousButtonTapped();
    void nextButtonTapped();

    // The grid.
    platform::ui::CalendarConfiguration configureCalendar(platform::ui::CalendarGridView& grid) override;
    std::shared_ptr<platform::ui::CalendarGridCell> cellForDate(platform::ui::CalendarGridView& grid,
                                                                platform::Date date,
                                                                const platform::ui::CalendarCellState& state,
                                                                platform::ui::IndexPath indexPath) override;
    void willDisplay(platform::ui::CalendarGridView& grid, platform::ui::CalendarGridCell& cell, platform::Date date,
                     const platform::ui::CalendarCellState& state, platform::ui::IndexPath indexPath) override;
    void didSelectDate(platform::ui::CalendarGridView& grid, platform::Date date, platform::ui::CalendarGridCell* cell,
                       const platform::ui::CalendarCellState& state) override;
    void didDeselectDate(platform::ui::CalendarGridView& grid, platform::Date date, platform::ui::CalendarGridCell* cell,
                         const platform::ui::CalendarCellState& state) override;
    std::shared_ptr<platform::ui::CalendarGridHeaderView> headerForMonth(
        platform::ui::CalendarGridView& grid, const platform::ui::CalendarMonthRange& range,
        platform::ui::IndexPath indexPath) override;
    std::optional<double> monthHeaderHeight(platform::ui::CalendarGridView& grid) override;

    // The meetings table.
    long numberOfRows(platform::ui::TableView&, long section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

    /// Whether a day may be chosen: not a day of this month before today.
    static bool isSelectableDay(platform::Date date, platform::Date now);

private:
    void configureDayCell(platform::ui::CalendarGridCell* cell, platform::Date date,
                          const platform::ui::CalendarCellState& state);
    void selectTodayIfNeeded(platform::ui::CalendarGridCell* cell, platform::Date date);
    void updateSummary();

    /// The rows the table shows (the last list of `items`).
    std::vector<CalendarViewModelData> rows_;
    std::weak_ptr<platform::ui::ScrollView> page_;
    std::weak_ptr<platform::ui::View> pageContent_;
    std::weak_ptr<platform::ui::LayoutConstraint> tableHeight_;
};

}  // namespace quorvo::calendar
