// The interface files of the transcript cells, as code, and the palette.
// Each factory makes the cell with its subviews and connects its outlets;
// the layout inside each file is this module's own choice.
#include "QuorvoPlayerScreens/TranscriptionTableViewCell.hpp"
#include "QuorvoPlayerScreens/TranscriptionTitleTableViewCell.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "ScreensSupport.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::transcriptions {

using namespace platform::ui;

namespace {

// Builds the row at a sample size that agrees with the cell's own layout: a 90 point row less 6
// above and below gives the 78 point bubble, and 78 - 33 - 10 leaves 35 for the text.
std::vector<std::shared_ptr<View>> lineCell(Responder*) {
    // The bubble and its contents are placed by the cell's layout from the
    // two edge constraints' constants (see TranscriptionTableViewCell).
    auto cell = std::make_shared<TranscriptionTableViewCell>();
    cell->setFrame({0, 0, 375, 90});
    auto& content = cell->contentView();
    auto bubble = ui::addChild<View>(content, {0, 6, 375, 78});
    auto speaker = ui::addChild<Label>(*bubble, {12, 10, 120, 17});
    speaker->setAccessibilityIdentifier("TranscriptLineSpeaker");
    auto stamp = ui::addChild<Label>(*bubble, {140, 10, 120, 17});
    stamp->setAccessibilityIdentifier("TranscriptLineTimestamp");
    auto text = ui::addChild<TextView>(*bubble, {12, 33, 351, 35});
    text->setAccessibilityIdentifier("TranscriptLineText");
    // The cell's setup and layout use these outlets without null checks, so each one has to be
    // connected here.
    cell->containerView = bubble;
    cell->speakerLabel = speaker;
    cell->timestampLabel = stamp;
    cell->transcriptTextView = text;
    cell->transcriptTextViewHeight = text->heightAnchor().constraintGreaterThanOrEqual(20.0);
    // Both edge constraints start at 0. applySpeakerLayout later sets one of them to the bubble's
    // inset, and the cell reads the constants back when it measures and places the bubble.
    cell->containerLeadingConstraint = bubble->leadingAnchor().constraint(content.leadingAnchor(), 0);
    // Written from the content's edge to the bubble's, so a positive constant means free space on
    // the right: 70 ends the bubble 70 points before the content does.
    cell->containerTrailingConstraint = content.trailingAnchor().constraint(bubble->trailingAnchor(), 0);
    return {cell};
}

std::vector<std::shared_ptr<View>> titleCell(Responder*) {
    auto cell = std::make_shared<TranscriptionTitleTableViewCell>();
    cell->setFrame({0, 0, 375, 80});
    auto& content = cell->contentView();
    // These frames match the title row's layout constants at a width of 375, where 375 - 2 * 16
    // gives 343. The cell's layout replaces them and moves the date and rule down when the title
    // wraps.
    cell->titleLabel = ui::addChild<Label>(content, {16, 12, 343, 24}, AutoresizingMask::flexibleWidth);
    cell->titleLabel->setAccessibilityIdentifier("TranscriptTitle");
    cell->dateLabel = ui::addChild<Label>(content, {16, 40, 343, 20}, AutoresizingMask::flexibleWidth);
    cell->dateLabel->setAccessibilityIdentifier("TranscriptDate");
    cell->separatorView = ui::addChild<View>(content, {16, 72, 343, 1}, AutoresizingMask::flexibleWidth);
    return {cell};
}

std::vector<std::shared_ptr<View>> searchResultCell(Responder*) {
    auto cell = std::make_shared<TranscriptionSearchResultTableViewCell>();
    cell->setFrame({0, 0, 375, 56});
    cell->label = ui::addChild<Label>(cell->contentView(), {16, 8, 343, 40},
                                      AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    // Zero means no limit on lines, which lets the cell's sizeThatFits grow the row with its text.
    cell->label->setNumberOfLines(0);
    cell->label->setAccessibilityIdentifier("TranscriptSearchResult");
    return {cell};
}

}  // namespace

void registerCellInterfaceFiles() {
    // The names must be the cells' own nibName values, since the table registers and dequeues its
    // cells by them.
    ui::registerInterfaceFileIfAbsent(TranscriptionTableViewCell::nibName, lineCell);
    ui::registerInterfaceFileIfAbsent(TranscriptionTitleTableViewCell::nibName, titleCell);
    ui::registerInterfaceFileIfAbsent(TranscriptionSearchResultTableViewCell::nibName, searchResultCell);
}

// Asks the palette manager at each call and keeps no copy here, so a caller gets the palette that
// is current when it asks.
ui::PaletteManager::Palette palette() { return ui::PaletteManager::current(); }

}  // namespace quorvo::transcriptions
