/*
 * Provides the transcript's title row and the row for a search result. Both measure their text in
 * sizeThatFits and repeat the same sums in layoutSubviews, so the two must change together. The
 * title row fills itself from the engine's call when it wakes, and configure can then replace that
 * with another call. The result row shows its text dimmed, with the first match at full strength.
 */
#include "QuorvoPlayerScreens/TranscriptionTitleTableViewCell.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoPlayerScreens/TranscriptText.hpp"
#include "ScreensSupport.hpp"
#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/Font.hpp"

#include <algorithm>

namespace quorvo::transcriptions {

using namespace platform::ui;
using player::AudioPlayerManager;

void TranscriptionTitleTableViewCell::awakeFromNib() {
    TableViewCell::awakeFromNib();
    setupAppearance();
    auto engine = AudioPlayerManager::shared();
    // Only a starting value: the transcript screen configures the row again with its own call,
    // which may differ from the engine's.
    if (engine->call) configure(*engine->call);
    else {
        dateLabel->setText("");
        titleLabel->setText(ui::localized("label.untitled_recording"));
    }
}

void TranscriptionTitleTableViewCell::configure(const sdk::Call& call) {
    dateLabel->setText(AudioPlayerManager::formattedDate(call));
    // An empty label is treated like a missing one, so the title is not left blank.
    titleLabel->setText(call.label && !call.label->empty() ? *call.label : ui::localized("label.untitled_recording"));
}

namespace {
// The title row's layout, points: margins, the two text lines and the rule.
constexpr double titleRowHeight = 80;
// Also the side margin of the search row further down.
constexpr double titleMargin = 16;
constexpr double titleTop = 12;
constexpr double titleLineHeight = 24;
constexpr double dateTop = 40;
constexpr double dateLineHeight = 20;
constexpr double ruleTop = 72;
// The search row's text, inset from the row's top and bottom; the row is a
// touch target at least.
constexpr double searchRowInset = 8;
constexpr double searchRowLeastHeight = 44;

/// The title's height at `width`: one line, or the lines a long name wraps
/// onto; the date and the rule move down by the lines added.
double titleHeight(const Label& title, double width) {
    // The lower bound keeps an empty or small title from pulling the date and rule upward.
    return std::max(titleLineHeight, title.sizeThatFits({width, 0}).height);
}

}  // namespace

Size TranscriptionTitleTableViewCell::sizeThatFits(Size size) const {
    const double width = size.width > 0 ? size.width : bounds().width();
    // A title measured at 48 points adds 24, so the row grows from 80 to 104.
    const double added = titleHeight(*titleLabel, std::max(0.0, width - 2 * titleMargin)) - titleLineHeight;
    return {width, titleRowHeight + added};
}

void TranscriptionTitleTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const double width = std::max(0.0, contentView().bounds().width() - 2 * titleMargin);
    // Measured again at the content's width. For the same 48 point title the date moves from 40 to
    // 64 and the rule from 72 to 96.
    const double height = titleHeight(*titleLabel, width);
    const double added = height - titleLineHeight;
    titleLabel->setFrame({titleMargin, titleTop, width, height});
    dateLabel->setFrame({titleMargin, dateTop + added, width, dateLineHeight});
    separatorView->setFrame({titleMargin, ruleTop + added, width, 1});
}

void TranscriptionTitleTableViewCell::setupAppearance() {
    const auto colours = palette();
    setBackgroundColor(Color::clear());
    selectionStyle = TableViewCellSelectionStyle::none;
    titleLabel->setFont(Font::systemFont(18, FontWeight::bold));
    // No limit on lines. With a limit of one, titleHeight could not grow for a long name.
    titleLabel->setNumberOfLines(0);
    titleLabel->setTextColor(colours.transcriptionTitleTextColor);
    dateLabel->setFont(Font::systemFont(16));
    dateLabel->setTextColor(colours.transcriptionDateTextColor);
    separatorView->setBackgroundColor(Color(151 / 255.0, 151 / 255.0, 151 / 255.0, 0.21));
}

void TranscriptionSearchResultTableViewCell::awakeFromNib() {
    TableViewCell::awakeFromNib();
    // An empty view of the cell's own, which setSelected colours from the palette.
    setSelectedBackgroundView(std::make_shared<View>());
    setBackgroundColor(palette().backgroundColor);
    label->setText(std::string());
    label->setFont(Font::preferredFont(TextStyle::title3));
    label->setTextColor(palette().cellTitleColor);
}

Size TranscriptionSearchResultTableViewCell::sizeThatFits(Size size) const {
    const double width = size.width > 0 ? size.width : bounds().width();
    const double text = label->sizeThatFits({std::max(0.0, width - 2 * titleMargin), 0}).height;
    // A text 20 points high needs 20 + 16 = 36, so the row is held at 44; one of 40 gives a row of
    // 56.
    return {width, std::max(searchRowLeastHeight, text + 2 * searchRowInset)};
}

void TranscriptionSearchResultTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const Rect area = contentView().bounds();
    label->setFrame({titleMargin, searchRowInset, std::max(0.0, area.width() - 2 * titleMargin),
                     std::max(0.0, area.height() - 2 * searchRowInset)});
}

void TranscriptionSearchResultTableViewCell::setSelected(bool selected, bool animated) {
    TableViewCell::setSelected(selected, animated);
    if (auto background = selectedBackgroundView()) {
        // Clears the colour again when the row is deselected.
        background->setBackgroundColor(selected ? std::optional(palette().cellSelectedBackgroundColor) : std::nullopt);
    }
}

void TranscriptionSearchResultTableViewCell::configure(const std::optional<std::string>& text,
                                                       const std::optional<std::string>& highlight) {
    // No text empties the label, so a reused row does not keep its former result.
    if (!text) {
        label->setText(std::string());
        return;
    }
    TextAttributes dimmed;
    dimmed.foregroundColor = palette().cellTitleColor.withAlphaComponent(0.6);
    AttributedString line(*text, dimmed);
    if (highlight) {
        // Asks for the first match only; later ones stay dimmed. With no match, or no search text,
        // the whole line is dimmed.
        const auto first = searchOccurrences(*text, *highlight, true);
        if (!first.empty()) {
            TextAttributes full;
            full.foregroundColor = palette().cellTitleColor;
            // Replaces the dimmed colour within the match's range and leaves the rest of the line
            // as it was.
            line.addAttributes(full, first.front());
        }
    }
    label->setAttributedText(std::move(line));
}

}  // namespace quorvo::transcriptions
