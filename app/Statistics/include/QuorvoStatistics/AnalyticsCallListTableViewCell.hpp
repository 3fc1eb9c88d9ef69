#pragma once
// A row of the statistics call list: the call's kind (phone call or meeting
// event) as an icon and a word, its name ("label.untitled" without one), its
// date and time in the user's locale, and a transcribed badge. 91 points
// high. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "QuorvoSDK/AnalyticsCall.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/StackView.hpp"
#include "platform/uikit/TableViewCell.hpp"

namespace quorvo::statistics {

class AnalyticsCallListTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "AnalyticsCallListTableViewCell";
    static constexpr double height = 91;

    AnalyticsCallListTableViewCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);

    /// Medium date, short time, current locale.
    platform::DateFormatter formatter;
    std::shared_ptr<platform::ui::ImageView> typeImageView;
    std::shared_ptr<platform::ui::Label> typeLabel;
    std::shared_ptr<platform::ui::Label> nameLabel;
    std::shared_ptr<platform::ui::Label> dateLabel;
    std::shared_ptr<platform::ui::Label> transcribedLabel;
    std::shared_ptr<platform::ui::StackView> stackView;

    /// Fills the row; nothing for no call.
    void configure(const std::optional<sdk::AnalyticsCall>& call);
};

}  // namespace quorvo::statistics
