/*
 * Shows a month grid above the meetings of the chosen day, each meeting with a record switch.
 * loadView() builds the views and viewDidLoad() subscribes to the view model's items before asking
 * it to load, so lists flow from CalendarManager through the view model into the table and the
 * summary. Choosing a day sets the view model's selectedDate and has it filter again, while
 * switches and row taps go back to it by row index. Each appearance hooks the view model to the
 * manager's current event subject, because the manager replaces that subject after edits and when
 * a user leaves.
 */
#include "QuorvoCalendar/CalendarViewController.hpp"

#include <algorithm>

#include "Placement.hpp"
#include "QuorvoCalendar/CalendarManager.hpp"
#include "QuorvoCalendar/CalendarTableViewCell.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoStatistics/CalendarCollectionViewCell.hpp"
#include "QuorvoStatistics/CalendarHeaderView.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/Calendar.hpp"
#include "QuorvoUI/ErrorCode.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/TabBarController.hpp"

namespace quorvo::calendar {

using namespace platform::ui;
using statistics::CalendarCollectionViewCell;
using statistics::CalendarHeaderView;

namespace {

constexpr double selectedCornerRadius = 18;
// Used both for the header height reported to the grid and for the grid's total height. The two
// have to agree, or the six rows of days would no longer come out at 44 points each.
constexpr double monthHeaderHeightPoints = 90;
// Equals the height of the frame that the cell's nib factory sets, and is also the unit of the
// least table height: two rows make 210 points.
constexpr double rowHeight = 105;
/// The smallest side of a control a finger can hit.
constexpr double touchTarget = 44;
/// The grid: the month's header over six rows of days each a touch target high.
constexpr double gridHeight = monthHeaderHeightPoints + 6 * touchTarget;
/// Narrow enough that a week of touch targets fits a 320-point screen.
constexpr double gridMargin = 4;
/// From the top of the page to the meetings: the grid, the schedule title
/// 10 points under it, 24 high, and 6 points of space.
constexpr double tableTop = gridHeight + 10 + 24 + 6;
/// The least height the meetings keep: two whole rows. On a screen too
/// short for the grid and two rows the page scrolls, the grid going up.
constexpr double minimumTableHeight = 2 * rowHeight;

// The job is queued even when the caller is already on the main thread, so it runs after the
// current work and not inside the call.
void onMain(std::function<void()> job) { platform::DispatchQueue::main().async(std::move(job)); }

}  // namespace

ui::AnalyticsScreen CalendarViewController::analyticsScreen() const {
    return ui::AnalyticsScreen(managers::rawValue(managers::AnalyticsScreen::screenCalendarMain));
}

void CalendarViewController::loadView() {
    // The storyboard: back and sign-out buttons, the month grid with its
    // arrows, the schedule title and summary, the meetings, and the
    // downloading view over the list; laid out in the safe area, so the
    // meetings end above the tab bar. Everything under the buttons lies on
    // a page that scrolls when the screen is too short for the grid and
    // the meetings' least height (viewDidLayoutSubviews sizes it).
    auto root = std::make_shared<View>(Screen::bounds());
    root->setBackgroundColor(Color::black());
    auto back = detail::place<Button>(*root, backIdentifier);
    back->setTitle(ui::localized("label.back"));
    auto logout = detail::place<Button>(*root, logoutIdentifier);
    logout->setTitle(ui::localized("label.logout"));
    auto page = detail::place<ScrollView>(*root, pageIdentifier);
    // With no automatic insets the page's bounds are exactly the room its content has, which is
    // what viewDidLayoutSubviews() computes with.
    page->contentInsetAdjustmentBehavior = ContentInsetAdjustmentBehavior::never;
    // Placed by frame, not by constraints, since viewDidLayoutSubviews() sets its size. It starts
    // at the least height: 394 points down to the meetings plus 210 for two rows, 604 in all.
    auto content = detail::placeAt<View>(*page, Rect{0, 0, Screen::bounds().width(), tableTop + minimumTableHeight}, {});
    auto grid = detail::place<CalendarGridView>(*content, gridIdentifier);
    auto previous = detail::place<Button>(*content, previousIdentifier);
    previous->setTitle("<");
    auto next = detail::place<Button>(*content, nextIdentifier);
    next->setTitle(">");
    auto schedule = detail::place<Label>(*content, "CalendarScheduleTitleLabel");
    auto record = detail::place<Label>(*content, recordLabelIdentifier);
    record->textAlignment = TextAlignment::right;
    auto table = detail::place<TableView>(*content, tableIdentifier);
    auto empty = detail::place<Label>(*content, emptyLabelIdentifier);
    empty->textAlignment = TextAlignment::center;
    // Added after the table and the empty-list label, so it covers both while it is visible.
    auto download = detail::place<View>(*content, downloadIdentifier);
    download->setBackgroundColor(Color::black());
    auto downloading = detail::place<Label>(*download, "CalendarDownloadingLabel");
    downloading->textAlignment = TextAlignment::center;

    auto& safe = root->safeAreaLayoutGuide();
    // Held in a variable because the constant is recomputed whenever the page changes size.
    auto tableHeight = table->heightAnchor().constraint(minimumTableHeight);
    LayoutConstraint::activate({
        back->topAnchor().constraint(safe.topAnchor(), 4),
        back->leadingAnchor().constraint(root->leadingAnchor(), 8),
        back->heightAnchor().constraint(touchTarget),
        back->widthAnchor().constraintGreaterThanOrEqual(touchTarget),
        logout->topAnchor().constraint(safe.topAnchor(), 4),
        logout->trailingAnchor().constraint(root->trailingAnchor(), -8),
        logout->heightAnchor().constraint(touchTarget),
        logout->widthAnchor().constraint(84),
        page->topAnchor().constraint(back->bottomAnchor(), 8),
        page->leadingAnchor().constraint(root->leadingAnchor()),
        page->trailingAnchor().constraint(root->trailingAnchor()),
        page->bottomAnchor().constraint(safe.bottomAnchor()),
        grid->topAnchor().constraint(content->topAnchor()),
        grid->leadingAnchor().constraint(content->leadingAnchor(), gridMargin),
        grid->trailingAnchor().constraint(content->trailingAnchor(), -gridMargin),
        grid->heightAnchor().constraint(gridHeight),
        previous->topAnchor().constraint(grid->topAnchor(), 10),
        previous->leadingAnchor().constraint(content->leadingAnchor(), 16),
        previous->widthAnchor().constraint(touchTarget),
        previous->heightAnchor().constraint(touchTarget),
        next->topAnchor().constraint(grid->topAnchor(), 10),
        next->trailingAnchor().constraint(content->trailingAnchor(), -16),
        next->widthAnchor().constraint(touchTarget),
        next->heightAnchor().constraint(touchTarget),
        schedule->topAnchor().constraint(grid->bottomAnchor(), 10),
        schedule->leadingAnchor().constraint(content->leadingAnchor(), 16),
        schedule->heightAnchor().constraint(24),
        record->topAnchor().constraint(schedule->topAnchor()),
        record->leadingAnchor().constraint(schedule->trailingAnchor(), 8),
        record->trailingAnchor().constraint(content->trailingAnchor(), -16),
        record->heightAnchor().constraint(24),
        table->topAnchor().constraint(schedule->bottomAnchor(), 6),
        table->leadingAnchor().constraint(content->leadingAnchor()),
        table->trailingAnchor().constraint(content->trailingAnchor()),
        tableHeight,
        empty->topAnchor().constraint(table->topAnchor(), 50),
        empty->leadingAnchor().constraint(content->leadingAnchor(), 16),
        empty->trailingAnchor().constraint(content->trailingAnchor(), -16),
        download->topAnchor().constraint(table->topAnchor()),
        download->leadingAnchor().constraint(table->leadingAnchor()),
        download->trailingAnchor().constraint(table->trailingAnchor()),
        download->bottomAnchor().constraint(table->bottomAnchor()),
        downloading->topAnchor().constraint(download->topAnchor(), 40),
        downloading->leadingAnchor().constraint(download->leadingAnchor(), 16),
        downloading->trailingAnchor().constraint(download->trailingAnchor(), -16),
    });
    // When the line is too narrow for both labels, the schedule title gives way and the record
    // count stays whole.
    record->setContentCompressionResistancePriority(LayoutPriorities::required, LayoutAxis::horizontal);

    std::weak_ptr<CalendarViewController> weak = weakAs<CalendarViewController>();
    // Turns a member function into a button handler. The weak pointer matters because the buttons
    // belong to this controller's view, and a strong one would keep the controller alive through
    // its own buttons.
    auto action = [weak](void (CalendarViewController::*member)()) {
        return [weak, member](Control&) {
            if (auto self = weak.lock()) ((*self).*member)();
        };
    };
    back->addTarget(action(&CalendarViewController::backTapped), ControlEvent::touchUpInside);
    logout->addTarget(action(&CalendarViewController::logoutTapped), ControlEvent::touchUpInside);
    previous->addTarget(action(&CalendarViewController::previousButtonTapped), ControlEvent::touchUpInside);
    next->addTarget(action(&CalendarViewController::nextButtonTapped), ControlEvent::touchUpInside);
    // The day cell and the month header must be known to the grid before cellForDate() and
    // headerForMonth() ask it for reusable ones.
    CalendarCollectionViewCell::registerIn(*grid);
    CalendarHeaderView::registerIn(*grid);

    // These members are weak references, read with lock(). The views live through the tree under
    // root, which setView() hands to the controller, so code elsewhere has to allow for a null.
    tableView = table;
    page_ = page;
    pageContent_ = content;
    tableHeight_ = tableHeight;
    downloadStatusView = download;
    downloadingLabel = downloading;
    backButton = back;
    calendarCollectionView = grid;
    scheduleTitleLabel = schedule;
    recordLabel = record;
    emptyStateLabel = empty;
    setView(root);
}

void CalendarViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // The view model has to be assigned before the view loads; the code below uses it without
    // further checks.
    if (!viewModel) platform::fatalError("CalendarViewController: the view model is not set");
    // The downloading view stays up until the first list or an error arrives.
    if (auto download = downloadStatusView.lock()) download->setHidden(false);
    managers::AnalyticsManager::shared()->trackEvent(managers::AnalyticsEvent::calendarMain);
    if (auto table = tableView.lock()) {
        table->setEstimatedRowHeight(rowHeight);
        table->setRowHeight(rowHeight);
        // An empty footer keeps the table from drawing separator lines for rows that do not exist
        // below the last meeting.
        table->setTableFooterView(std::make_shared<View>());
        table->registerCellNib(std::string(CalendarTableViewCell::nibName),
                               std::string(CalendarTableViewCell::reuseIdentifier));
        table->setDataSource(std::dynamic_pointer_cast<TableViewDataSource>(shared_from_this()));
        table->setDelegate(std::dynamic_pointer_cast<TableViewDelegate>(shared_from_this()));
    }
    if (auto label = downloadingLabel.lock()) label->setText(ui::localized("label.downloading"));

    std::weak_ptr<CalendarViewController> weak = weakAs<CalendarViewController>();
    // Shared by the value and the error handler, so a failed load does not leave the downloading
    // view covering the list.
    auto hideDownloading = [weak] {
        onMain([weak] {
            auto self = weak.lock();
            if (!self) return;
            if (auto download = self->downloadStatusView.lock()) download->setHidden(true);
        });
    };
    // The same list is kept twice: this subscription fills events, which the summary and row taps
    // read, and the next one fills rows_, which the table draws from. Both must follow items, or a
    // tap would open a different meeting from the one shown.
    viewModel->items
        .subscribe(
            [weak, hideDownloading](const std::vector<CalendarViewModelData>& rows) {
                hideDownloading();
                auto self = weak.lock();
                if (!self) return;
                self->events = rows;
                self->updateSummary();
            },
            [hideDownloading](std::exception_ptr) { hideDownloading(); })
        .disposed(disposeBag);
    // The table follows `items`: each list replaces every row.
    viewModel->items
        .subscribe([weak](const std::vector<CalendarViewModelData>& rows) {
            auto self = weak.lock();
            if (!self) return;
            self->rows_ = rows;
            if (auto table = self->tableView.lock()) table->reloadData();
        })
        .disposed(disposeBag);

    if (auto grid = calendarCollectionView.lock()) {
        grid->setCalendarDataSource(std::dynamic_pointer_cast<CalendarGridDataSource>(shared_from_this()));
        grid->setCalendarDelegate(std::dynamic_pointer_cast<CalendarGridDelegate>(shared_from_this()));
        grid->setScrollDirection(CollectionViewScrollDirection::horizontal);
        grid->setScrollingMode(CalendarScrollingMode::stopAtEachCalendarFrame);
        grid->showsHorizontalScrollIndicator = false;
        // Comes after the data source and delegate are set, since the reload asks them for the
        // range and the cells.
        grid->reloadData();
    }
    if (auto label = scheduleTitleLabel.lock()) label->setText(ui::localized("label.your_schedule"));
    // Called last, so that the subscriptions above are in place when the first list arrives.
    viewModel->loadEvents();
}

void CalendarViewController::viewDidLayoutSubviews() {
    BaseViewController::viewDidLayoutSubviews();
    auto page = page_.lock();
    auto content = pageContent_.lock();
    auto tableHeight = tableHeight_.lock();
    if (!page || !content || !tableHeight) return;
    // The meetings reach the bottom of the page, keeping their least height.
    const auto size = page->bounds().size;
    // With a page 700 points high the table gets 700 - 394 = 306 points and nothing scrolls. With
    // 500 the remainder is 106, so the table keeps 210 and the content, 604 points high, scrolls
    // by 104.
    const double height = std::max(size.height - tableTop, minimumTableHeight);
    // Changing a constant or a frame can cause another layout pass, which comes back to this
    // method. Writing only real differences lets the passes come to an end.
    if (tableHeight->constant() != height) tableHeight->setConstant(height);
    const Size whole{size.width, tableTop + height};
    if (content->frame().size != whole) content->setFrame(Rect{Point{0, 0}, whole});
    if (page->contentSize() != whole) page->setContentSize(whole);
    // Lays out the grid and the table now, in the size just set, instead of leaving them in the
    // old one until a later pass.
    content->layoutIfNeeded();
}

void CalendarViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    view()->endEditing(true);
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
    // As a tab the screen was not opened from another one, so there is nothing to go back to.
    if (tabBarController()) {
        if (auto back = backButton.lock()) back->setHidden(true);
    }
    // Done on every appearance and not once in viewDidLoad(), because a subject taken earlier may
    // have been replaced since, after an event was edited or deleted or the session ended. The
    // current one replays its latest list, if it has one.
    viewModel->follow(CalendarManager::shared()->calendarEvents.asObservable());
}

void CalendarViewController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    // Gives the navigation bar back to the screen that comes next.
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void CalendarViewController::backTapped() {
    if (viewModel->onClose) viewModel->onClose();
}

// The button has two roles: inside a tab bar it logs out through the view model, elsewhere it just
// closes the screen, as the back button does.
void CalendarViewController::logoutTapped() {
    if (tabBarController()) {
        // Both handlers are empty, so neither success nor failure is shown from here. The dispose
        // bag keeps the subscription for as long as the controller lives.
        viewModel->logout().subscribe([] {}, [](std::exception_ptr) {}).disposed(disposeBag);
        return;
    }
    if (viewModel->onClose) viewModel->onClose();
}

void CalendarViewController::previousButtonTapped() {
    auto grid = calendarCollectionView.lock();
    if (!grid) return;
    const auto visible = grid->indexPathsForVisibleItems();
    if (visible.empty()) return;
    // Sections are months, so the section of the first visible item stands for the month on
    // screen.
    const auto section = visible.front().section;
    // Section 0 is the month the range starts in, which is the current one, so there is nothing
    // before it.
    if (section <= 0) return;
    // The whole page of the month before (the grid pages by month).
    grid->scrollToSection(section - 1, true);
}

void CalendarViewController::nextButtonTapped() {
    auto grid = calendarCollectionView.lock();
    if (!grid) return;
    const auto visible = grid->indexPathsForVisibleItems();
    if (visible.empty()) return;
    const auto section = visible.front().section;
    // Sections count from 0: with 12 of them the last is 11, and 11 + 1 >= 12 stops here.
    if (section + 1 >= grid->numberOfSections()) return;
    grid->scrollToSection(section + 1, true);
}

CalendarConfiguration CalendarViewController::configureCalendar(CalendarGridView&) {
    // The formatter is shared with headerForMonth(), which uses another pattern, so each sets its
    // own before use.
    formatter.setDateFormat("yyyy MM dd");
    const auto end = formatter.date("2030 01 01");
    // With the Gregorian calendar the text always reads; another calendar
    // that cannot read it ends the range one year on.
    const auto now = platform::Date::now();
    CalendarConfiguration configuration;
    // Starting at the present moment makes the current month the first section;
    // previousButtonTapped() and isSelectableDay() count on that.
    configuration.startDate = now;
    configuration.endDate =
        end.value_or(platform::Calendar::current().dateByAdding(platform::CalendarComponent::year, 1, now).value_or(now));
    // Six rows hold any month. One of 31 days that begins on a Sunday has 6 empty places before it
    // in a week starting on Monday, and 6 + 31 = 37 places do not fit in five rows of 7.
    // gridHeight is computed for the same six rows.
    configuration.numberOfRows = 6;
    configuration.calendar = platform::Calendar::current();
    configuration.generateInDates = CalendarInDates::forFirstMonth;
    // Fills the places after a month's last day up to the end of the grid; willDisplay() hides
    // those cells.
    configuration.generateOutDates = CalendarOutDates::tillEndOfGrid;
    configuration.firstDayOfWeek = CalendarWeekday::monday;
    configuration.hasStrictBoundaries = false;
    return configuration;
}

// Compares day numbers first, and looks at month and year only if the date's number is the lower
// one. On 20 December, 5 December fails both tests and is refused, while 5 January passes: 12 < 1
// is false, but its year is later. A number equal to or above today's passes without a look at the
// month, which presumes that the grid starts at the current month.
bool CalendarViewController::isSelectableDay(platform::Date date, platform::Date now) {
    const auto calendar = platform::Calendar::current();
    using C = platform::CalendarComponent;
    if (calendar.component(C::day, date) < calendar.component(C::day, now)) {
        return calendar.component(C::month, now) < calendar.component(C::month, date) ||
               calendar.component(C::year, now) < calendar.component(C::year, date);
    }
    return true;
}

void CalendarViewController::configureDayCell(CalendarGridCell* cell, platform::Date date,
                                              const CalendarCellState& state) {
    // A null pointer or a cell of another type ends up here as null and is left alone; the grid's
    // callbacks pass on whatever cell they were given.
    auto* day = dynamic_cast<CalendarCollectionViewCell*>(cell);
    if (!day) return;
    // Cells are reused, so the text, dimming, interaction and traits are written for both
    // outcomes; otherwise an enabled day could keep the look of a dimmed one shown in the same
    // cell before.
    const bool enabled = isSelectableDay(date, platform::Date::now());
    if (auto label = day->dateLabel.lock()) {
        label->setText(state.text);
        label->setAlpha(enabled ? 1.0 : dimmedAlpha);
    }
    day->setUserInteractionEnabled(enabled);
    // A day that cannot be chosen is read out as dimmed, as it is drawn.
    const auto others = day->accessibilityTraits() & ~AccessibilityTrait::notEnabled;
    // Just the notEnabled bit changes; the cell's other traits are kept.
    day->setAccessibilityTraits(enabled ? others : (others | AccessibilityTrait::notEnabled));
    if (auto selected = day->selectedView.lock()) {
        if (state.isSelected) selected->layer().setCornerRadius(selectedCornerRadius);
        selected->setHidden(!state.isSelected);
    }
}

void CalendarViewController::selectTodayIfNeeded(CalendarGridCell* cell, platform::Date date) {
    // Today is chosen once for the life of the controller, so scrolling back to the current month
    // does not override a day picked since.
    if (didSetTodayDate) return;
    const auto calendar = platform::Calendar::current();
    const auto now = platform::Date::now();
    using C = platform::CalendarComponent;
    if (calendar.component(C::day, date) != calendar.component(C::day, now) ||
        calendar.component(C::month, date) != calendar.component(C::month, now)) {
        return;
    }
    // Marks the cell directly, because the state it was just drawn from did not yet have the day
    // selected.
    if (auto* day = dynamic_cast<CalendarCollectionViewCell*>(cell)) {
        if (auto selected = day->selectedView.lock()) {
            selected->setHidden(false);
            selected->layer().setCornerRadius(selectedCornerRadius);
        }
    }
    // Set before selectDates(), which can lead the grid to draw cells again and so come back to
    // this method; the flag stops a second selection.
    didSetTodayDate = true;
    if (auto grid = calendarCollectionView.lock()) grid->selectDates({now}, true, false);
}

std::shared_ptr<CalendarGridCell> CalendarViewController::cellForDate(CalendarGridView& grid, platform::Date date,
                                                                      const CalendarCellState& state,
                                                                      IndexPath indexPath) {
    auto cell = grid.dequeueReusableDayCell(std::string(CalendarCollectionViewCell::identifier), indexPath);
    // The grid must be given some cell, so an unexpected type is answered with a bare one and not
    // with null.
    if (!std::dynamic_pointer_cast<CalendarCollectionViewCell>(cell)) return std::make_shared<CalendarGridCell>();
    // The same setup serves a cell that is being created and one about to be shown, so a cell
    // leaves here already filled in.
    willDisplay(grid, *cell, date, state, indexPath);
    return cell;
}

void CalendarViewController::willDisplay(CalendarGridView&, CalendarGridCell& cell, platform::Date date,
                                         const CalendarCellState& state, IndexPath) {
    // Days of the neighbouring months keep their place in the grid but are not shown, so a date
    // does not appear under two months.
    cell.setHidden(state.dateBelongsTo != CalendarDateOwner::thisMonth);
    configureDayCell(&cell, date, state);
    // Has to follow configureDayCell(), which hides the selection mark when the state is not
    // selected and would wipe out the mark made here.
    selectTodayIfNeeded(&cell, date);
}

void CalendarViewController::didSelectDate(CalendarGridView&, platform::Date date, CalendarGridCell* cell,
                                           const CalendarCellState& state) {
    // filterItems() is given no date, so the choice has to be stored before the call.
    viewModel->selectedDate = date;
    viewModel->filterItems();
    configureDayCell(cell, date, state);
}

void CalendarViewController::didDeselectDate(CalendarGridView&, platform::Date date, CalendarGridCell* cell,
                                             const CalendarCellState& state) {
    // Draws the day again from its new state, which takes the selection mark off.
    configureDayCell(cell, date, state);
}

std::shared_ptr<CalendarGridHeaderView> CalendarViewController::headerForMonth(CalendarGridView& grid,
                                                                               const CalendarMonthRange& range,
                                                                               IndexPath indexPath) {
    // Set again for every header, because configureCalendar() leaves a different pattern in the
    // shared formatter.
    formatter.setDateFormat("MMMM yyyy");
    auto header = grid.dequeueReusableHeader(std::string(CalendarHeaderView::identifier), indexPath);
    auto month = std::dynamic_pointer_cast<CalendarHeaderView>(header);
    // As with day cells, an unexpected type is answered with a plain header and not with null.
    if (!month) return std::make_shared<CalendarGridHeaderView>();
    if (auto title = month->monthTitle.lock()) title->setText(formatter.string(range.start));
    return month;
}

std::optional<double> CalendarViewController::monthHeaderHeight(CalendarGridView&) { return monthHeaderHeightPoints; }

// Counts rows_, the list that cellForRow() reads, so the count and the cells come from the same
// data.
long CalendarViewController::numberOfRows(TableView&, long) { return static_cast<long>(rows_.size()); }

std::shared_ptr<TableViewCell> CalendarViewController::cellForRow(TableView& table, IndexPath indexPath) {
    auto cell = table.dequeueReusableCell<CalendarTableViewCell>(std::string(CalendarTableViewCell::reuseIdentifier),
                                                                 indexPath);
    // The index is checked again because the list may have become shorter since the table counted
    // its rows; a blank cell takes the place of a read past the end.
    if (!cell || indexPath.row >= static_cast<long>(rows_.size())) return std::make_shared<TableViewCell>();
    cell->configure(rows_[static_cast<std::size_t>(indexPath.row)]);
    // One switch per row for the driver: "CalendarRecordSwitch0", ...
    if (auto toggle = cell->recordSwitch.lock()) {
        toggle->setAccessibilityIdentifier(CalendarTableViewCell::switchIdentifier + std::to_string(indexPath.row));
    }
    std::weak_ptr<CalendarViewController> weak = weakAs<CalendarViewController>();
    const auto row = static_cast<std::size_t>(indexPath.row);
    // Assigned anew each time the cell is reused, so the switch acts on the row it shows now. The
    // weak pointer keeps the cell, which the controller's table holds, from holding the controller
    // in turn.
    cell->onSwitch = [weak, row](bool on) {
        auto self = weak.lock();
        if (!self) return;
        // The row index is what identifies the meeting to the view model, so it has to refer to
        // the same list the table is showing. A failure is not reported here.
        self->viewModel->updateRecord(row, on).subscribe([] {}, [](std::exception_ptr) {}).disposed(self->disposeBag);
    };
    return cell;
}

void CalendarViewController::didSelectRow(TableView& table, IndexPath indexPath) {
    table.deselectRow(indexPath, true);
    // The index is checked against events, the list read below, and a negative row is ruled out
    // before the cast to an unsigned type, where it would become a huge number.
    if (!viewModel || indexPath.row < 0 || indexPath.row >= static_cast<long>(events.size())) return;
    if (viewModel->onShowEvent) viewModel->onShowEvent(events[static_cast<std::size_t>(indexPath.row)].googleCalendarEvent);
}

// Counts the meetings marked for recording: with 5 meetings, 2 of them marked, the label ends in
// "2/5". With none it shows the caption alone and the empty-list text appears.
void CalendarViewController::updateSummary() {
    const auto n = events.size();
    std::size_t r = 0;
    for (const auto& row : events) r += row.googleCalendarEvent.record ? 1 : 0;
    auto record = recordLabel.lock();
    auto empty = emptyStateLabel.lock();
    if (n > 0) {
        // The empty-list label is blanked and not hidden, so the other branch needs only to set
        // its text again.
        if (empty) empty->setText(std::string());
        if (record) record->setText(ui::localized("label.record") + " " + std::to_string(r) + "/" + std::to_string(n));
    } else {
        if (record) record->setText(ui::localized("label.record"));
        if (empty) empty->setText(ui::localized("label.empty_calendar"));
    }
}

}  // namespace quorvo::calendar
