/*
 * Shows a month grid in which tapping a day selects its whole week. The grid asks this object for
 * its configuration, cells and headers, and reports taps to didSelectDate, which passes them to
 * selectWeek; that method marks the days, sets the label and emits the week. The flag
 * shouldSelectWeek separates a tap from the selections selectWeek makes itself. A call to
 * configure supplies the range that decides which days are enabled, and the starting week is
 * chosen later on the main queue.
 */
#include "QuorvoStatistics/CalendarWeeklyView.hpp"

#include <algorithm>

#include "QuorvoLocalization/DateHelpers.hpp"
#include "QuorvoStatistics/CalendarHeaderCollectionReusableView.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/NibContent.hpp"
#include "StatisticsInterfaceFiles.hpp"
#include "StatisticsViews.hpp"
#include "platform/concurrency/DispatchQueue.hpp"

namespace quorvo::statistics {

using namespace platform::ui;

std::shared_ptr<CalendarWeeklyView> CalendarWeeklyView::make() {
    auto view = std::make_shared<CalendarWeeklyView>();
    // Called after construction, since setup passes shared pointers to this view to the grid as
    // delegate and data source.
    view->setup();
    return view;
}

void CalendarWeeklyView::setup() {
    registerStatisticsInterfaceFiles();
    ui::loadContentFromNib(*this);
    // The grid is looked up after the nib has been loaded, as the outlet has nothing to point to
    // before that.
    auto grid = calendarCollectionView.lock();
    if (!grid) return;
    grid->registerCellNib("DateViewCell", std::string(DateViewCell::identifier));
    CalendarHeaderCollectionReusableView::registerIn(*grid);
    grid->setCalendarDelegate(sharedAs<CalendarGridDelegate>());
    grid->setCalendarDataSource(sharedAs<CalendarGridDataSource>());
    grid->setScrollingMode(CalendarScrollingMode::stopAtEachCalendarFrame);
    grid->setScrollDirection(CollectionViewScrollDirection::horizontal);
    grid->showsHorizontalScrollIndicator = false;
    // Both settings are needed for selectWeek, which selects several consecutive days at once.
    grid->allowsRangedSelection = true;
    grid->allowsMultipleSelection = true;
}

CalendarConfiguration CalendarWeeklyView::configureCalendar(CalendarGridView&) {
    CalendarConfiguration config;
    // Six rows hold the longest case: 31 days starting on a Sunday, with Monday first, need 6
    // leading cells, so 37 in all, and five rows offer 35.
    config.numberOfRows = 6;
    config.calendar = platform::Calendar::current();
    config.generateInDates = CalendarInDates::forFirstMonth;
    config.generateOutDates = CalendarOutDates::tillEndOfGrid;
    // The grid may ask before configure has supplied a range; it then gets today as both start and
    // end, a valid range of one month page.
    if (calendarRange) {
        config.startDate = calendarRange->startDate;
        config.endDate = calendarRange->endDate;
        config.firstDayOfWeek = CalendarWeekday::monday;
        config.hasStrictBoundaries = false;
    } else {
        config.startDate = config.endDate = platform::Date::now();
    }
    return config;
}

// Stores the range before reloading, because configureCalendar and the cell styling read it. The
// selection waits for the main queue, so that it follows the reload.
void CalendarWeeklyView::configure(sdk::DateRange range, sdk::DateRange selectedRange) {
    calendarRange = range;
    if (auto grid = calendarCollectionView.lock()) grid->reloadData();
    std::weak_ptr<CalendarWeeklyView> weak = weakAs<CalendarWeeklyView>();
    platform::DispatchQueue::main().async([weak, selectedRange] {
        if (auto self = weak.lock()) self->selectWeekOfSelectedRange(selectedRange);
    });
}

void CalendarWeeklyView::selectWeekOfSelectedRange(const sdk::DateRange& selectedRange) {
    // A monthly or yearly selection leaves the label and the grid as they are.
    if (selectedRange.calendarType != sdk::CalendarType::weekly) return;
    if (auto label = selectedDateLabel.lock()) label->setText(selectedRange.title());
    auto grid = calendarCollectionView.lock();
    if (!grid) return;
    // Brings the layout up to date first, since visibleDates depends on what the grid currently
    // shows.
    grid->layoutIfNeeded();
    for (const auto& entry : grid->visibleDates().monthDates) {
        if (entry.date > selectedRange.startDate && entry.date < selectedRange.endDate) continue;
        selectWeek(selectedRange.startDate);
        return;
    }
}

void CalendarWeeklyView::layoutSubviews() {
    View::layoutSubviews();
    // The first positioning happens once. If the grid is missing, the flag stays false and the
    // next layout pass tries again.
    if (hasInitialPosition) return;
    auto grid = calendarCollectionView.lock();
    if (!grid) return;
    grid->scrollToDate(platform::Date::now(), false, true);
    // Set before the reload, so a layout pass caused by it doesn't scroll a second time and undo
    // the user's position.
    hasInitialPosition = true;
    grid->reloadData();
}

// Selects the week around a date and reports it, both for taps and for the starting selection. If
// either end of the week can't be computed, or the grid is gone, it returns before touching the
// flag and nothing is emitted.
void CalendarWeeklyView::selectWeek(platform::Date containing) {
    const auto start = ui::startOfWeek(containing);
    const auto end = ui::endOfWeek(containing);
    auto grid = calendarCollectionView.lock();
    if (!start || !end || !grid) return;
    // Selecting the dates can call didSelectDate for them. With the flag down, that method just
    // restyles the cell; with it up, it would clear the selection and call selectWeek again
    // without end.
    shouldSelectWeek = false;
    grid->selectDates(grid->generateDateRange(*start, *end), true, false);
    shouldSelectWeek = true;
    const sdk::DateRange week{*start, *end, sdk::CalendarType::weekly};
    if (auto label = selectedDateLabel.lock()) label->setText(week.title());
    onWeekSelected.onNext(week);
}

// Both ends count as inside. Without a range the result is false, so until configure runs the days
// are grey and can't be selected.
bool CalendarWeeklyView::isDateInRange(platform::Date date) const {
    return calendarRange && !(date < calendarRange->startDate) && !(date > calendarRange->endDate);
}

void CalendarWeeklyView::configureCell(CalendarGridCell* cell, const CalendarCellState& state) {
    // The cast also covers a null cell, as for a date that has no cell on screen.
    auto* day = dynamic_cast<DateViewCell*>(cell);
    if (!day) return;
    if (auto selected = day->selectedView.lock()) selected->setHidden(!state.isSelected);
    // Days of the selected week take no taps, so tapping them neither repeats nor removes the
    // selection.
    day->setUserInteractionEnabled(!state.isSelected);
    const bool inRange = isDateInRange(state.date);
    if (day->dateLabel) day->dateLabel->setTextColor(inRange ? Color::white() : ui::colorFromHex("636366"));
    markInactive(*day, !inRange);
}

std::shared_ptr<CalendarGridCell> CalendarWeeklyView::cellForDate(CalendarGridView& grid, platform::Date date,
                                                                  const CalendarCellState& state, IndexPath p) {
    auto cell = grid.dequeueReusableDayCell(std::string(DateViewCell::identifier), p);
    auto day = std::dynamic_pointer_cast<DateViewCell>(cell);
    if (!day) return cell;
    if (day->dateLabel) day->dateLabel->setText(state.text);
    const auto parts = platform::Calendar::current().dateComponents(
        {platform::CalendarComponent::year, platform::CalendarComponent::month, platform::CalendarComponent::day}, date);
    // The suffix keeps identifiers apart when a day appears twice: 1 April is
    // "DateViewCell-2023-4-1" on its own page and gets "-other" as a filler day at the end of
    // March.
    day->setAccessibilityIdentifier("DateViewCell-" + std::to_string(parts.year.value_or(0)) + "-" +
                                    std::to_string(parts.month.value_or(0)) + "-" + std::to_string(parts.day.value_or(0)) +
                                    (state.dateBelongsTo == CalendarDateOwner::thisMonth ? "" : "-other"));
    configureCell(day.get(), state);
    return day;
}

// Applies the state again at display time, as the selection may have changed since cellForDate
// prepared the cell.
void CalendarWeeklyView::willDisplay(CalendarGridView&, CalendarGridCell& cell, platform::Date,
                                     const CalendarCellState& state, IndexPath) {
    auto* day = dynamic_cast<DateViewCell*>(&cell);
    if (!day) return;
    if (day->dateLabel) day->dateLabel->setText(state.text);
    configureCell(day, state);
}

bool CalendarWeeklyView::shouldSelectDate(CalendarGridView&, platform::Date date, CalendarGridCell*,
                                          const CalendarCellState&) {
    // Tests just the tapped day; selectWeek then works with the full week around it.
    return isDateInRange(date);
}

void CalendarWeeklyView::didSelectDate(CalendarGridView& grid, platform::Date date, CalendarGridCell* cell,
                                       const CalendarCellState&) {
    if (!dynamic_cast<DateViewCell*>(cell)) return;
    if (shouldSelectWeek) {
        // The old week is cleared before the new one is selected. In the other order this call
        // would remove the new selection as well, and multiple selection would otherwise keep both
        // weeks.
        grid.deselectAllDates(true);
        selectWeek(date);
    }
    // The state after the week's selection, not the one of the tap.
    if (auto now = grid.cellStatus(date)) configureCell(cell, *now);
}

// Restyles the cell and emits nothing; a tap that clears the old week reports the new one through
// selectWeek.
void CalendarWeeklyView::didDeselectDate(CalendarGridView&, platform::Date, CalendarGridCell* cell,
                                         const CalendarCellState& state) {
    if (!dynamic_cast<DateViewCell*>(cell)) return;
    configureCell(cell, state);
}

std::shared_ptr<CalendarGridHeaderView> CalendarWeeklyView::headerForMonth(CalendarGridView& grid,
                                                                           const CalendarMonthRange& range,
                                                                           IndexPath p) {
    formatter.setDateFormat("MMMM yyyy");
    auto header = grid.dequeueReusableHeader(std::string(CalendarHeaderCollectionReusableView::identifier), p);
    auto arrows = std::dynamic_pointer_cast<CalendarHeaderCollectionReusableView>(header);
    // A header of another type is returned unchanged, without title or arrow actions.
    if (!arrows) return header;
    if (auto title = arrows->monthTitle.lock()) title->setText(formatter.string(range.start));
    // Captured weakly, because the header lives inside this view and must not keep it alive.
    std::weak_ptr<CalendarWeeklyView> weak = weakAs<CalendarWeeklyView>();
    replaceTapAction(arrows->backButton, arrows->backTargets, [weak] {
        if (auto self = weak.lock()) self->scrollToPreviousMonth();
    });
    replaceTapAction(arrows->nextButton, arrows->nextTargets, [weak] {
        if (auto self = weak.lock()) self->scrollToNextMonth();
    });
    return header;
}

// Moves from the visible month by a number of sections and stops at both ends. With 12 sections, a
// step of 1 from section 4 goes to 5, while from 11 it would give 12 and is ignored. With nothing
// visible there is no month to start from.
void CalendarWeeklyView::scrollToMonth(long step) {
    auto grid = calendarCollectionView.lock();
    if (!grid) return;
    auto visible = grid->indexPathsForVisibleItems();
    if (visible.empty()) return;
    const long section = visible.front().section + step;
    if (section < 0 || section > grid->numberOfSections() - 1) return;
    // Item 0 centred horizontally would leave the grid between two months:
    // the month's page is shown whole.
    grid->scrollToSection(section, true);
}

void CalendarWeeklyView::scrollToPreviousMonth() { scrollToMonth(-1); }
void CalendarWeeklyView::scrollToNextMonth() { scrollToMonth(1); }

}  // namespace quorvo::statistics
