/*
 * Lets the user pick a week, month or year as the period for the statistics. The segments swap one
 * selector into a stack, each selector reports its choice to selectedDateRange, and Done passes
 * that on to the service. The calendar type goes to the service as soon as a segment is chosen,
 * while the range waits for Done. loadView builds the views, then viewDidLoad fills and binds
 * them, so the view model has to be set before the view loads.
 */
#include "QuorvoStatistics/CalendarPickerViewController.hpp"

#include <cctype>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/ClassName.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "StatisticsViews.hpp"
#include "platform/rx/ControlBridges.hpp"
#include "platform/rx/MainScheduler.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::statistics {

using namespace platform::ui;
using sdk::CalendarType;

namespace {

/// Heights of the selectors: a month of six weeks under its header, and a
/// page of twelve periods under its header and the grid's title.
constexpr double weeklyHeight = 430;
constexpr double gridHeight = 400;
/// Done's title: this far below the safe area and above the title.
constexpr double doneInset = 8;

// The stack has no bottom constraint, so the selector's own height decides how tall the stack is.
void fixHeight(View& selector, double height) {
    LayoutConstraint::activate({selector.heightAnchor().constraint(height)});
}

// Changes the first byte alone: "week" becomes "Week". The cast matters because toupper is
// undefined for negative char values. An empty text is returned as it is.
std::string capitalizedFirst(std::string text) {
    if (!text.empty()) text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

// The existence check makes repeated calls harmless. The storyboard is named after the class, and
// its factory makes a new controller on each call.
void registerCalendarPickerStoryboard() {
    const auto name = ui::className<CalendarPickerViewController>();
    if (!Storyboard::exists(name))
        Storyboard::registerStoryboard(name, [] { return std::make_shared<CalendarPickerViewController>(); });
}

// The storyboard's layout: Done at the top right, the title, the segments and
// the description within the margins, then the stack of the selector across
// the width.
void CalendarPickerViewController::loadView() {
    ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(ui::colorFromHex("1C1C1E"));
    auto done = makeConstrained<Button>("CalendarPickerDoneButton");
    auto title = makeConstrained<Label>("CalendarPickerTitle");
    auto segments = makeConstrained<SegmentedControl>("CalendarPickerSegmentedControl");
    // The segments start without titles, and setupViews fills them in. Their order has to match
    // the raw values of CalendarType, since the index is converted to a type and back.
    segments->insertSegment("", 0);
    segments->insertSegment("", 1);
    segments->insertSegment("", 2);
    auto description = makeConstrained<Label>("CalendarPickerDescription");
    // Keeps the description at the height of its text instead of letting it stretch.
    description->setContentHuggingPriority(LayoutPriorities::required, LayoutAxis::vertical);
    auto stack = makeConstrained<StackView>("CalendarPickerStack");
    stack->setAxis(LayoutAxis::vertical);
    stack->setDistribution(StackViewDistribution::fill);
    stack->setAlignment(StackViewAlignment::fill);
    for (std::shared_ptr<View> v : {std::shared_ptr<View>(done), std::shared_ptr<View>(title),
                                    std::shared_ptr<View>(segments), std::shared_ptr<View>(description),
                                    std::shared_ptr<View>(stack)})
        root->addSubview(v);
    auto& safe = root->safeAreaLayoutGuide();
    // Three of these constraints are kept in members, because setupViews corrects their constants
    // when it enlarges the Done button.
    LayoutConstraint::activate({
        doneTop_ = done->topAnchor().constraint(safe.topAnchor(), doneInset),
        doneTrailing_ = done->trailingAnchor().constraint(root->trailingAnchor(), -16),
        titleTop_ = title->topAnchor().constraint(done->bottomAnchor(), doneInset),
        title->leadingAnchor().constraint(root->leadingAnchor(), 16),
        title->trailingAnchor().constraint(root->trailingAnchor(), -16),
        segments->topAnchor().constraint(title->bottomAnchor(), 16),
        segments->leadingAnchor().constraint(root->leadingAnchor(), 16),
        segments->trailingAnchor().constraint(root->trailingAnchor(), -16),
        segments->heightAnchor().constraint(32.0),
        description->topAnchor().constraint(segments->bottomAnchor(), 16),
        description->leadingAnchor().constraint(root->leadingAnchor(), 16),
        description->trailingAnchor().constraint(root->trailingAnchor(), -16),
        stack->topAnchor().constraint(description->bottomAnchor(), 12),
        stack->leadingAnchor().constraint(root->leadingAnchor()),
        stack->trailingAnchor().constraint(root->trailingAnchor()),
    });
    // The members are weak references, which is why later code locks them. The root view owns the
    // views by now, so they outlive the local pointers.
    doneButton = done;
    titleLabel = title;
    segmentedController = segments;
    calendarDescriptionLabel = description;
    stackView = stack;
}

void CalendarPickerViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setupViews();
    setupBindings();
}

// Made on first use and then kept, so the selector and its state survive a switch to another
// segment. The configuration happens once, with the calendar's bounds and the range selected at
// that time.
std::shared_ptr<CalendarWeeklyView> CalendarPickerViewController::calendarWeeklyView() {
    if (!weekly_) {
        weekly_ = CalendarWeeklyView::make();
        weekly_->setTranslatesAutoresizingMaskIntoConstraints(false);
        weekly_->setAccessibilityIdentifier("CalendarWeeklyView");
        fixHeight(*weekly_, weeklyHeight);
        const auto& service = *viewModel->analyticsUsageService;
        weekly_->configure(service.calendarDateRange().value(), service.onSelectedDateRange().value());
    }
    return weekly_;
}

std::shared_ptr<CalendarView> CalendarPickerViewController::calendarMonthlyView() {
    // The sections are worked out on the first call alone; later calls return the same grid.
    if (!monthly_) monthly_ = makeGrid(CalendarType::monthly, viewModel->monthlySections(), "CalendarMonthlyView");
    return monthly_;
}

std::shared_ptr<CalendarView> CalendarPickerViewController::calendarYearlyView() {
    if (!yearly_) yearly_ = makeGrid(CalendarType::yearly, viewModel->yearlySections(), "CalendarYearlyView");
    return yearly_;
}

// Shared by the month and year selectors, which differ in kind, sections and identifier. The grid
// is not put on screen here; showCalendar does that.
std::shared_ptr<CalendarView> CalendarPickerViewController::makeGrid(
    CalendarType kind, std::vector<std::vector<sdk::CalendarData>> sections, std::string_view identifier) {
    auto grid = CalendarView::make();
    grid->setTranslatesAutoresizingMaskIntoConstraints(false);
    grid->setAccessibilityIdentifier(std::string(identifier));
    fixHeight(*grid, gridHeight);
    grid->configure(kind, std::move(sections), viewModel->analyticsUsageService->onSelectedDateRange().value());
    return grid;
}

void CalendarPickerViewController::setupViews() {
    if (auto stack = stackView.lock()) stack->addArrangedSubview(calendarWeeklyView());
    if (auto segments = segmentedController.lock()) {
        // The type's raw value serves as the segment index: 0 for week, 1 for month, 2 for year.
        segments->setSelectedSegmentIndex(long(viewModel->analyticsUsageService->selectedCalendarType().value()));
        segments->setTitle(capitalizedFirst(ui::localized("label.week")), 0);
        segments->setTitle(ui::localized("label.month"), 1);
        segments->setTitle(ui::localized("label.year"), 2);
    }
    if (auto title = titleLabel.lock()) {
        title->setText(ui::localized("label.filter_period"));
        title->setTextColor(Color::white());
        title->setFont(Font::named("SFProDisplay-Bold", 34).value_or(Font::systemFont(34, FontWeight::bold)));
    }
    if (auto description = calendarDescriptionLabel.lock()) {
        description->setTextColor(Color::white());
        description->setFont(Font::systemFont(14, FontWeight::regular));
        description->setNumberOfLines(0);
    }
    if (auto done = doneButton.lock()) {
        done->setTitle(ui::localized("text.done"), ControlStates::normal);
        done->titleLabel().setFont(Font::systemFont(17, FontWeight::semibold));
        // A touch target around the title, which stays where it was.
        const auto padding = padToTouchTarget(*done, doneInset);
        // The padding makes the button larger on each side, so each distance shrinks by the same
        // amount and the title does not move. With a padding of 6 the top distance goes from 8 to
        // 2, the trailing constant from -16 to -10 and the gap to the title below from 8 to 2.
        doneTop_->setConstant(doneInset - padding.top);
        doneTrailing_->setConstant(-16 + padding.right);
        titleTop_->setConstant(doneInset - padding.bottom);
    }
}

// The closures hold the controller weakly, as the bag and the views that keep them belong to the
// controller.
void CalendarPickerViewController::setupBindings() {
    std::weak_ptr<CalendarPickerViewController> weak = weakAs<CalendarPickerViewController>();
    if (auto segments = segmentedController.lock()) {
        platform::rx::selectedSegmentIndex(segments)
            .observeOn(platform::rx::MainScheduler::instance())
            .subscribe([weak](long index) {
                auto self = weak.lock();
                if (!self) return;
                // An index that matches no type, such as -1 for no selection, falls back to the
                // week.
                const CalendarType kind = sdk::calendarTypeFromRawValue(index).value_or(CalendarType::weekly);
                self->showCalendar(kind);
                self->viewModel->analyticsUsageService->selectedCalendarType().accept(kind);
            })
            .disposed(disposeBag);
    }
    if (auto done = doneButton.lock()) {
        done->addTarget(
            [weak](Control&) {
                if (auto self = weak.lock()) self->done();
            },
            ControlEvent::touchUpInside);
    }
    // Subscribes to the same view that showCalendar later shows, because the getter returns the
    // kept instance.
    calendarWeeklyView()
        ->onWeekSelected
        .subscribe([weak](const sdk::DateRange& week) {
            if (auto self = weak.lock()) self->selectedDateRange = week;
        })
        .disposed(disposeBag);
    // Asking for both grids here creates them before they are first shown, so no choice made in
    // them can be missed. The kind is captured by value, since each grid needs its own when it
    // builds the range.
    for (auto [grid, kind] : {std::pair{calendarMonthlyView(), CalendarType::monthly},
                              std::pair{calendarYearlyView(), CalendarType::yearly}}) {
        grid->onSelectedDate
            .subscribe([weak, kind](const std::optional<sdk::CalendarData>& period) {
                auto self = weak.lock();
                // An empty period leaves the earlier choice in place.
                if (self && period) self->selectedDateRange = sdk::DateRange{period->firstDay, period->lastDay, kind};
            })
            .disposed(disposeBag);
    }
}

// Keeps one selector in the stack: the last one is removed before the new one is added. A removed
// selector stays alive through its member. Choosing the kind already shown takes the same view out
// and puts it back.
void CalendarPickerViewController::showCalendar(CalendarType kind) {
    auto stack = stackView.lock();
    if (!stack) return;
    if (!stack->arrangedSubviews().empty()) stack->arrangedSubviews().back()->removeFromSuperview();
    std::shared_ptr<View> selector;
    std::string description;
    switch (kind) {
        case CalendarType::weekly: selector = calendarWeeklyView(), description = "text.select_week"; break;
        case CalendarType::monthly: selector = calendarMonthlyView(), description = "text.select_month"; break;
        case CalendarType::yearly: selector = calendarYearlyView(), description = "text.select_year"; break;
    }
    stack->addArrangedSubview(selector);
    // The text held so far is a localization key, which is translated here.
    if (auto label = calendarDescriptionLabel.lock()) label->setText(ui::localized(description));
}

// Without a choice the service keeps its range and the picker just closes. Otherwise the accepted
// range reaches the subscribers of the service, among them the statistics screen, which then
// updates its figures and filter title.
void CalendarPickerViewController::done() {
    if (selectedDateRange) viewModel->analyticsUsageService->onSelectedDateRange().accept(*selectedDateRange);
    dismiss(true);
}

}  // namespace quorvo::statistics
