#pragma once
// The meeting event screen's first row: the meeting's title and its start
// as "E, d MMM    h:mm a" (nothing when the start does not parse).
#include <memory>
#include <string_view>

#include "QuorvoSDK/CalendarEvent.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/TableViewCell.hpp"

namespace quorvo::calendar {

class EventTitleTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr std::string_view nibName = "EventTitleTableViewCell";
    static constexpr std::string_view startPattern = "E, d MMM    h:mm a";

    std::weak_ptr<platform::ui::Label> mainLabel;
    std::weak_ptr<platform::ui::Label> descLabel;

    void configure(const sdk::CalendarEvent& event);
};

}  // namespace quorvo::calendar
