// The month and year grid and the week selector, each shown in a window and
// driven through the UI driver, with the zone, locale and wall time pinned.
#include <gtest/gtest.h>

#include "QuorvoStatistics/CalendarPickerViewModel.hpp"
#include "QuorvoStatistics/CalendarView.hpp"
#include "QuorvoStatistics/CalendarWeeklyView.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "StatisticsTestSupport.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

using namespace quorvo::statistics;
using namespace quorvo::statistics::test;
using platform::ui::test::byId;
using quorvo::sdk::CalendarData;
using quorvo::sdk::CalendarType;
using quorvo::sdk::DateRange;

namespace {

// Drives the month and year grid and the week selector through taps found by identifier, then
// checks what is drawn, what is selected and which periods are reported. The fixture pins zone and
// clock, sets the allowed range on a shared service, and collects reported periods in a vector.
// The picker model turns that range into pages when a grid is made, so a test that needs another
// range must set it before then. The week tests build on the same fixture with their own view and
// list of reports.
class SelectorTest : public platform::ui::test::ScreenTest {
protected:
    void SetUp() override {
        pinZoneAndLocale(world);
        world.setWallTime(std::chrono::system_clock::from_time_t(1742468400));  // 2025-03-20 12:00 Berlin
        // The zone must be pinned before this, because the local times are read in the current
        // calendar. February 2024 to March 2025 gives two year pages, so the last page is at
        // offset 1.
        service->calendarDateRange().accept(
            DateRange{local(2024, 2, 10, 0), local(2025, 3, 20, 12), CalendarType::yearly});
    }
    // Shows a view alone in a window, 350 x 420 points.
    void present(std::shared_ptr<platform::ui::View> view) {
        root = std::make_shared<platform::ui::ViewController>();
        window = show(root);
        view->setFrame({0, 100, 350, 420});
        root->view()->addSubview(view);
        // Tests look up cells and read offsets straight after this, so the screen has to settle
        // first.
        ui.settle();
    }
    // The outlet is weak and is dereferenced unchecked: a grid must have been made and must still
    // hold its collection view.
    platform::ui::CollectionView& pages() { return *grid->collectionView.lock(); }
    // Offset counted in page widths: with pages 350 points wide, an offset of 700 reads as 2.
    double pageOffset() { return pages().contentOffset().x / pages().bounds().width(); }
    std::string title() { return grid->headerTitleLabel.lock()->text(); }
    // Needs both the cell's selected state and its visible marker, so a cell where the two
    // disagree counts as not highlighted. The cast throws if the identifier belongs to another
    // kind of element.
    bool highlighted(std::string_view id) {
        auto& cell = dynamic_cast<CalendarCell&>(ui.element(byId(id)));
        return cell.isSelected() && !cell.selectedView.lock()->isHidden();
    }

    std::shared_ptr<ScriptedUsageService> service = std::make_shared<ScriptedUsageService>();
    // Declared after the service because members are initialised in declaration order and this one
    // takes the service.
    CalendarPickerViewModel model{service};
    std::shared_ptr<CalendarView> grid;
    std::shared_ptr<platform::ui::ViewController> root;
    std::shared_ptr<platform::ui::Window> window;
    std::vector<std::optional<CalendarData>> emitted;
    // Declared after the vector so that it is destroyed first, ending the subscriptions before the
    // storage they write to goes.
    platform::rx::DisposeBag bag;

    void makeGrid(CalendarType kind, DateRange selected) {
        grid = CalendarView::make();
        // Subscribed before the grid is configured and shown, since opening on the selected month
        // already emits a period without a tap.
        grid->onSelectedDate.subscribe([this](const auto& period) { emitted.push_back(period); }).disposed(bag);
        grid->configure(kind, kind == CalendarType::monthly ? model.monthlySections() : model.yearlySections(),
                        selected);
        present(grid);
    }
};

TEST_F(SelectorTest, MonthGridOpensOnTheLastPageAndHighlightsTheSelectedMonth) {
    makeGrid(CalendarType::monthly, DateRange{local(2025, 3, 1, 0), local(2025, 3, 31, 23, 59, 59), CalendarType::monthly});
    EXPECT_EQ(pageOffset(), 1);
    EXPECT_EQ(ui.text(byId("CalendarPageTitle")), "2025");
    EXPECT_TRUE(highlighted("CalendarCell-2025-Mar"));
    EXPECT_EQ(title(), "March 2025");
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0]->firstDay, local(2025, 3, 1, 0));
    // Later months are grey and take no touches.
    auto& april = dynamic_cast<CalendarCell&>(ui.element(byId("CalendarCell-2025-Apr")));
    EXPECT_EQ(april.monthLabel.lock()->textColor(), quorvo::ui::colorFromHex("636366"));
    EXPECT_FALSE(april.isUserInteractionEnabled());
    ui.tap(byId("CalendarCell-2025-Apr"));
    EXPECT_EQ(emitted.size(), 1u);
    // Tapping another month moves the highlight and the title.
    ui.tap(byId("CalendarCell-2025-Jan"));
    EXPECT_TRUE(highlighted("CalendarCell-2025-Jan"));
    EXPECT_FALSE(highlighted("CalendarCell-2025-Mar"));
    EXPECT_EQ(title(), "January 2025");
    EXPECT_EQ(emitted.back()->headerTitle, "January");
    // Tapping it again takes the highlight off and clears the title, emitting nothing.
    ui.tap(byId("CalendarCell-2025-Jan"));
    EXPECT_FALSE(highlighted("CalendarCell-2025-Jan"));
    EXPECT_EQ(title(), "");
    EXPECT_EQ(emitted.size(), 2u);
}

TEST_F(SelectorTest, ArrowsPageOnceAndStopAtTheEnds) {
    // Replaces the fixture's range before the pages are made: 2022 to 2025 gives four pages, at
    // offsets 0 to 3.
    service->calendarDateRange().accept(DateRange{local(2022, 2, 10, 0), local(2025, 3, 20, 12), CalendarType::yearly});
    makeGrid(CalendarType::monthly, DateRange{local(2024, 6, 1, 0), local(2024, 6, 30, 23, 59, 59), CalendarType::monthly});
    // The last page opens even though the selected month is on the page before it, at offset 2.
    EXPECT_EQ(pageOffset(), 3);
    EXPECT_TRUE(emitted.empty());  // June 2024 is on a page not shown
    ui.tap(byId("CalendarPageNextButton"));
    ui.settle();
    EXPECT_EQ(pageOffset(), 3);
    ui.tap(byId("CalendarPageBackButton"));
    ui.settle();
    EXPECT_EQ(pageOffset(), 2);
    EXPECT_EQ(ui.text(byId("CalendarPageTitle")), "2024");
    // The page holding the selected month highlights it when it comes into view.
    EXPECT_TRUE(highlighted("CalendarCell-2024-Jun"));
    EXPECT_EQ(title(), "June 2024");
    // Pages and their headers are reused as they scroll: each tap still moves one page.
    for (double expected : {1.0, 0.0, 0.0}) {
        ui.tap(byId("CalendarPageBackButton"));
        ui.settle();
        EXPECT_EQ(pageOffset(), expected);
    }
    // Back up from 0 to 3, with a fourth tap that must leave the last page in place.
    for (double expected : {1.0, 2.0, 3.0, 3.0}) {
        ui.tap(byId("CalendarPageNextButton"));
        ui.settle();
        EXPECT_EQ(pageOffset(), expected);
    }
}

TEST_F(SelectorTest, YearGridShowsTwelveYearsAndIgnoresRangesOfOtherKinds) {
    // A monthly period given to a yearly grid: 2025 is on the page, but the kinds differ, so it
    // must not be highlighted.
    makeGrid(CalendarType::yearly, DateRange{local(2025, 3, 1, 0), local(2025, 3, 31, 23, 59, 59), CalendarType::monthly});
    // A marker text: if the grid wrote or cleared the title for the ignored period while settling,
    // it would be lost.
    grid->headerTitleLabel.lock()->setText("kept");
    ui.settle();
    EXPECT_EQ(ui.text(byId("CalendarPageTitle")), "2024-2035");
    EXPECT_FALSE(highlighted("CalendarCell-2025"));
    EXPECT_EQ(title(), "kept");
    // 2024 can be tapped although 1 January lies before the range's start on 10 February; 2026
    // below begins after the range's end.
    ui.tap(byId("CalendarCell-2024"));
    EXPECT_EQ(title(), "2024");
    EXPECT_EQ(emitted.back()->lastDay, local(2024, 12, 31, 23, 59, 59));
    EXPECT_FALSE(ui.element(byId("CalendarCell-2026")).isUserInteractionEnabled());
}

// Shows the week selector in place of the grid. The inherited helpers that read the grid must not
// be used here, as it stays null unless a grid is made.
class WeekSelectorTest : public SelectorTest {
protected:
    std::shared_ptr<CalendarWeeklyView> weeks;
    std::vector<DateRange> reported;

    void makeWeeks(DateRange selected) {
        weeks = CalendarWeeklyView::make();
        // Subscribed before configuring, because a weekly period passed in is reported without any
        // tap.
        weeks->onWeekSelected.subscribe([this](const DateRange& week) { reported.push_back(week); }).disposed(bag);
        weeks->configure(service->calendarDateRange().value(), selected);
        present(weeks);
    }
    platform::ui::CalendarGridView& days() { return *weeks->calendarCollectionView.lock(); }
    // Gives days of the month only, in the order the grid returns them, so a week across two
    // months reads like 30, 31, 1.
    std::vector<int> selectedDays() {
        std::vector<int> out;
        for (auto d : days().selectedDates()) out.push_back(platform::Calendar::current().component(platform::CalendarComponent::day, d));
        return out;
    }
    // Checks the marker drawn on the cell, where the helper above reads the grid's own selection;
    // the cell must be on screen.
    bool shownSelected(std::string_view id) {
        auto& cell = dynamic_cast<DateViewCell&>(ui.element(byId(id)));
        return !cell.selectedView.lock()->isHidden();
    }
};

TEST_F(WeekSelectorTest, ATapSelectsTheWholeMondayToSundayWeek) {
    makeWeeks(DateRange::currentYear(CalendarType::yearly, platform::Date::now()));
    EXPECT_EQ(ui.text(byId("CalendarHeaderMonthTitle")), "March 2025");  // opens on the current month
    EXPECT_TRUE(days().selectedDates().empty());
    // 12 March 2025 is a Wednesday, so the week runs from Monday the 10th to Sunday the 16th.
    ui.tap(byId("DateViewCell-2025-3-12"));
    EXPECT_EQ(selectedDays(), (std::vector<int>{10, 11, 12, 13, 14, 15, 16}));
    EXPECT_TRUE(shownSelected("DateViewCell-2025-3-10") && shownSelected("DateViewCell-2025-3-16"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], (DateRange{local(2025, 3, 10, 0), local(2025, 3, 16, 23, 59, 59), CalendarType::weekly}));
    EXPECT_EQ(ui.text(byId("CalendarWeeklySelectedWeek")), reported[0].title());
    // A selected day takes no touches; a Sunday selects the week it ends.
    EXPECT_FALSE(ui.element(byId("DateViewCell-2025-3-14")).isUserInteractionEnabled());
    // The US locale starts its weeks on Sunday, which would give 9 to 15 March; the expected 3 to
    // 9 shows that the locale does not decide.
    ui.tap(byId("DateViewCell-2025-3-9"));
    EXPECT_EQ(selectedDays(), (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));
    EXPECT_FALSE(shownSelected("DateViewCell-2025-3-12"));
    EXPECT_EQ(reported.back().startDate, local(2025, 3, 3, 0));
    // Days after the allowed end are grey and cannot be picked.
    auto& late = dynamic_cast<DateViewCell&>(ui.element(byId("DateViewCell-2025-3-25")));
    EXPECT_EQ(late.dateLabel->textColor(), quorvo::ui::colorFromHex("636366"));
    ui.tap(byId("DateViewCell-2025-3-25"));
    // Two reports for the two accepted taps; the tap on the 25th, after the range's end on the
    // 20th, adds none.
    EXPECT_EQ(reported.size(), 2u);
    // Next on the last month does not scroll; back shows February.
    const auto at = days().contentOffset();
    ui.tap(byId("CalendarHeaderNextButton"));
    ui.settle();
    EXPECT_EQ(days().contentOffset(), at);
    ui.tap(byId("CalendarHeaderBackButton"));
    ui.settle();
    EXPECT_EQ(ui.text(byId("CalendarHeaderMonthTitle")), "February 2025");
}

TEST_F(WeekSelectorTest, OnAPhoneWhoseRegionsWeeksBeginOnMondayATapSelectsTheSameWeek) {
    // A UK phone: its calendar's weeks begin on Monday, the selector's
    // weeks are still Monday to Sunday around the day tapped.
    pinZoneAndLocale(world, "Europe/London", "en_GB");
    // The allowed range was set in Berlin time and keeps its instants, so in London it ends at
    // 11:00 on 20 March. The expected dates below are read in London time.
    makeWeeks(DateRange::currentYear(CalendarType::yearly, platform::Date::now()));
    ui.tap(byId("DateViewCell-2025-3-10"));
    EXPECT_EQ(selectedDays(), (std::vector<int>{10, 11, 12, 13, 14, 15, 16}));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], (DateRange{local(2025, 3, 10, 0), local(2025, 3, 16, 23, 59, 59), CalendarType::weekly}));
    EXPECT_EQ(ui.text(byId("CalendarWeeklySelectedWeek")), "Mar 10-Mar 16 2025");
    ui.tap(byId("DateViewCell-2025-3-9"));
    EXPECT_EQ(selectedDays(), (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(WeekSelectorTest, SelectsTheConfiguredWeekOnlyForAWeeklyPeriod) {
    // A Monday to Sunday week across the new year, so the selection has to span two months and two
    // years.
    const DateRange week{local(2024, 12, 30, 0), local(2025, 1, 5, 23, 59, 59), CalendarType::weekly};
    makeWeeks(week);
    EXPECT_EQ(days().selectedDates().size(), 7u);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], week);
    EXPECT_EQ(ui.text(byId("CalendarWeeklySelectedWeek")), week.title());

    // Drops the first week's report, so that the check below sees just what the second selector
    // does.
    reported.clear();
    makeWeeks(DateRange{local(2025, 2, 1, 0), local(2025, 2, 28, 23, 59, 59), CalendarType::monthly});
    EXPECT_TRUE(days().selectedDates().empty());
    EXPECT_TRUE(reported.empty());
    // The first allowed month: leading days before the range are grey; back does nothing.
    days().scrollToDate(local(2024, 2, 10), false);
    ui.settle();
    EXPECT_EQ(ui.text(byId("CalendarHeaderMonthTitle")), "February 2024");
    // 9 February is one day before the range starts on the 10th.
    EXPECT_EQ(dynamic_cast<DateViewCell&>(ui.element(byId("DateViewCell-2024-2-9"))).dateLabel->textColor(),
              quorvo::ui::colorFromHex("636366"));
    const auto at = days().contentOffset();
    ui.tap(byId("CalendarHeaderBackButton"));
    ui.settle();
    EXPECT_EQ(days().contentOffset(), at);
}

}  // namespace
