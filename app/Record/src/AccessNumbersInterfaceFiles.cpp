// The picker's storyboard entry and its row's interface file, as code.
#include "QuorvoRecord/AccessNumberTableViewCell.hpp"
#include "QuorvoRecord/AccessNumbersTableViewController.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::record {
namespace {

using namespace platform::ui;

template <class V>
std::shared_ptr<V> placeAccessView(View& parent, Rect frame, const char* identifier) {
    auto view = std::make_shared<V>();
    view->setFrame(frame);
    view->setAccessibilityIdentifier(identifier);
    parent.addSubview(view);
    return view;
}

// Flag at the left, the country over the location, the number below.
std::vector<std::shared_ptr<View>> accessNumberCell(Responder*) {
    auto cell = std::make_shared<AccessNumberTableViewCell>();
    cell->setFrame({0, 0, 375, 80});
    auto& content = cell->contentView();
    cell->flag = placeAccessView<ImageView>(content, {16, 25, AccessNumberTableViewCell::flagWidth, 30}, "AccessNumberFlag");
    cell->countryLabel = placeAccessView<Label>(content, {72, 8, 287, 24}, "AccessNumberCountryLabel");
    cell->descriptionLabel = placeAccessView<Label>(content, {72, 32, 287, 20}, "AccessNumberDescriptionLabel");
    cell->phoneLabel = placeAccessView<Label>(content, {72, 54, 287, 18}, "AccessNumberPhoneLabel");
    // The texts reach 16 points short of the row's trailing edge at any width
    // and wrap when they need more.
    for (const auto& label : {cell->countryLabel, cell->descriptionLabel, cell->phoneLabel}) {
        label->autoresizingMask = AutoresizingMask::flexibleWidth;
        label->setNumberOfLines(0);
    }
    return {cell};
}

}  // namespace

void registerAccessNumbersInterfaceFiles() {
    if (!Nib::exists(AccessNumberTableViewCell::nibName)) {
        Nib::registerNib(AccessNumberTableViewCell::nibName, accessNumberCell);
    }
    // One identifier of the settings' storyboard: registering it again
    // replaces only this entry.
    Storyboard::registerController(AccessNumbersTableViewController::storyboardName,
                                   AccessNumbersTableViewController::storyboardIdentifier,
                                   [] { return std::make_shared<AccessNumbersTableViewController>(); });
}

}  // namespace quorvo::record
