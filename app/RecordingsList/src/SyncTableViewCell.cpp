/*
 * Drives a table cell holding a sync indicator and registers the factory that builds it.
 * Registration stores a function that lays out the cell and links the indicator to it;
 * awakeFromNib then tints and starts it, and the two animation methods restart or stop it later.
 */
#include "QuorvoRecordingsList/SyncTableViewCell.hpp"

#include "QuorvoUI/PaletteManager.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::recordings {

namespace pui = platform::ui;

void SyncTableViewCell::awakeFromNib() {
    TableViewCell::awakeFromNib();
    // The cell holds the indicator weakly, so each use locks it first and does nothing once it is
    // gone.
    auto indicator = syncIndicator.lock();
    if (indicator) {
        indicator->setTintColor(quorvo::ui::PaletteManager::shared().palette->cellTitleColor);
        indicator->startAnimating();
    }
    setBackgroundColor(pui::Color::clear());
}

void SyncTableViewCell::startAnimating() {
    if (auto indicator = syncIndicator.lock()) indicator->startAnimating();
}

void SyncTableViewCell::stopAnimating() {
    if (auto indicator = syncIndicator.lock()) indicator->stopAnimating();
}

void registerRecordingsListInterfaceFiles() {
    // Makes repeated calls harmless: a name already registered keeps its factory.
    if (pui::Nib::exists(SyncTableViewCell::nibName)) return;
    // The row: 44 points high, the indicator (24 x 24) in its middle.
    pui::Nib::registerNib(std::string(SyncTableViewCell::nibName), [](pui::Responder*) {
        auto cell = std::make_shared<SyncTableViewCell>(pui::TableViewCellStyle::defaultStyle,
                                                        std::string(SyncTableViewCell::reuseIdentifier));
        cell->setFrame({0, 0, 375, 44});
        auto indicator = std::make_shared<quorvo::ui::SyncIndicatorView>(pui::Rect{0, 0, 24, 24});
        indicator->setAccessibilityIdentifier("SyncIndicator");
        // Otherwise the frame would turn into constraints that can clash with those activated
        // below.
        indicator->setTranslatesAutoresizingMaskIntoConstraints(false);
        cell->contentView().addSubview(indicator);
        pui::LayoutConstraint::activate({
            indicator->centerXAnchor().constraint(cell->contentView().centerXAnchor()),
            indicator->centerYAnchor().constraint(cell->contentView().centerYAnchor()),
            indicator->widthAnchor().constraint(24.0),
            indicator->heightAnchor().constraint(24.0),
            cell->contentView().heightAnchor().constraintGreaterThanOrEqual(44.0),
        });
        // Must be set before the cell is returned, since awakeFromNib skips an unset indicator.
        cell->syncIndicator = indicator;
        return std::vector<std::shared_ptr<pui::View>>{cell};
    });
}

}  // namespace quorvo::recordings
