#pragma once
// The period picker, presented over the statistics screen: a segmented
// control for week, month or year over the selector of that kind (the week
// selector, the month grid or the year grid) and Done. The kind goes to the
// usage-statistics service at every segment change; the period picked last
// goes to it only on Done, which always closes the screen.
//
//   auto picker = ui::instantiate<CalendarPickerViewController>();   // its storyboard
//   picker->viewModel = std::make_shared<CalendarPickerViewModel>(service);
//   usageScreen.present(picker, true);
//
// Identifiers: "CalendarPickerTitle", "CalendarPickerSegmentedControl",
// "CalendarPickerDescription", "CalendarPickerDoneButton". Main thread only.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "QuorvoSDK/DateRange.hpp"
#include "QuorvoStatistics/CalendarPickerViewModel.hpp"
#include "QuorvoStatistics/CalendarView.hpp"
#include "QuorvoStatistics/CalendarWeeklyView.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/SegmentedControl.hpp"
#include "platform/uikit/StackView.hpp"

namespace quorvo::statistics {

class CalendarPickerViewController : public ui::BaseViewController {
public:
    std::shared_ptr<CalendarPickerViewModel> viewModel;

    std::weak_ptr<platform::ui::StackView> stackView;
    std::weak_ptr<platform::ui::SegmentedControl> segmentedController;
    std::weak_ptr<platform::ui::Label> calendarDescriptionLabel;
    std::weak_ptr<platform::ui::Label> titleLabel;
    std::weak_ptr<platform::ui::Button> doneButton;

    /// The period picked last on this screen.
    std::optional<sdk::DateRange> selectedDateRange;

    /// The selectors, each made on first use.
    std::shared_ptr<CalendarWeeklyView> calendarWeeklyView();
    std::shared_ptr<CalendarView> calendarMonthlyView();
    std::shared_ptr<CalendarView> calendarYearlyView();

    void loadView() override;
    void viewDidLoad() override;
    /// Shows the selector of the kind and its description.
    void showCalendar(sdk::CalendarType kind);
    /// Hands the picked period to the service (when there is one) and closes.
    void done();

private:
    void setupViews();
    void setupBindings();
    std::shared_ptr<CalendarView> makeGrid(sdk::CalendarType kind, std::vector<std::vector<sdk::CalendarData>> sections,
                                           std::string_view identifier);
    std::shared_ptr<CalendarWeeklyView> weekly_;
    std::shared_ptr<CalendarView> monthly_;
    std::shared_ptr<CalendarView> yearly_;
    /// Done's place: its top and trailing edge, and the title's top under it
    /// (moved out by the padding that makes Done a touch target).
    std::shared_ptr<platform::ui::LayoutConstraint> doneTop_, doneTrailing_, titleTop_;
};

/// Registers the picker's storyboard ("CalendarPickerViewController") unless registered.
void registerCalendarPickerStoryboard();

}  // namespace quorvo::statistics
