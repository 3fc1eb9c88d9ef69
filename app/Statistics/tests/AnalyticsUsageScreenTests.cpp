// The statistics screen in a window, driven through the UI driver: the
// figures of the selected period, the view switch, the period switch, the
// reload on "shouldRefreshAnalyticsScreen", the error banner and the two
// navigation requests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "QuorvoStatistics/AnalyticsUsageViewController.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "StatisticsTestSupport.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenSizes.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

using namespace quorvo::statistics;
using namespace quorvo::statistics::test;
using platform::ui::test::byId;
using quorvo::sdk::CalendarType;

namespace {

// Shows one statistics screen over a scripted service that counts fetches and leaves the moment
// and kind of answer to the test. SetUp ends with the first fetch still pending; most tests then
// hand in the same four calls through answer() and go on to switch segments, periods or taps.
// Results are read back as label texts and chart points, found by accessibility identifier. The
// fetch count tells a redraw from the loaded calls apart from a new request.
class UsageScreenTest : public platform::ui::test::ScreenTest {
protected:
    void SetUp() override {
        pinZoneAndLocale(world);
        platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
        // March is selected before the screen exists because showing it draws the period's figures
        // and starts a fetch straight away.
        service->select(CalendarType::monthly, local(2024, 3, 1, 0), local(2024, 3, 31, 23, 59, 59));
        screen = makeAnalyticsUsageScreen(service);
        window = show(screen);
    }
    // Completes the pending fetch through the callback the service was given, so a load must have
    // been started before this is called.
    void answer(std::vector<quorvo::sdk::AnalyticsCall> calls) {
        service->success(std::move(calls));
        ui.settle();
    }
    std::string text(std::string_view id) { return ui.text(byId(id)); }
    // Cuts the chart's points out of its text dump. The 8 is the length of "points=[", so a dump
    // with "points=[1:0 6:2]" gives "1:0 6:2"; a dump without points gives an empty string.
    std::string points(std::string_view chart) {
        const auto line = ui.element(byId(chart)).dump();
        const auto at = line.find("points=[");
        return at == std::string::npos ? "" : line.substr(at + 8, line.find(']', at) - at - 8);
    }
    // Taps the middle of one of two equal segments, in window coordinates. With a control 300
    // points wide, index 1 lands at 300 * 1.5 / 2 = 225. The final check prints the tapped point
    // and the screen, so a missed tap is not mistaken for a wrong figure later.
    void tapSegment(int index) {
        auto& control = *screen->segmentedControl;
        const auto size = control.bounds().size;
        const auto at = control.convert(platform::ui::Point{size.width * (index + 0.5) / 2, size.height / 2}, nullptr);
        ui.tapAt(at);
        ui.settle();
        ASSERT_EQ(control.selectedSegmentIndex(), index) << at.x << "," << at.y << "\n" << ui.screen();
    }

    std::shared_ptr<ScriptedUsageService> service = std::make_shared<ScriptedUsageService>();
    std::shared_ptr<AnalyticsUsageViewController> screen;
    std::shared_ptr<platform::ui::Window> window;
};

// Three calls fall in March, two of them on Monday the 4th, and the last in April, so it counts
// for the year but not for the month. Only the first and the last carry a transcription id, which
// leaves one transcribed call in March.
const std::vector<quorvo::sdk::AnalyticsCall> marchCalls{
    call("a", local(2024, 3, 4, 9), 90.6, "t1", "Budget"), call("b", local(2024, 3, 4, 18), 30.6),
    call("c", local(2024, 3, 20, 9), 59), call("d", local(2024, 4, 2, 9), 600, "t2")};

}  // namespace

TEST_F(UsageScreenTest, ShowsTheFiguresOfThePeriodOnceTheCallsArrive) {
    // Showing the screen has started one fetch that is not answered yet, so the indicator runs
    // while the labels already show a zero count and the selected period.
    EXPECT_EQ(service->fetches, 1);
    EXPECT_TRUE(screen->activityIndicator->isAnimating());
    EXPECT_EQ(text("AnalyticsCallsNumberLabel"), "0");  // drawn from no calls at once
    EXPECT_EQ(text("AnalyticsFilterLabel"), "March 2024");
    EXPECT_EQ(text("AnalyticsTitleLabel"), "Analytics");

    answer(marchCalls);
    EXPECT_FALSE(screen->activityIndicator->isAnimating());
    EXPECT_EQ(text("AnalyticsCallsNumberLabel"), "3");
    // The 179 seconds hold 2 whole minutes. Keeping the fractions would give 90.6 + 30.6 + 59 =
    // 180.2 seconds and so 3 minutes, which is what these durations are chosen to tell apart.
    EXPECT_EQ(text("AnalyticsMinutesNumberLabel"), "2");  // 90 + 30 + 59 s
    EXPECT_EQ(text("AnalyticsActiveTitleLabel"), "Most active month");
    EXPECT_EQ(text("AnalyticsActiveDayLabel"), "March 2024");
    EXPECT_EQ(text("AnalyticsActiveNumberOfCallsLabel"), "3");
    EXPECT_FALSE(ui.exists(byId("AnalyticsActiveDateLabel")));  // no date line for a month
    // March has 31 days: days 1, 6, 11, 16, 21, 26, 31 of the running totals.
    EXPECT_EQ(points("AnalyticsCallsChart"), "1:0 6:2 11:2 16:2 21:3 26:3 31:3");
    // Prints the drawn screen when the variable is set, for looking at it by eye; the checks do
    // not depend on it.
    if (std::getenv("STATS_PEEK")) std::cout << ui.screen();
    EXPECT_EQ(points("AnalyticsMinutesChart"), "1:0 6:2 11:2 16:2 21:3 26:3 31:3");
}

TEST_F(UsageScreenTest, TheTranscribedSegmentTurnsGreenAndRedrawsWithoutARequest) {
    answer(marchCalls);
    tapSegment(1);
    EXPECT_EQ(screen->segmentedControl->selectedSegmentTintColor, quorvo::ui::colorFromHex("35C759"));
    EXPECT_EQ(screen->activeNumberOfCallsLabel->textColor(), quorvo::ui::colorFromHex("35C759"));
    EXPECT_EQ(text("AnalyticsCallsTitleLabel"), "CALLS TRANSCRIBED");
    EXPECT_EQ(text("AnalyticsMinutesTitleLabel"), "MINUTES TRANSCRIBED");
    EXPECT_EQ(text("AnalyticsActiveCallsTitleLabel"), "Transcribed calls");
    // Of the March calls only the first is transcribed, and its 90.6 seconds make 1 whole minute.
    // The April call is transcribed too but lies outside the period.
    EXPECT_EQ(text("AnalyticsCallsNumberLabel"), "1");
    EXPECT_EQ(text("AnalyticsMinutesNumberLabel"), "1");
    EXPECT_EQ(screen->viewModel->type, AnalyticsViewType::transcribed);

    tapSegment(0);
    EXPECT_EQ(screen->segmentedControl->selectedSegmentTintColor, quorvo::ui::colorFromHex("2C98F0"));
    EXPECT_EQ(text("AnalyticsCallsTitleLabel"), "CALLS RECORDED");
    EXPECT_EQ(text("AnalyticsCallsNumberLabel"), "3");
    EXPECT_EQ(service->fetches, 1);
}

TEST_F(UsageScreenTest, ANewPeriodRedrawsFromTheLoadedCallsAndOnlyAWeekShowsTheDateLine) {
    answer(marchCalls);
    // The week of 4 to 10 March takes in the two calls of the 4th and leaves out the one of the
    // 20th. The service announces the new period and the screen redraws without being asked.
    service->select(CalendarType::weekly, local(2024, 3, 4, 0), local(2024, 3, 10, 23, 59, 59));
    ui.settle();
    EXPECT_EQ(text("AnalyticsFilterLabel"), "Mar 4-Mar 10 2024");
    EXPECT_EQ(text("AnalyticsCallsNumberLabel"), "2");
    EXPECT_EQ(text("AnalyticsActiveTitleLabel"), "Most active day");
    EXPECT_EQ(text("AnalyticsActiveDayLabel"), "Monday");
    EXPECT_EQ(text("AnalyticsActiveDateLabel"), "03.04.2024");
    // The points go by weekday number, where Monday is 2, so the running total is still 0 at 1
    // although the selected week begins on a Monday.
    EXPECT_EQ(points("AnalyticsCallsChart"), "1:0 2:2 3:2 4:2 5:2 6:2 7:2");  // both on Monday (2)

    service->select(CalendarType::yearly, local(2024, 1, 1, 0), local(2024, 12, 31, 23, 59, 59));
    ui.settle();
    EXPECT_EQ(text("AnalyticsFilterLabel"), "2024");
    EXPECT_EQ(text("AnalyticsActiveTitleLabel"), "Most active year");
    EXPECT_FALSE(ui.exists(byId("AnalyticsActiveDateLabel")));
    // Here the points are months: three calls by March, and the April call raises the total to 4,
    // where it stays to December.
    EXPECT_EQ(points("AnalyticsCallsChart"), "1:0 2:0 3:3 4:4 5:4 6:4 7:4 8:4 9:4 10:4 11:4 12:4");

    // Back from a year to a week, to see that the date line hidden for the year is shown again and
    // not lost for good.
    service->select(CalendarType::weekly, local(2024, 3, 18, 0), local(2024, 3, 24, 23, 59, 59));
    ui.settle();
    EXPECT_TRUE(ui.exists(byId("AnalyticsActiveDateLabel")));
    EXPECT_EQ(service->fetches, 1);
}

TEST_F(UsageScreenTest, ARefreshNotificationLoadsAgainAndAFailureKeepsTheFigures) {
    answer(marchCalls);
    // The notification alone starts a second fetch, which stays pending until the test ends it
    // below.
    platform::NotificationCenter::defaultCenter()->post(std::string(shouldRefreshAnalyticsScreenNotification));
    ui.settle();
    EXPECT_EQ(service->fetches, 2);
    EXPECT_TRUE(screen->activityIndicator->isAnimating());
    // Ends the second fetch as cancelled. The message goes to the banner, and the 3 calls still
    // shown come from the first answer.
    service->cancelled();
    ui.runUntilIdle();
    EXPECT_FALSE(screen->activityIndicator->isAnimating());
    EXPECT_EQ(quorvo::ui::AlertManager::shared().currentBannerText(), "The request was cancelled.");
    EXPECT_EQ(text("AnalyticsCallsNumberLabel"), "3");
}

TEST_F(UsageScreenTest, TheCallsChartAsksForTheListAndTheFilterForThePicker) {
    answer(marchCalls);
    std::vector<std::string> shown;
    // Puts a recorder in place of the list request. The April call is missing from what it records
    // because only the calls of the selected period are handed over.
    screen->viewModel->onShowCallsList = [&](auto calls, auto, auto) {
        for (const auto& c : calls) shown.push_back(c.id);
    };
    int pickers = 0;
    // Declared after the counter and so destroyed before it, which ends the subscription while the
    // counter it refers to still exists.
    platform::rx::DisposeBag bag;
    screen->viewModel->onShowCalendarPicker.subscribe([&](auto) { ++pickers; }).disposed(bag);
    ui.tap(byId("AnalyticsCallsChartButton"));
    EXPECT_EQ(shown, (std::vector<std::string>{"a", "b", "c"}));
    ui.tap(byId("AnalyticsMinutesChartButton"));  // the minutes chart asks for nothing
    EXPECT_EQ(shown.size(), 3u);
    ui.tap(byId("AnalyticsFilterButton"));
    EXPECT_EQ(pickers, 1);
}

TEST_F(UsageScreenTest, TheLookOnTheFirstLayoutReadsOnTheDarkScreen) {
    // The separator stands 18 points before the calls column of the most
    // active box from the first layout on.
    auto& separator = ui.element(byId("AnalyticsActiveSeparator"));
    auto& column = ui.element(byId("AnalyticsActiveCallsStack"));
    // Both frames are converted to window coordinates, since each view's bounds are in its own
    // coordinates and could not be compared directly.
    const auto separatorFrame = separator.convert(separator.bounds(), nullptr);
    const auto columnFrame = column.convert(column.bounds(), nullptr);
    EXPECT_DOUBLE_EQ(separatorFrame.origin.x + separatorFrame.size.width, columnFrame.origin.x - 18);
    EXPECT_EQ(separatorFrame.size, (platform::ui::Size{1, 52}));
    // The other segment's title is white in the app's dark appearance, as the
    // screen's other texts; the selected one dark on its coloured plate.
    for (const auto& sub : screen->segmentedControl->subviews()) {
        // The control has other subviews besides its titles; the cast keeps just the labels.
        if (const auto* title = dynamic_cast<const platform::ui::Label*>(sub.get())) {
            EXPECT_EQ(title->textColor(), title->text() == "Recorded calls" ? quorvo::ui::colorFromHex("1D1D1D")
                                                                             : platform::ui::Color::white())
                << title->text();
        }
    }
}

// In both views every text reads and every control says what it does: the
// clear buttons over the filter bar and the charts are read as what they
// show (the bar's pinned 33-point height is the design).
TEST_F(UsageScreenTest, BothViewsReadAndTheirClearButtonsSayWhatTheyOpen) {
    answer(marchCalls);
    // The transcribed view comes first, so each pass really switches the segment and the screen
    // ends in the view it opened with.
    for (int segment : {1, 0}) {
        tapSegment(segment);
        for (const auto& finding : ui.audit()) {
            // Only the size finding on this one button is let through; a different finding on the
            // same button still fails.
            if (finding.issue == platform::ui::test::AuditIssue::small && finding.identifier == "AnalyticsFilterButton")
                continue;
            // A failure that does not stop the test, so one run lists the findings of both views.
            ADD_FAILURE() << "segment " << segment << ": " << finding.description();
        }
    }
    EXPECT_EQ(ui.element(byId("AnalyticsFilterButton")).accessibilityLabel(), text("AnalyticsFilterLabel"));
}

// The page is taller than the smallest screen: it scrolls until the most
// active box stands whole above the screen's bottom, and back.
TEST_F(UsageScreenTest, OnTheSmallestScreenThePageScrollsToTheMostActiveBox) {
    platform::ui::test::useScreenSize(world, platform::ui::test::smallestScreen);
    // SetUp has already shown a screen at the earlier size, so a new one is made once the size is
    // changed, and it takes the place of the old one in the fixture.
    window = show(screen = makeAnalyticsUsageScreen(service));
    answer(marchCalls);
    auto& scroll = ui.element(byId("AnalyticsScrollView"));
    auto& box = ui.element(byId("AnalyticsActiveView"));
    // Both frames are measured again at each call, because scrolling moves the box and a stored
    // frame would be out of date.
    const auto visible = [&] { return scroll.convert(scroll.bounds(), nullptr); };
    const auto boxFrame = [&] { return box.convert(box.bounds(), nullptr); };
    // If the box fitted from the start, the scroll below would prove nothing, so the test stops
    // here in that case.
    ASSERT_GT(boxFrame().maxY(), visible().maxY()) << "below the screen at first";
    ui.scroll(byId("AnalyticsScrollView"), {0, 400});
    ui.settle();
    // The bottom edge and, in the next check, the top edge must both lie inside the visible area:
    // the box has to be whole, not just partly in view.
    EXPECT_LE(boxFrame().maxY(), visible().maxY()) << ui.screen();
    EXPECT_GE(boxFrame().minY(), visible().minY());
    EXPECT_EQ(text("AnalyticsActiveNumberOfCallsLabel"), "3");
    ui.scroll(byId("AnalyticsScrollView"), {0, 0});
    ui.settle();
    EXPECT_GE(ui.element(byId("AnalyticsTitleLabel")).convert(platform::ui::Point{0, 0}, nullptr).y, visible().minY());
}
