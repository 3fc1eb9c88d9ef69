#pragma once
// The week selector of the period picker: a month calendar (Monday-first
// weeks, six rows, one month a page with a header naming the month and
// arrows) over the allowed range. A tap on a day of the range selects its
// whole week, Monday to Sunday, shows the week's text and reports it as a
// weekly period; days outside the range are grey and cannot be picked.
// Configured with a weekly selected period, it selects that week. It opens on
// the current month.
//
//   auto weeks = CalendarWeeklyView::make();
//   weeks->configure(service->calendarDateRange().value(), service->onSelectedDateRange().value());
//   weeks->onWeekSelected.subscribe([](const sdk::DateRange& week) {...});
//
// Contents are the interface files "CalendarWeeklyView" and "DateViewCell";
// the month header is `CalendarHeaderCollectionReusableView`. Main thread only.
#include <memory>
#include <optional>

#include "QuorvoSDK/DateRange.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/uikit/CalendarGridView.hpp"
#include "platform/uikit/Label.hpp"

namespace quorvo::statistics {

/// A day of the week selector.
class DateViewCell : public platform::ui::CalendarGridCell {
public:
    using CalendarGridCell::CalendarGridCell;
    static constexpr std::string_view identifier = "dateCell";
    std::shared_ptr<platform::ui::Label> dateLabel;
    std::weak_ptr<platform::ui::View> selectedView;
};

class CalendarWeeklyView : public platform::ui::View,
                           public platform::ui::CalendarGridDataSource,
                           public platform::ui::CalendarGridDelegate {
public:
    static constexpr double headerHeight = 90;

    /// A selector with its content loaded and its grid set up.
    static std::shared_ptr<CalendarWeeklyView> make();

    std::weak_ptr<platform::ui::CalendarGridView> calendarCollectionView;
    std::weak_ptr<platform::ui::Label> selectedDateLabel;
    platform::rx::PublishSubject<sdk::DateRange> onWeekSelected;
    platform::DateFormatter formatter;
    bool shouldSelectWeek = true;
    std::optional<sdk::DateRange> calendarRange;
    platform::rx::DisposeBag disposeBag;
    bool hasInitialPosition = false;

    /// The allowed range and the selected period; the selected period's week
    /// is selected on the main queue, after the reload.
    void configure(sdk::DateRange calendarRange, sdk::DateRange selectedRange);
    void selectWeekOfSelectedRange(const sdk::DateRange& selectedRange);
    void configureCell(platform::ui::CalendarGridCell* cell, const platform::ui::CalendarCellState& state);
    /// Selects the Monday-to-Sunday week of the date and reports it.
    void selectWeek(platform::Date containing);
    void scrollToPreviousMonth();
    void scrollToNextMonth();
    bool isDateInRange(platform::Date date) const;

    void layoutSubviews() override;

    platform::ui::CalendarConfiguration configureCalendar(platform::ui::CalendarGridView&) override;
    std::shared_ptr<platform::ui::CalendarGridCell> cellForDate(platform::ui::CalendarGridView& grid, platform::Date date,
                                                                const platform::ui::CalendarCellState& state,
                                                                platform::ui::IndexPath indexPath) override;
    void willDisplay(platform::ui::CalendarGridView&, platform::ui::CalendarGridCell& cell, platform::Date,
                     const platform::ui::CalendarCellState& state, platform::ui::IndexPath) override;
    bool shouldSelectDate(platform::ui::CalendarGridView&, platform::Date date, platform::ui::CalendarGridCell*,
                          const platform::ui::CalendarCellState&) override;
    bool shouldDeselectDate(platform::ui::CalendarGridView&, platform::Date, platform::ui::CalendarGridCell*,
                            const platform::ui::CalendarCellState&) override {
        return true;
    }
    void didSelectDate(platform::ui::CalendarGridView& grid, platform::Date date, platform::ui::CalendarGridCell* cell,
                       const platform::ui::CalendarCellState& state) override;
    void didDeselectDate(platform::ui::CalendarGridView&, platform::Date, platform::ui::CalendarGridCell* cell,
                         const platform::ui::CalendarCellState& state) override;
    std::shared_ptr<platform::ui::CalendarGridHeaderView> headerForMonth(platform::ui::CalendarGridView& grid,
                                                                         const platform::ui::CalendarMonthRange& range,
                                                                         platform::ui::IndexPath indexPath) override;
    std::optional<double> monthHeaderHeight(platform::ui::CalendarGridView&) override { return headerHeight; }

private:
    void setup();
    void scrollToMonth(long step);
};

}  // namespace quorvo::statistics
