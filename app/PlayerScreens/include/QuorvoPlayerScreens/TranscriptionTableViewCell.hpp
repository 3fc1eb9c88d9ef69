#pragma once
// One line of the transcript screen (interface file
// "TranscriptionTableViewCell"): a rounded bubble with the speaker, the time
// stamp and the line's text in a text view that the screen makes editable
// in its edit state. The user's own lines sit at the leading edge on blue,
// others at the trailing edge on white. The cell marks the screen's search
// text, reports each text change and the end of an edit through its two
// closures, and a tap on the time stamp moves the playing recording there
// (posting "currentTimeChanged" with or without a player).
//
//   cell->model = line; cell->configure();
//   searchText.empty() ? cell->showPlainText() : cell->highlight(searchText);
//
// Identifiers: "TranscriptLineText", "TranscriptLineTimestamp",
// "TranscriptLineSpeaker" (the screen renames the first two per line).
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "QuorvoPlayerScreens/TranscriptionsViewModel.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/TableViewCell.hpp"
#include "platform/uikit/TextView.hpp"

namespace quorvo::transcriptions {

class TranscriptionTableViewCell : public platform::ui::TableViewCell, public platform::ui::TextViewDelegate {
public:
    static constexpr const char* nibName = "TranscriptionTableViewCell";

    std::function<void()> onTextViewDidChange;
    std::function<void(const std::string&)> onTextViewDidEndEditing;
    std::shared_ptr<platform::ui::Label> timestampLabel;
    std::shared_ptr<platform::ui::Label> speakerLabel;
    std::shared_ptr<platform::ui::LayoutConstraint> transcriptTextViewHeight;
    std::shared_ptr<platform::ui::TextView> transcriptTextView;
    std::shared_ptr<platform::ui::View> containerView;
    std::shared_ptr<platform::ui::LayoutConstraint> containerLeadingConstraint;
    std::shared_ptr<platform::ui::LayoutConstraint> containerTrailingConstraint;
    std::optional<TranscriptViewModelData> model;
    ScreenState state = ScreenState::view;

    void configure();
    void showPlainText();
    void highlight(const std::string& searchText);
    void applySpeakerLayout();
    void timestampTapped();

    void awakeFromNib() override;
    /// Grows with the line's text.
    platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
    void layoutSubviews() override;
    void textViewDidChange(platform::ui::TextView&) override;
    void textViewDidEndEditing(platform::ui::TextView&) override;

private:
    void setupViews();
    platform::ui::AttributedString plainText() const;
    void followTextColour();
};

}  // namespace quorvo::transcriptions
