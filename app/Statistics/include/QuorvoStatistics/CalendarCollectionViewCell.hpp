#pragma once
// The day cell of the meetings calendar's grid ("dateCell"): the day's
// number over the round view shown behind a selected day. Its content is the
// interface file "CalendarCollectionViewCell"; it has no behaviour of its own.
//
//   CalendarCollectionViewCell::registerIn(*grid);
//   auto cell = std::dynamic_pointer_cast<CalendarCollectionViewCell>(grid->dequeueReusableDayCell("dateCell", p));
#include <memory>
#include <string>
#include <string_view>

#include "platform/uikit/CalendarGridView.hpp"
#include "platform/uikit/Label.hpp"

namespace quorvo::statistics {

class CalendarCollectionViewCell : public platform::ui::CalendarGridCell {
public:
    using CalendarGridCell::CalendarGridCell;
    static constexpr std::string_view nibName = "CalendarCollectionViewCell";
    static constexpr std::string_view identifier = "dateCell";

    std::weak_ptr<platform::ui::Label> dateLabel;
    std::weak_ptr<platform::ui::View> selectedView;

    /// Registers the interface file on the grid under the identifier.
    static void registerIn(platform::ui::CalendarGridView& grid,
                           std::string reuseIdentifier = std::string(CalendarCollectionViewCell::identifier));
};

}  // namespace quorvo::statistics
