#pragma once
// One dial-in detail of the meeting event screen: its name, a text field
// with the value, and, while the value is empty, the required text and an
// underline. Every change, trimmed of white space and line breaks at both
// ends, goes to `onChangedEventValue`. Selecting the row starts editing.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QuorvoCalendar/CalendarEventViewModel.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/TableViewCell.hpp"
#include "platform/uikit/TextField.hpp"

namespace quorvo::calendar {

class EventDetailTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr std::string_view nibName = "EventDetailTableViewCell";

    std::weak_ptr<platform::ui::Label> typeLabel;
    std::weak_ptr<platform::ui::TextField> textField;
    std::weak_ptr<platform::ui::Label> errorLabel;
    std::weak_ptr<platform::ui::View> underlineView;
    std::function<void(const std::string&)> onChangedEventValue;
    std::optional<CalendarEventViewModel::CellType> type;
    std::optional<std::string> errorString;

    void configure(CalendarEventViewModel::CellType kind, const sdk::CalendarEvent& event);
    void textFieldDidChange();
    void setSelected(bool selected, bool animated) override;

    /// The access number for display: E.164, else international, else as stored.
    static std::string displayedAccessNumber(const std::string& stored);

private:
    bool targetAdded_ = false;
};

}  // namespace quorvo::calendar
