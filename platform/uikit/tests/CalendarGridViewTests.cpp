// The calendar grid view: month pages, leading and trailing days, selection
// by date, headers and scrolling.
#include <gmock/gmock.h>

#include "UITestSupport.hpp"
#include "platform/uikit/CalendarGridView.hpp"
#include "platform/uikit/Label.hpp"

namespace uitest {
namespace {

using ::testing::ElementsAre;

// The calendar is looked up on each call, so the same numbers give another instant once the
// device's time zone changes. The result is dereferenced unchecked, so pass dates that exist.
platform::Date day(int y, int m, int d) {
    platform::DateComponents c;
    c.year = y;
    c.month = m;
    c.day = d;
    return *platform::Calendar::current().date(c);
}

// Month and day are not padded, so 1 February is 2025-2-1. Identifiers, refused days and expected
// events have to be spelled the same way.
std::string ymd(platform::Date date) {
    const auto c = platform::Calendar::current().dateComponents(
        {platform::CalendarComponent::year, platform::CalendarComponent::month, platform::CalendarComponent::day}, date);
    return std::to_string(*c.year) + "-" + std::to_string(*c.month) + "-" + std::to_string(*c.day);
}

class DayCell : public CalendarGridCell {
public:
    std::shared_ptr<Label> label = std::make_shared<Label>();
    DayCell() { contentView().addSubview(label); }
};

class MonthHeader : public CalendarGridHeaderView {
public:
    std::shared_ptr<Label> title = std::make_shared<Label>();
    MonthHeader() { addSubview(title); }
};

// Data source and delegate that record what the grid tells them.
class Months : public CalendarGridDataSource, public CalendarGridDelegate {
public:
    // Handed to the grid by value. A change made after make() is seen when the grid asks again,
    // which the tests bring about with reloadData.
    CalendarConfiguration config;
    std::set<std::string> refused;  // days that may not be selected
    std::vector<std::string> events;
    // The first day of the month on each page reported, or "none" for a page without days of its
    // own month.
    std::vector<std::string> segments;
    double headerHeight = 40;

    CalendarConfiguration configureCalendar(CalendarGridView&) override { return config; }
    std::shared_ptr<CalendarGridCell> cellForDate(CalendarGridView& grid, platform::Date date,
                                                  const CalendarCellState& state, IndexPath p) override {
        auto cell = grid.dequeueReusableDayCell("day", p);
        if (auto d = std::dynamic_pointer_cast<DayCell>(cell)) d->label->setText(state.text);
        // A date can be on two pages. March 1 is day-2025-3-1 on its own page and
        // day-2025-3-1-other at the end of February, so a lookup by identifier stays unambiguous.
        cell->setAccessibilityIdentifier("day-" + ymd(date) + (state.dateBelongsTo == CalendarDateOwner::thisMonth ? "" : "-other"));
        return cell;
    }
    bool shouldSelectDate(CalendarGridView&, platform::Date date, CalendarGridCell*, const CalendarCellState&) override {
        return !refused.count(ymd(date));
    }
    void didSelectDate(CalendarGridView&, platform::Date date, CalendarGridCell* cell,
                       const CalendarCellState& state) override {
        // A missing cell or an unselected state adds a word to the event, so a test that expects
        // the bare "select 2025-2-18" also proves that the cell was there and the state already
        // selected.
        events.push_back("select " + ymd(date) + (cell ? "" : " offscreen") + (state.isSelected ? "" : " unselected"));
    }
    void didDeselectDate(CalendarGridView&, platform::Date date, CalendarGridCell*, const CalendarCellState&) override {
        events.push_back("deselect " + ymd(date));
    }
    std::shared_ptr<CalendarGridHeaderView> headerForMonth(CalendarGridView& grid, const CalendarMonthRange& range,
                                                           IndexPath p) override {
        auto header = grid.dequeueReusableHeader("header", p);
        if (auto h = std::dynamic_pointer_cast<MonthHeader>(header)) h->title->setText(ymd(range.start) + " " + ymd(range.end));
        return header;
    }
    // 40 of the page's 280 points go to the header. The 240 left over make six rows of 40.
    std::optional<double> monthHeaderHeight(CalendarGridView&) override { return headerHeight; }
    void didScrollToDateSegment(CalendarGridView&, const CalendarVisibleDates& visible) override {
        segments.push_back(visible.monthDates.empty() ? "none" : ymd(visible.monthDates.front().date));
    }
};

class CalendarGridViewTest : public UITest {
protected:
    std::shared_ptr<Months> months = std::make_shared<Months>();
    std::shared_ptr<CalendarGridView> grid;
    std::shared_ptr<Window> window;

    void SetUp() override {
        // Fixes zone and locale so that the results do not depend on the machine. This must come
        // before the calendar and the dates below, which are made from the profile.
        world.updateProfile([](platform::DeviceProfile& p) {
            p.timeZoneIdentifier = "Europe/Berlin";
            p.localeIdentifier = "en_US";
        });
        months->config.calendar = platform::Calendar::current();
        // Start and end lie in the middle of their months, yet the pages cover February to April
        // from first day to last.
        months->config.startDate = day(2025, 2, 15);
        months->config.endDate = day(2025, 4, 10);
        months->config.firstDayOfWeek = CalendarWeekday::monday;
        months->config.generateInDates = CalendarInDates::forFirstMonth;
    }

    // Kept apart from SetUp so that a test can change the configuration or the refused days before
    // the grid first reads them.
    void make() {
        auto root = std::make_shared<ViewController>();
        window = show(root);
        // 350 points over seven weekdays gives columns of 50, and one page is 350 wide, the step
        // used in the offset checks.
        grid = std::make_shared<CalendarGridView>(Rect{0, 100, 350, 280});
        grid->contentInsetAdjustmentBehavior = ContentInsetAdjustmentBehavior::never;
        // Cell and header are registered before the data source is set, as Months dequeues both by
        // these identifiers.
        grid->registerCell<DayCell>("day");
        grid->registerHeader([](const std::string&) { return std::make_shared<MonthHeader>(); }, "header");
        grid->setAccessibilityIdentifier("grid");
        root->view()->addSubview(grid);
        grid->setCalendarDataSource(months);
        grid->setCalendarDelegate(months);
        ui.settle();
    }

    // Puts an item into one word for the checks: a bare date for the page's own month, "in" for
    // leading and "out" for trailing days, "-out" added when the day is outside the configured
    // range, "blank" when there is no state.
    std::string owner(IndexPath p) {
        auto s = grid->cellState(p);
        if (!s) return "blank";
        switch (s->dateBelongsTo) {
            case CalendarDateOwner::thisMonth: return ymd(s->date);
            case CalendarDateOwner::previousMonthWithinBoundary: return "in " + ymd(s->date);
            case CalendarDateOwner::previousMonthOutsideBoundary: return "in-out " + ymd(s->date);
            case CalendarDateOwner::followingMonthWithinBoundary: return "out " + ymd(s->date);
            case CalendarDateOwner::followingMonthOutsideBoundary: return "out-out " + ymd(s->date);
        }
        return "?";
    }
};

TEST_F(CalendarGridViewTest, MonthPagesPlaceDaysUnderTheirWeekdayWithLeadingAndTrailingDays) {
    make();
    ASSERT_EQ(grid->numberOfSections(), 3);
    for (long s = 0; s < 3; ++s) EXPECT_EQ(grid->numberOfItems(s), 42);
    // February 2025 begins on a Saturday: five leading days of January, shown
    // for the first month only.
    EXPECT_EQ(owner({0, 0}), "in-out 2025-1-27");
    EXPECT_EQ(owner({0, 5}), "2025-2-1");
    // Five leading places come first, so February 28 is item 5 + 27 = 32 and the trailing days
    // begin at 33.
    EXPECT_EQ(owner({0, 32}), "2025-2-28");
    EXPECT_EQ(owner({0, 33}), "out 2025-3-1");
    // March also begins on a Saturday; its leading places stay empty.
    EXPECT_EQ(owner({1, 4}), "blank");
    EXPECT_EQ(owner({1, 5}), "2025-3-1");
    // April begins on a Tuesday, so one place and 30 days fill items 0 to 30. May 1 is item 31 and
    // May 11 is item 41.
    EXPECT_EQ(owner({2, 41}), "out-out 2025-5-11");
    EXPECT_EQ(grid->months()[1], (CalendarMonthRange{day(2025, 3, 1), day(2025, 3, 31), 1}));
    auto state = *grid->cellStatus(day(2025, 3, 12));
    EXPECT_EQ(state.text, "12");
    EXPECT_EQ(state.day, CalendarWeekday::wednesday);
    // Rows and columns count from zero. March 12 is item 5 + 11 = 16, which is row 2, column 2.
    EXPECT_EQ(state.row, 2);
    EXPECT_EQ(state.column, 2);
    // A page is the grid's frame: header on top, six rows of seven under it.
    EXPECT_EQ(grid->contentSize(), (Size{1050, 280}));
    // Item 8 is in the second row and second column: x = 50, y = 40 for the header plus 40 for the
    // first row.
    EXPECT_EQ(grid->cellForItem({0, 8})->frame(), Rect(50, 80, 50, 40));
    EXPECT_EQ(ui.text(byText("2025-2-1 2025-2-28")), "2025-2-1 2025-2-28");
    EXPECT_TRUE(grid->cellForItem({0, 0})->isHidden() == false);
}

TEST_F(CalendarGridViewTest, OtherGenerationSettingsAndFlowingMonths) {
    months->config.generateInDates = CalendarInDates::forAllMonths;
    months->config.generateOutDates = CalendarOutDates::tillEndOfRow;
    make();
    // Marked "in" and not "in-out", because February belongs to the configured range, unlike the
    // January days before the first month.
    EXPECT_EQ(owner({1, 0}), "in 2025-2-24");
    EXPECT_EQ(grid->numberOfItems(0), 35);  // 5 + 28 days, to the end of the fifth row
    EXPECT_EQ(owner({0, 34}), "out 2025-3-2");

    // Five rows without strict boundaries: the days run on page after page.
    months->config.numberOfRows = 5;
    months->config.hasStrictBoundaries = false;
    months->config.generateOutDates = CalendarOutDates::tillEndOfGrid;
    // The grid exists already, so it has to be told to read the changed configuration.
    grid->reloadData();
    ui.settle();
    ASSERT_EQ(grid->numberOfSections(), 3);  // 5 + 28 + 31 + 30 days = 94 -> three pages of 35
    // The first page holds 5 leading places and 30 days: all of February and March 1 and 2. The
    // second starts on March 3 and its 35 days end on April 6.
    EXPECT_EQ(owner({1, 0}), "2025-3-3");
    EXPECT_EQ(grid->months()[1], (CalendarMonthRange{day(2025, 3, 3), day(2025, 4, 6), 1}));
    // 94 of the 105 places are used, which leaves 11 trailing ones, May 1 to May 11.
    EXPECT_EQ(owner({2, 34}), "out-out 2025-5-11");
}

TEST_F(CalendarGridViewTest, TapsSelectOneDateAskingTheDelegate) {
    months->refused = {"2025-2-20"};
    make();
    ui.tap(byId("day-2025-2-18"));
    ui.tap(byId("day-2025-2-20"));  // refused
    ui.tap(byId("day-2025-2-19"));
    // The refused tap leaves no event and keeps the 18th selected. The 18th is let go when the
    // next allowed day is tapped, before that day is reported.
    EXPECT_THAT(months->events, ElementsAre("select 2025-2-18", "deselect 2025-2-18", "select 2025-2-19"));
    EXPECT_THAT(grid->selectedDates(), ElementsAre(day(2025, 2, 19)));
    EXPECT_TRUE(grid->cellForItem(*grid->indexPathForDate(day(2025, 2, 19)))->isSelected());
    // A cell that takes no touches is not selected by a tap.
    grid->cellForItem(*grid->indexPathForDate(day(2025, 2, 21)))->setUserInteractionEnabled(false);
    ui.tap(byId("day-2025-2-21"));
    EXPECT_THAT(grid->selectedDates(), ElementsAre(day(2025, 2, 19)));
}

TEST_F(CalendarGridViewTest, MultipleSelectionByDateAcrossPages) {
    make();
    grid->allowsMultipleSelection = true;
    grid->allowsRangedSelection = true;
    // March 1 and 2 are also shown as trailing days of the February page.
    grid->selectDates(grid->generateDateRange(day(2025, 2, 28), day(2025, 3, 2)));
    // The February page is on show, so the two March days have no cell of their own to pass to the
    // delegate.
    EXPECT_THAT(months->events, ElementsAre("select 2025-2-28", "select 2025-3-1 offscreen", "select 2025-3-2 offscreen"));
    // Item 33 is March 1 at the end of the February page. It is shown as selected too, without a
    // second event for the same date.
    EXPECT_TRUE(grid->cellForItem({0, 33})->isSelected());
    // March 1 has a selected day on both sides. February 28 has one just after it, which makes it
    // the left end of the range.
    EXPECT_EQ(grid->cellStatus(day(2025, 3, 1))->selectedPosition, CalendarSelectedPosition::middle);
    EXPECT_EQ(grid->cellStatus(day(2025, 2, 28))->selectedPosition, CalendarSelectedPosition::left);
    months->events.clear();
    // Keeping the selection adds; not keeping it replaces, telling the delegate.
    grid->selectDates({day(2025, 2, 16)}, true, true);
    EXPECT_EQ(grid->selectedDates().size(), 4u);
    // With false as the second argument the delegate hears neither of the four days dropped nor of
    // the 17th, so February 16 remains the single event.
    grid->selectDates({day(2025, 2, 17)}, false);
    EXPECT_THAT(grid->selectedDates(), ElementsAre(day(2025, 2, 17)));
    EXPECT_THAT(months->events, ElementsAre("select 2025-2-16"));
    // A tap on a selected day deselects it.
    ui.tap(byId("day-2025-2-17"));
    EXPECT_TRUE(grid->selectedDates().empty());
    // Days outside the pages are ignored.
    grid->selectDates({day(2026, 1, 1)});
    EXPECT_TRUE(grid->selectedDates().empty());
    grid->selectDates({day(2025, 2, 17)});
    grid->deselectAllDates();
    EXPECT_EQ(months->events.back(), "deselect 2025-2-17");
}

TEST_F(CalendarGridViewTest, ScrollsToDatesAndPagesReportingTheSegment) {
    make();
    grid->scrollToDate(day(2025, 4, 2), false);
    EXPECT_EQ(grid->currentSection(), 2);
    // Pages lie side by side, so section 2 starts at 2 x 350 = 700.
    EXPECT_EQ(grid->contentOffset(), (Point{700, 0}));
    EXPECT_THAT(months->segments, ElementsAre("2025-4-1"));
    EXPECT_EQ(grid->visibleDates().monthDates.size(), 30u);
    EXPECT_EQ(grid->visibleDates().outDates.size(), 11u);  // April begins on a Tuesday: 1 + 30 + 11

    bool done = false;
    grid->scrollToSection(0, true, [&] { done = true; });
    // An animated scroll ends later: the completion has not run when the call returns, and it has
    // once the UI has settled.
    EXPECT_FALSE(done);
    ui.settle();
    EXPECT_TRUE(done);
    EXPECT_EQ(grid->currentSection(), 0);
    EXPECT_THAT(months->segments, ElementsAre("2025-4-1", "2025-2-1"));
    // The last false keeps the delegate from being told, which is why the count of segments stays
    // at two although the page changes.
    grid->scrollToDate(day(2025, 3, 5), false, false);
    EXPECT_EQ(grid->currentSection(), 1);
    EXPECT_EQ(months->segments.size(), 2u);
    // A date past the range shows the last page.
    grid->scrollToDate(day(2030, 1, 1), false, false);
    EXPECT_EQ(grid->currentSection(), 2);
    // Dragging past half a page settles on the next month, and tells the delegate.
    grid->scrollToSection(0, false);
    // Half a page is 175 points, so a drag of 200 goes on to the page at 350 instead of falling
    // back to 0.
    ui.scroll(byId("grid"), {200, 0});
    ui.settle();
    EXPECT_EQ(grid->contentOffset(), (Point{350, 0}));
    EXPECT_EQ(months->segments.back(), "2025-3-1");
}

TEST_F(CalendarGridViewTest, AnchorBeforeTheFirstLayoutIsShownWhenLaidOut) {
    auto root = std::make_shared<ViewController>();
    window = show(root);
    // Built here and not by make(), because the grid must have no size yet when it is given the
    // date to show.
    grid = std::make_shared<CalendarGridView>();
    grid->registerCell<DayCell>("day");
    grid->registerHeader([](const std::string&) { return std::make_shared<MonthHeader>(); }, "header");
    grid->setCalendarDataSource(months);
    grid->setCalendarDelegate(months);
    // With an empty frame there is no page width to turn March 20 into an offset, so the grid has
    // to remember the date until the layout after setFrame.
    grid->reloadData(day(2025, 3, 20));
    grid->setFrame({0, 100, 350, 280});
    root->view()->addSubview(grid);
    ui.settle();
    EXPECT_EQ(grid->currentSection(), 1);
}

// The range's first day depends on where the device is.
TEST_F(CalendarGridViewTest, RangeBoundariesFollowTheDeviceTimeZone) {
    const auto utcMidnight = platform::Date::withTimeIntervalSince1970(1740787200);  // 2025-03-01 00:00 UTC
    // At this instant Los Angeles is 8 hours behind UTC, still February 28, so the first page is
    // February. Kiritimati is 14 hours ahead and already in March 1, as UTC is.
    for (const auto& [zone, first] : std::vector<std::pair<std::string, std::string>>{
             {"America/Los_Angeles", "2025-2-1"}, {"Pacific/Kiritimati", "2025-3-1"}, {"UTC", "2025-3-1"}}) {
        // The zone changes before the calendar is fetched again. The calendar taken in SetUp was
        // made for Berlin.
        world.updateProfile([&](platform::DeviceProfile& p) { p.timeZoneIdentifier = zone; });
        months->config.calendar = platform::Calendar::current();
        months->config.startDate = utcMidnight;
        months->config.endDate = utcMidnight;
        // Each round builds a new window and grid, so no page from the previous zone is left to be
        // checked.
        make();
        EXPECT_EQ(ymd(grid->months().front().start), first) << zone;
    }
}

}  // namespace
}  // namespace uitest
