/*
 * Builds in code the table cell that shows one meeting with its record switch, and fills it from a
 * view-model row. The registered nib is a factory that assembles the views and leaves the cell
 * weak references to them. Since cells are reused, configure() has to undo whatever an earlier row
 * left behind, above all the missing-data label. A change of the switch goes through
 * switchValueChanged() to the onSwitch callback set by the cell's owner.
 */
#include "QuorvoCalendar/CalendarTableViewCell.hpp"

#include "Placement.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::calendar {

using namespace platform::ui;

namespace {

constexpr double topWithoutMissingData = 25;
constexpr double topWithMissingData = 15;

/// The card with the time and title stacked at its left and the switch at
/// its right.
std::vector<std::shared_ptr<View>> calendarCell(Responder*) {
    auto cell = std::make_shared<CalendarTableViewCell>();
    cell->setFrame({0, 0, 375, 105});
    auto& content = cell->contentView();
    auto container = detail::place<View>(content, "CalendarCellContainer");
    auto stack = detail::place<StackView>(*container, "CalendarCellStack");
    stack->setAxis(LayoutAxis::vertical);
    stack->setSpacing(4);
    auto time = std::make_shared<Label>();
    time->setAccessibilityIdentifier("CalendarCellTime");
    auto desc = std::make_shared<Label>();
    desc->setAccessibilityIdentifier("CalendarCellTitle");
    stack->addArrangedSubview(time);
    stack->addArrangedSubview(desc);
    auto toggle = detail::place<Switch>(*container, CalendarTableViewCell::switchIdentifier);
    // Kept apart from the other constraints because configure() changes its constant later.
    auto top = stack->topAnchor().constraint(container->topAnchor(), topWithoutMissingData);
    LayoutConstraint::activate({
        container->topAnchor().constraint(content.topAnchor(), 6),
        container->bottomAnchor().constraint(content.bottomAnchor(), -6),
        container->leadingAnchor().constraint(content.leadingAnchor(), 16),
        container->trailingAnchor().constraint(content.trailingAnchor(), -16),
        top,
        stack->leadingAnchor().constraint(container->leadingAnchor(), 16),
        stack->trailingAnchor().constraint(toggle->leadingAnchor(), -12),
        toggle->trailingAnchor().constraint(container->trailingAnchor(), -16),
        toggle->centerYAnchor().constraint(container->centerYAnchor()),
    });
    // The switch sits inside the cell's own view tree, so a strong capture here would form a cycle
    // and keep the cell alive for good.
    std::weak_ptr<CalendarTableViewCell> weak = cell;
    toggle->addTarget(
        [weak](Control&) {
            if (auto self = weak.lock()) self->switchValueChanged();
        },
        ControlEvent::valueChanged);
    cell->containerView = container;
    cell->stackView = stack;
    cell->timeLabel = time;
    cell->descLabel = desc;
    cell->recordSwitch = toggle;
    cell->stackViewTopConstraint = top;
    return {cell};
}

}  // namespace

void registerCalendarTableViewCellNib() {
    // The check makes repeated calls harmless: the factory is registered once.
    if (!Nib::exists(CalendarTableViewCell::nibName)) {
        Nib::registerNib(std::string(CalendarTableViewCell::nibName), calendarCell);
    }
}

// Built on first need and then kept, so a cell that never lacks data never creates the label, and
// a reused cell adds and removes the same one.
Label& CalendarTableViewCell::missingDataLabel() {
    if (!missingDataLabel_) {
        missingDataLabel_ = std::make_shared<Label>();
        missingDataLabel_->setAccessibilityIdentifier("CalendarCellMissingData");
        missingDataLabel_->setFont(Font::systemFont(12));
        missingDataLabel_->setTextColor(ui::colorFromHex("FF0000"));
        missingDataLabel_->setText(std::string(missingDataText));
    }
    return *missingDataLabel_;
}

void CalendarTableViewCell::configure(const CalendarViewModelData& data) {
    if (auto container = containerView.lock()) {
        container->layer().setCornerRadius(10);
        container->layer().borderWidth = 1;
        container->setBackgroundColor(ui::colorFromHex("1C1C1E"));
        container->layer().borderColor = ui::colorFromHex(data.isRecordingPossible ? "2B9D93" : "FF0000");
    }
    auto toggle = recordSwitch.lock();
    auto stack = stackView.lock();
    auto top = stackViewTopConstraint.lock();
    if (toggle) toggle->setEnabled(data.isRecordingPossible);
    if (data.isRecordingPossible) {
        // The time and the title make two arranged views, so a third means the missing-data label
        // is showing. A fresh cell has two and skips this block, its top constant being 25
        // already.
        if (stack && stack->arrangedSubviews().size() >= 3) {
            stack->removeArrangedSubview(&missingDataLabel());
            // Taking a view out of the arrangement does not take it out of the view tree, so it
            // has to be removed from its superview as well.
            missingDataLabel().removeFromSuperview();
            missingDataLabel().setHidden(true);
            if (top) top->setConstant(topWithoutMissingData);
        }
    } else {
        auto& label = missingDataLabel();
        label.setHidden(false);
        // A reused cell may already end with the label; this keeps it from being added a second
        // time.
        if (stack && (stack->arrangedSubviews().empty() || stack->arrangedSubviews().back().get() != &label)) {
            stack->addArrangedSubview(missingDataLabel_);
        }
        if (top) top->setConstant(topWithMissingData);
    }
    if (auto time = timeLabel.lock()) time->setText(data.eventDescription);
    if (auto desc = descLabel.lock()) desc->setText(data.eventTitle);
    if (toggle) toggle->setOn(data.googleCalendarEvent.record);
}

void CalendarTableViewCell::switchValueChanged() {
    auto toggle = recordSwitch.lock();
    // Without a callback the change is dropped here.
    if (toggle && onSwitch) onSwitch(toggle->isOn());
}

}  // namespace quorvo::calendar
