/*
 * Shows one transcript line as a bubble with its speaker, time stamp and text, on the left for the
 * user's own lines and on the right for others. The table's owner sets the model, calls configure,
 * and then asks for plain or highlighted text. The two edge constraints carry the bubble's side
 * from applySpeakerLayout to both measuring and layout. Edits go out through the two callbacks,
 * and a tap on the time stamp moves the shared player.
 */
#include "QuorvoPlayerScreens/TranscriptionTableViewCell.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoPlayerScreens/TranscriptText.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "ScreensSupport.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/GestureRecognizer.hpp"

namespace quorvo::transcriptions {

using namespace platform::ui;
using player::AudioPlayerManager;

namespace {
// The free space beside a bubble, points.
constexpr double bubbleInset = 70;
// Around the bubble, inside it, and the height of the speaker line.
constexpr double rowMargin = 6;
// Measuring and layout both use these values. A change made in only one of them would cut the text
// off or leave a gap below it.
constexpr double padding = 12;
constexpr double topPadding = 10;
constexpr double headerHeight = 17;
constexpr double headerGap = 6;
constexpr double minimumTextHeight = 20;

double textWidth(double cellWidth, const LayoutConstraint& leading, const LayoutConstraint& trailing) {
    // For a 375 point row with one inset of 70 this gives 375 - 70 - 24 = 281. It has to equal the
    // text view's width in layoutSubviews, or lines would wrap differently from how they were
    // measured.
    return std::max(0.0, cellWidth - leading.constant() - trailing.constant() - 2 * padding);
}
}  // namespace

Size TranscriptionTableViewCell::sizeThatFits(Size size) const {
    // Falls back to the current width when the caller gives none.
    const double width = size.width > 0 ? size.width : bounds().width();
    const double inner = textWidth(width, *containerLeadingConstraint, *containerTrailingConstraint);
    const double text = std::max(minimumTextHeight, transcriptTextView->sizeThatFits({inner, 0}).height);
    // With the minimum text height the row is 12 + 10 + 17 + 6 + 20 + 10 = 75 points.
    return {width, 2 * rowMargin + topPadding + headerHeight + headerGap + text + topPadding};
}

void TranscriptionTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const Rect area = contentView().bounds();
    const double leading = containerLeadingConstraint->constant();
    const double trailing = containerTrailingConstraint->constant();
    const double width = std::max(0.0, area.width() - leading - trailing);
    containerView->setFrame({leading, rowMargin, width, std::max(0.0, area.height() - 2 * rowMargin)});
    // Speaker and time stamp share the inner width equally: a 305 point bubble leaves 281, so each
    // gets 140.5.
    const double half = std::max(0.0, (width - 2 * padding) / 2);
    speakerLabel->setFrame({padding, topPadding, half, headerHeight});
    timestampLabel->setFrame({padding + half, topPadding, half, headerHeight});
    const double top = topPadding + headerHeight + headerGap;
    // Takes what the header and paddings leave, the reverse of sizeThatFits: a 75 point row has a
    // 63 point bubble, and 63 - 33 - 10 gives back the 20 points of text.
    transcriptTextView->setFrame(
        {padding, top, std::max(0.0, width - 2 * padding), std::max(0.0, containerView->bounds().height() - top - topPadding)});
}

void TranscriptionTableViewCell::awakeFromNib() {
    TableViewCell::awakeFromNib();
    setupViews();
    transcriptTextView->isEditable = state == ScreenState::edit;
}

void TranscriptionTableViewCell::setupViews() {
    const auto colours = palette();
    setBackgroundColor(Color::clear());
    selectionStyle = TableViewCellSelectionStyle::none;
    transcriptTextView->delegate = weakAs<TranscriptionTableViewCell>();
    transcriptTextView->setBackgroundColor(Color::clear());
    transcriptTextView->textColor = Color::white();
    transcriptTextView->font = Font::systemFont(16);
    transcriptTextView->setTintColor(colours.transcriptionTextTintColor);
    // Insets and fragment padding are zero because the cell adds its own padding, and textWidth
    // allows for that padding alone.
    transcriptTextView->textContainerInset = EdgeInsets{0, 0, 0, 0};
    transcriptTextView->lineFragmentPadding = 0;
    // With scrolling off, a longer text has to be shown by a taller row, not by scrolling inside
    // the bubble.
    transcriptTextView->setScrollEnabled(false);
    containerView->layer().setCornerRadius(15);
    for (auto* label : {timestampLabel.get(), speakerLabel.get()}) {
        label->setFont(Font::systemFont(14, FontWeight::medium));
        label->setTextColor(colours.transcriptionDateTextColor);
    }
    // The cell owns the label and the label its recognizer, so a strong capture would form a cycle
    // and keep the cell alive.
    std::weak_ptr<TranscriptionTableViewCell> weak = weakAs<TranscriptionTableViewCell>();
    timestampLabel->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto cell = weak.lock()) cell->timestampTapped();
    }));
    timestampLabel->setUserInteractionEnabled(true);
}

void TranscriptionTableViewCell::configure() {
    if (!model) return;
    // The text goes in first, because showPlainText builds its styled text from what the text view
    // holds.
    transcriptTextView->setText(model->transcript);
    timestampLabel->setText(model->timeStamp);
    // Speaker numbers start at 0 in the model and at 1 on screen.
    speakerLabel->setText(ui::localize("label.speaker", std::to_string(model->speakerNumber + 1)));
    showPlainText();
    applySpeakerLayout();
}

AttributedString TranscriptionTableViewCell::plainText() const {
    // Reads the model without a check, so callers must return early when it is not set. The text
    // comes from the view, not the model, which keeps edits that are not yet applied.
    TextAttributes attributes;
    attributes.font = Font::systemFont(16);
    attributes.foregroundColor = model->isMine ? palette().transcriptionTextColor : Color::black();
    return AttributedString(transcriptTextView->text(), attributes);
}

void TranscriptionTableViewCell::showPlainText() {
    if (!model) return;
    transcriptTextView->setAttributedText(plainText());
    followTextColour();
}

void TranscriptionTableViewCell::followTextColour() {
    // The text view's own colour is its text's (black, or the user's colour
    // on the blue bubble), not the white it was set up with, so that the
    // line is drawn where it shows.
    transcriptTextView->textColor = model->isMine ? palette().transcriptionTextColor : Color::black();
}

void TranscriptionTableViewCell::highlight(const std::string& searchText) {
    if (!model) return;
    // Starts from plain text each time, so marks from an earlier search disappear. An empty search
    // finds nothing and leaves the line plain.
    auto text = plainText();
    TextAttributes marked;
    marked.backgroundColor = palette().transcriptionTextHiglightBackgroundColor;
    marked.foregroundColor = palette().transcriptionSearchTextFieldTextColor;
    for (const auto& range : searchOccurrences(text.string(), searchText)) text.addAttributes(marked, range);
    transcriptTextView->setAttributedText(std::move(text));
    followTextColour();
}

void TranscriptionTableViewCell::applySpeakerLayout() {
    if (!model) return;
    // The user's own bubble starts at the left edge with 70 points free on its right, and the
    // other speakers' bubbles are the mirror of that.
    containerLeadingConstraint->setConstant(model->isMine ? 0 : bubbleInset);
    containerTrailingConstraint->setConstant(model->isMine ? bubbleInset : 0);
    setNeedsLayout();
    containerView->setBackgroundColor(model->isMine ? ui::colorFromHex("1173F8") : Color::white());
    // The time stamp and speaker sit on the bubble: on the other speaker's
    // white one the palette's date colour (white at 0.55 in the dark style)
    // would not show at all, so there they take its light-style value, as
    // that line's text is black.
    const Color labels = model->isMine ? palette().transcriptionDateTextColor : Color::black().withAlphaComponent(0.55);
    for (auto* label : {timestampLabel.get(), speakerLabel.get()}) label->setTextColor(labels);
}

void TranscriptionTableViewCell::timestampTapped() {
    const auto stamp = timestampLabel->text();
    if (stamp.empty()) return;
    auto engine = AudioPlayerManager::shared();
    // The position is read back from the label's text, so "1:05" seeks to 65 seconds. The
    // notification below is posted even when there is no player to move.
    if (engine->player) engine->player->setCurrentTime(secondsFromTimestamp(stamp));
    platform::NotificationCenter::defaultCenter()->post(std::string(player::currentTimeChangedNotification),
                                                        engine.get());
}

void TranscriptionTableViewCell::textViewDidChange(TextView&) {
    if (onTextViewDidChange) onTextViewDidChange();
}

void TranscriptionTableViewCell::textViewDidEndEditing(TextView& textView) {
    if (onTextViewDidEndEditing) onTextViewDidEndEditing(textView.text());
}

}  // namespace quorvo::transcriptions
