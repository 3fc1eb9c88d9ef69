#pragma once
// The two small cells of the transcript screens.
//
// TranscriptionTitleTableViewCell (interface file of the same name): the
// first row of the transcript screen, the title and date of the recording
// that the playback engine holds when the cell wakes, until the screen
// configures it with the call of its transcript (which may be another one:
// a transcript opened from a notification). Identifiers "TranscriptTitle",
// "TranscriptDate".
//
// TranscriptionSearchResultTableViewCell (interface file of the same name):
// one row of a word search in a transcript: the line dimmed to 60 %, the
// first occurrence of the searched word (whatever its case) at full colour.
//
// Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "QuorvoSDK/Call.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/TableViewCell.hpp"

namespace quorvo::transcriptions {

class TranscriptionTitleTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* nibName = "TranscriptionTitleTableViewCell";

    std::shared_ptr<platform::ui::Label> titleLabel;
    std::shared_ptr<platform::ui::Label> dateLabel;
    std::shared_ptr<platform::ui::View> separatorView;

    void awakeFromNib() override;
    /// Shows the call's label ("Untitled recording" without one) and date.
    void configure(const sdk::Call& call);
    /// The row is as tall as its title, date and separator (80 points),
    /// whatever width the table gives it.
    platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
    void layoutSubviews() override;

protected:
    virtual void setupAppearance();
};

class TranscriptionSearchResultTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* nibName = "TranscriptionSearchResultTableViewCell";

    std::shared_ptr<platform::ui::Label> label;

    virtual void configure(const std::optional<std::string>& text, const std::optional<std::string>& highlight);

    void awakeFromNib() override;
    /// The text's lines and the row's insets, at least a touch target high.
    platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
    /// The text fills the row inside its margins, whatever width the table
    /// gives it.
    void layoutSubviews() override;
    void setSelected(bool selected, bool animated) override;
};

}  // namespace quorvo::transcriptions
