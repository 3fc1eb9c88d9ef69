// The period picker presented over a screen: the segments, the selectors it
// shows, and what reaches the usage-statistics service and when.
#include <gtest/gtest.h>

#include "QuorvoStatistics/CalendarPickerViewController.hpp"
#include "QuorvoUI/ViewControllerHelpers.hpp"
#include "StatisticsTestSupport.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

using namespace quorvo::statistics;
using namespace quorvo::statistics::test;
using platform::ui::test::byId;
using quorvo::sdk::CalendarType;
using quorvo::sdk::DateRange;

namespace {

// Presents the period picker over a plain root and records the periods that reach the usage
// service. The picker writes in two steps: a change of segment sends the calendar kind at once,
// while the period is held back until Done. Both live in the service, so a picker opened later
// starts from what an earlier one left there. The clock is pinned to 20 March 2025, which decides
// the default year and which periods lie in the future.
class PickerScreenTest : public platform::ui::test::ScreenTest {
protected:
    void SetUp() override {
        pinZoneAndLocale(world);
        platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
        world.setWallTime(std::chrono::system_clock::from_time_t(1742468400));  // 2025-03-20 12:00 Berlin
        service = std::make_shared<ScriptedUsageService>();
        service->onSelectedDateRange().subscribe([this](const DateRange& r) { written.push_back(r); }).disposed(bag);
        // From here the list holds only later changes. A test that selects a period on the service
        // itself has to clear it again before opening the picker.
        written.clear();  // the current value, handed over at once
        root = std::make_shared<platform::ui::ViewController>();
        window = show(root);
    }
    // Builds a new picker and view model on each call, over the same service. The storyboard is
    // registered before the controller is made from it, and the view model is set before
    // presenting, when the view loads and needs it.
    void open() {
        registerCalendarPickerStoryboard();
        picker = quorvo::ui::instantiate<CalendarPickerViewController>();
        picker->viewModel = std::make_shared<CalendarPickerViewModel>(service);
        root->present(picker, true);
        ui.settle();
    }
    // Hits the middle of one of three equal segments: in a control 300 points wide, index 1 is
    // tapped at 300 * 1.5 / 3 = 150.
    void tapSegment(int index) {
        auto& control = *picker->segmentedController.lock();
        const auto size = control.bounds().size;
        ui.tapAt(control.convert(platform::ui::Point{size.width * (index + 0.5) / 3, size.height / 2}, nullptr));
        ui.settle();
        ASSERT_EQ(control.selectedSegmentIndex(), index);
    }
    // Relies on the selector being the last arranged view of the stack; a view added after it
    // would be returned instead.
    platform::ui::View* shownSelector() { return picker->stackView.lock()->arrangedSubviews().back().get(); }
    void done() {
        ui.tap(byId("CalendarPickerDoneButton"));
        ui.settle();
    }

    std::shared_ptr<ScriptedUsageService> service;
    std::shared_ptr<platform::ui::ViewController> root;
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<CalendarPickerViewController> picker;
    std::vector<DateRange> written;
    platform::rx::DisposeBag bag;
};

TEST_F(PickerScreenTest, OpensOnTheServiceDefaultsAndDoneWritesTheHighlightedYear) {
    open();
    EXPECT_EQ(ui.text(byId("CalendarPickerTitle")), "Filter period");
    EXPECT_EQ(picker->segmentedController.lock()->selectedSegmentIndex(), 2);
    EXPECT_EQ(shownSelector(), picker->calendarYearlyView().get());
    EXPECT_EQ(ui.text(byId("CalendarPickerDescription")), "Select a year to see its statistics");
    EXPECT_TRUE(ui.element(byId("CalendarCell-2025")).isDescendant(picker->calendarYearlyView().get()));
    EXPECT_EQ(ui.text(byId("CalendarViewTitle")), "2025");
    // Nothing has been tapped so far: the year highlighted on opening is what Done writes, as a
    // single period.
    done();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], DateRange::currentYear(CalendarType::yearly, platform::Date::now()));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(PickerScreenTest, TheKindGoesAtOnceAndThePeriodOnlyOnDone) {
    open();
    tapSegment(1);
    // The service has the new kind already, while the list of written periods below is still
    // empty.
    EXPECT_EQ(service->selectedCalendarType().value(), CalendarType::monthly);
    EXPECT_EQ(shownSelector(), picker->calendarMonthlyView().get());
    EXPECT_EQ(ui.text(byId("CalendarPickerDescription")), "Select a month to see its statistics");
    EXPECT_TRUE(written.empty());
    // Highlighting a month and taking the highlight off still leaves it picked.
    ui.tap(byId("CalendarCell-2025-Feb"));
    ui.tap(byId("CalendarCell-2025-Feb"));
    // The title is cleared when the highlight goes, yet Done still writes February, from its first
    // second to 23:59:59 on the 28th.
    EXPECT_EQ(ui.text(byId("CalendarViewTitle")), "");
    done();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], (DateRange{local(2025, 2, 1, 0), local(2025, 2, 28, 23, 59, 59), CalendarType::monthly}));
}

TEST_F(PickerScreenTest, SwitchingKindWithoutPickingKeepsThePeriodAndWeeksArePicked) {
    service->select(CalendarType::monthly, local(2024, 11, 1, 0), local(2024, 11, 30, 23, 59, 59));
    written.clear();
    open();
    // The selectors highlight only a period of their own kind: the month grid
    // reports November (off screen: the grid opens on 2025), the others nothing.
    tapSegment(0);
    EXPECT_EQ(service->selectedCalendarType().value(), CalendarType::weekly);
    EXPECT_EQ(shownSelector(), picker->calendarWeeklyView().get());
    // No period was picked in the week grid, so Done has nothing to write and the picker closes
    // without touching the service's period.
    EXPECT_FALSE(picker->selectedDateRange);
    done();
    EXPECT_TRUE(written.empty());
    // The service now holds a weekly kind beside a period that is still monthly; the two change
    // separately.
    EXPECT_EQ(service->onSelectedDateRange().value().calendarType, CalendarType::monthly);

    // The weekly kind stayed in the service, so this picker opens on the week grid and a day can
    // be tapped without choosing a segment first.
    open();
    ui.tap(byId("DateViewCell-2025-3-5"));
    done();
    ASSERT_EQ(written.size(), 1u);
    // Tapping Wednesday 5 March picks its whole week, from Monday the 3rd to Sunday the 9th.
    EXPECT_EQ(written[0], (DateRange{local(2025, 3, 3, 0), local(2025, 3, 9, 23, 59, 59), CalendarType::weekly}));
}

TEST_F(PickerScreenTest, AnIndexOutsideTheSegmentsMeansWeekly) {
    open();
    auto control = picker->segmentedController.lock();
    // A tap cannot produce this index, so it is set by hand, and the value change is sent by hand
    // as well so that the picker reacts to it.
    control->setSelectedSegmentIndex(platform::ui::SegmentedControl::noSegment);
    control->sendActions(platform::ui::ControlEvent::valueChanged);
    ui.settle();
    EXPECT_EQ(service->selectedCalendarType().value(), CalendarType::weekly);
    EXPECT_EQ(shownSelector(), picker->calendarWeeklyView().get());
    EXPECT_EQ(ui.text(byId("CalendarPickerDescription")), "Select a week to see its statistics");
}

// The sheet as it is drawn: Done large enough to hit, the description off the
// screen's edge, the page arrows drawn, the highlighted period's white number
// readable on its highlight, and the periods that cannot be chosen marked so.
TEST_F(PickerScreenTest, EachSelectorReadsAndItsControlsCanBeHit) {
    open();
    const auto done = ui.element(byId("CalendarPickerDoneButton")).convert(
        ui.element(byId("CalendarPickerDoneButton")).bounds(), nullptr);
    EXPECT_GE(done.width(), 44);
    EXPECT_GE(done.height(), 44);
    // The description keeps the title's margin; the selector spans the width.
    auto& description = ui.element(byId("CalendarPickerDescription"));
    EXPECT_EQ(description.convert(description.bounds(), nullptr).minX(), 16);
    EXPECT_EQ(shownSelector()->convert(shownSelector()->bounds(), nullptr).width(),
              platform::ui::Screen::bounds().width());
    struct Case {
        int segment;
        const char* tapped;
    };
    // The tapped periods all lie before the pinned day, so they can be chosen.
    for (const auto& [segment, tapped] : {Case{0, "DateViewCell-2025-3-12"}, Case{1, "CalendarCell-2025-Feb"},
                                           Case{2, "CalendarCell-2024"}}) {
        tapSegment(segment);
        // Periods after today cannot be chosen: marked so, as the system reads them.
        const char* later = segment == 0 ? "DateViewCell-2025-3-21" : segment == 1 ? "CalendarCell-2025-Apr" : nullptr;
        // The 21st is the day after the pinned today and April the month after it. For years no
        // later cell is checked, so the pointer is null and this part is skipped.
        if (later) {
            EXPECT_TRUE(ui.element(byId(later)).accessibilityTraits() & platform::ui::AccessibilityTrait::notEnabled);
            EXPECT_FALSE(ui.element(byId(tapped)).accessibilityTraits() & platform::ui::AccessibilityTrait::notEnabled);
        }
        ui.tap(byId(tapped));
        ui.settle();
        // The audit runs after the tap, so that the highlighted cell is part of what it inspects.
        // The descriptions are gathered and compared with an empty list, which makes a failure
        // print them together.
        std::vector<std::string> findings;
        for (const auto& finding : ui.audit()) findings.push_back(finding.description());
        EXPECT_EQ(findings, std::vector<std::string>{}) << "segment " << segment;
    }
}

}  // namespace
