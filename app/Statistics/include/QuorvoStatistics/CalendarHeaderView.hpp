#pragma once
// The month header of the meetings calendar's grid ("calendarHeader"): the
// month's title. Its content is the interface file "CalendarHeaderView"; it
// has no behaviour of its own.
#include <memory>
#include <string>
#include <string_view>

#include "platform/uikit/CalendarGridView.hpp"
#include "platform/uikit/Label.hpp"

namespace quorvo::statistics {

class CalendarHeaderView : public platform::ui::CalendarGridHeaderView {
public:
    using CalendarGridHeaderView::CalendarGridHeaderView;
    static constexpr std::string_view nibName = "CalendarHeaderView";
    static constexpr std::string_view identifier = "calendarHeader";

    std::weak_ptr<platform::ui::Label> monthTitle;

    /// Registers the interface file on the grid as its month header.
    static void registerIn(platform::ui::CalendarGridView& grid,
                           std::string reuseIdentifier = std::string(CalendarHeaderView::identifier));
};

}  // namespace quorvo::statistics
