#pragma once
// A meeting row of the calendar screen ("calendarCell", interface file
// "CalendarTableViewCell"): a rounded, bordered card with the meeting's time
// and title and its record switch. A meeting that cannot be recorded (no
// meeting id or no access number) has a red border, a disabled switch and
// the line "This event is missing data". The switch reports through
// `onSwitch`. Main thread only.
#include <functional>
#include <memory>
#include <string_view>

#include "QuorvoCalendar/CalendarViewModel.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/StackView.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/TableViewCell.hpp"

namespace quorvo::calendar {

/// Registers the interface file "CalendarTableViewCell" (once).
void registerCalendarTableViewCellNib();

class CalendarTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr std::string_view nibName = "CalendarTableViewCell";
    static constexpr std::string_view reuseIdentifier = "calendarCell";
    static constexpr std::string_view missingDataText = "This event is missing data";
    /// The switch's identifier; the calendar screen appends the row number.
    static constexpr const char* switchIdentifier = "CalendarRecordSwitch";

    std::weak_ptr<platform::ui::Label> timeLabel;
    std::weak_ptr<platform::ui::Label> descLabel;
    std::weak_ptr<platform::ui::Switch> recordSwitch;
    std::weak_ptr<platform::ui::StackView> stackView;
    std::weak_ptr<platform::ui::LayoutConstraint> stackViewTopConstraint;
    std::weak_ptr<platform::ui::View> containerView;
    std::function<void(bool)> onSwitch;

    /// Made on first use.
    platform::ui::Label& missingDataLabel();

    void configure(const CalendarViewModelData& data);
    void switchValueChanged();

private:
    std::shared_ptr<platform::ui::Label> missingDataLabel_;
};

}  // namespace quorvo::calendar
