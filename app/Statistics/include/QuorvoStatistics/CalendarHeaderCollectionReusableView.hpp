#pragma once
// A month header with arrows: the month's title between a back and a next
// button. Its content is the interface file of the same name; whoever
// dequeues it sets the title and handles the buttons.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/Button.hpp"
#include "platform/uikit/CalendarGridView.hpp"
#include "platform/uikit/Label.hpp"

namespace quorvo::statistics {

class CalendarHeaderCollectionReusableView : public platform::ui::CalendarGridHeaderView {
public:
    using CalendarGridHeaderView::CalendarGridHeaderView;
    static constexpr std::string_view nibName = "CalendarHeaderCollectionReusableView";
    static constexpr std::string_view identifier = "calendarHeader";

    std::weak_ptr<platform::ui::Label> monthTitle;
    std::weak_ptr<platform::ui::Button> backButton;
    std::weak_ptr<platform::ui::Button> nextButton;
    /// The button actions installed by whoever dequeued the header last, so
    /// that a reused header can drop them.
    std::vector<std::size_t> backTargets;
    std::vector<std::size_t> nextTargets;

    /// Registers the interface file on the grid as its month header.
    static void registerIn(platform::ui::CalendarGridView& grid,
                           std::string reuseIdentifier = std::string(CalendarHeaderCollectionReusableView::identifier));
};

}  // namespace quorvo::statistics
