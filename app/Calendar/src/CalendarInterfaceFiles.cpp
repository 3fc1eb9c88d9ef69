// The calendar screens' storyboards and interface files, as code.
#include "Placement.hpp"
#include "QuorvoCalendar/CalendarCoordinator.hpp"
#include "QuorvoCalendar/CalendarEventViewController.hpp"
#include "QuorvoCalendar/CalendarTableViewCell.hpp"
#include "QuorvoCalendar/CalendarViewController.hpp"
#include "QuorvoCalendar/EventDetailTableViewCell.hpp"
#include "QuorvoCalendar/EventTitleTableViewCell.hpp"
#include "QuorvoCalendar/GoogleLoginInfoController.hpp"
#include "QuorvoUI/ClassName.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::calendar {
namespace {

using namespace platform::ui;

// Builds the title row for the nib registry; the owner argument is not used. Zero lines lets a
// long title wrap, and the row grows with it because the constraints run unbroken from top to
// bottom: 10, title, 4, start, 10. The fixed gaps take 24 of the 72 points of the initial frame.
std::vector<std::shared_ptr<View>> eventTitleCell(Responder*) {
    auto cell = std::make_shared<EventTitleTableViewCell>();
    cell->setFrame({0, 0, 375, 72});
    auto& content = cell->contentView();
    auto main = detail::place<Label>(content, "EventTitleLabel");
    main->setFont(Font::systemFont(22, FontWeight::semibold));
    main->setNumberOfLines(0);
    auto desc = detail::place<Label>(content, "EventStartLabel");
    LayoutConstraint::activate({
        main->topAnchor().constraint(content.topAnchor(), 10),
        main->leadingAnchor().constraint(content.leadingAnchor(), 20),
        main->trailingAnchor().constraint(content.trailingAnchor(), -20),
        desc->topAnchor().constraint(main->bottomAnchor(), 4),
        desc->leadingAnchor().constraint(content.leadingAnchor(), 20),
        desc->trailingAnchor().constraint(content.trailingAnchor(), -20),
        desc->bottomAnchor().constraint(content.bottomAnchor(), -10),
    });
    // The cell's label references are weak and the local ones end with this function, so the
    // content view has to own the labels.
    cell->mainLabel = main;
    cell->descLabel = desc;
    return {cell};
}

// Builds a detail row whose outlets `configure` fills later. The name label is the only part
// without a fixed height.
std::vector<std::shared_ptr<View>> eventDetailCell(Responder*) {
    auto cell = std::make_shared<EventDetailTableViewCell>();
    cell->setFrame({0, 0, 375, 98});
    auto& content = cell->contentView();
    auto type = detail::place<Label>(content, "EventDetailTypeLabel");
    auto field = detail::place<TextField>(content, "EventDetailTextField");
    // The value in white on the dark screen, in a field a finger can hit.
    field->textColor = Color::white();
    auto underline = detail::place<View>(content, "EventDetailUnderline");
    underline->setBackgroundColor(ui::colorFromHex("B3B3B3"));
    auto error = detail::place<Label>(content, "EventDetailErrorLabel");
    error->setFont(Font::systemFont(12));
    // The fixed parts add up to 81 points: 8, 4, 44 for the field, 1 for the underline, 2, 16 for
    // the error text and 6. That leaves 17 of the initial 98 for the name label. Because the
    // underline and the error label keep their heights, a row does not jump when the required text
    // comes or goes.
    LayoutConstraint::activate({
        type->topAnchor().constraint(content.topAnchor(), 8),
        type->leadingAnchor().constraint(content.leadingAnchor(), 20),
        type->trailingAnchor().constraint(content.trailingAnchor(), -20),
        field->topAnchor().constraint(type->bottomAnchor(), 4),
        field->leadingAnchor().constraint(content.leadingAnchor(), 20),
        field->trailingAnchor().constraint(content.trailingAnchor(), -20),
        field->heightAnchor().constraint(44),
        underline->topAnchor().constraint(field->bottomAnchor()),
        underline->leadingAnchor().constraint(content.leadingAnchor(), 20),
        underline->trailingAnchor().constraint(content.trailingAnchor(), -20),
        underline->heightAnchor().constraint(1),
        error->topAnchor().constraint(underline->bottomAnchor(), 2),
        error->leadingAnchor().constraint(content.leadingAnchor(), 20),
        error->trailingAnchor().constraint(content.trailingAnchor(), -20),
        error->heightAnchor().constraint(16),
        error->bottomAnchor().constraint(content.bottomAnchor(), -6),
    });
    cell->typeLabel = type;
    cell->textField = field;
    cell->underlineView = underline;
    cell->errorLabel = error;
    return {cell};
}

template <class Screen>
void registerStoryboard() {
    // The class name is the key, so a screen class needs a unique name and a default constructor.
    // The factory makes a new screen on each call.
    const auto name = ui::className<Screen>();
    if (!Storyboard::exists(name)) Storyboard::registerStoryboard(name, [] { return std::make_shared<Screen>(); });
}

void registerNib(std::string_view name, Nib::Factory factory) {
    // The name must be the cell's `nibName`, which the event screen passes to `registerCellNib`. A
    // name that is already registered keeps its first factory.
    if (!Nib::exists(name)) Nib::registerNib(std::string(name), std::move(factory));
}

}  // namespace

// Runs for each new CalendarCoordinator. The existence checks in the two helpers make a second run
// leave the storyboards and nibs registered here as they are. A new storyboard screen or cell has
// to be added to this list before it can be made by name.
void registerCalendarInterfaceFiles() {
    registerStoryboard<GoogleLoginInfoController>();
    registerStoryboard<CalendarViewController>();
    registerStoryboard<CalendarEventViewController>();
    registerNib(EventTitleTableViewCell::nibName, eventTitleCell);
    registerNib(EventDetailTableViewCell::nibName, eventDetailCell);
    registerCalendarTableViewCellNib();
}

}  // namespace quorvo::calendar
