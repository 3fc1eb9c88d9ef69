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

template <class V>
std::shared_ptr<V> constrained(View& parent, const std::string& id = {}) {
    auto view = std::make_shared<V>();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (!id.empty()) view->setAccessibilityIdentifier(id);
    parent.addSubview(view);
    return view;
}

std::vector<std::shared_ptr<View>> lineCell(Responder*) {
    auto cell = std::make_shared<TranscriptionTableViewCell>();
    cell->setFrame({0, 0, 375, 90});
    auto& content = cell->contentView();
    auto bubble = constrained<View>(content);
    auto speaker = constrained<Label>(*bubble, "TranscriptLineSpeaker");
    auto stamp = constrained<Label>(*bubble, "TranscriptLineTimestamp");
    auto text = constrained<TextView>(*bubble, "TranscriptLineText");
    auto leading = bubble->leadingAnchor().constraint(content.leadingAnchor(), 0);
    auto trailing = content.trailingAnchor().constraint(bubble->trailingAnchor(), 0);
    auto height = text->heightAnchor().constraintGreaterThanOrEqual(20.0);
    LayoutConstraint::activate({
        leading, trailing,
        bubble->topAnchor().constraint(content.topAnchor(), 6),
        content.bottomAnchor().constraint(bubble->bottomAnchor(), 6),
        speaker->leadingAnchor().constraint(bubble->leadingAnchor(), 12),
        speaker->topAnchor().constraint(bubble->topAnchor(), 10),
        stamp->leadingAnchor().constraint(speaker->trailingAnchor(), 8),
        stamp->centerYAnchor().constraint(speaker->centerYAnchor()),
        text->leadingAnchor().constraint(bubble->leadingAnchor(), 12),
        bubble->trailingAnchor().constraint(text->trailingAnchor(), 12),
        text->topAnchor().constraint(speaker->bottomAnchor(), 6),
        bubble->bottomAnchor().constraint(text->bottomAnchor(), 10),
        height,
    });
    cell->containerView = bubble;
    cell->speakerLabel = speaker;
    cell->timestampLabel = stamp;
    cell->transcriptTextView = text;
    cell->transcriptTextViewHeight = height;
    cell->containerLeadingConstraint = leading;
    cell->containerTrailingConstraint = trailing;
    return {cell};
}

std::vector<std::shared_ptr<View>> titleCell(Responder*) {
    auto cell = std::make_shared<TranscriptionTitleTableViewCell>();
    cell->setFrame({0, 0, 375, 80});
    auto& content = cell->contentView();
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
    cell->label->setNumberOfLines(0);
    cell->label->setAccessibilityIdentifier("TranscriptSearchResult");
    return {cell};
}

}  // namespace

void registerCellInterfaceFiles() {
    ui::registerInterfaceFileIfAbsent(TranscriptionTableViewCell::nibName, lineCell);
    ui::registerInterfaceFileIfAbsent(TranscriptionTitleTableViewCell::nibName, titleCell);
    ui::registerInterfaceFileIfAbsent(TranscriptionSearchResultTableViewCell::nibName, searchResultCell);
}

ui::PaletteManager::Palette palette() {
    const auto& chosen = ui::PaletteManager::shared().palette;
    return chosen ? *chosen : ui::PaletteManager::Palette::light();
}

}  // namespace quorvo::transcriptions
