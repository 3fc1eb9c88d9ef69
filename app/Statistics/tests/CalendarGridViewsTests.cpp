// The calendar grid's day cell and month headers, as a grid hands them out.
#include <gtest/gtest.h>

#include "QuorvoStatistics/CalendarCollectionViewCell.hpp"
#include "QuorvoStatistics/CalendarHeaderCollectionReusableView.hpp"
#include "QuorvoStatistics/CalendarHeaderView.hpp"
#include "platform/testing/World.hpp"

namespace quorvo::statistics {
namespace {

using namespace platform::ui;

// Registers the day cell and both month headers with a bare grid, takes each out again by its
// identifier and checks that its outlets are set. Registration has to come first, since the grid
// makes views by identifier. The outlets are weak pointers, so a successful lock shows that
// something else, such as the cell's own view tree, holds the view.
TEST(CalendarGridViewsTest, GridsHandOutTheViewsWithTheirOutletsConnected) {
    platform::test::World world;
    CalendarGridView grid;
    CalendarCollectionViewCell::registerIn(grid);
    CalendarHeaderView::registerIn(grid);
    // This header takes its identifier from the caller, while the other two are registered without
    // one being passed.
    CalendarHeaderCollectionReusableView::registerIn(grid, "arrowsHeader");

    auto cell = std::dynamic_pointer_cast<CalendarCollectionViewCell>(grid.dequeueReusableDayCell("dateCell", {0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "dateCell");
    // Fatal, because the lines below dereference both outlets.
    ASSERT_TRUE(cell->dateLabel.lock() && cell->selectedView.lock());
    EXPECT_TRUE(cell->dateLabel.lock()->isDescendant(cell.get()));
    EXPECT_TRUE(cell->selectedView.lock()->isHidden());

    auto header = std::dynamic_pointer_cast<CalendarHeaderView>(grid.dequeueReusableHeader("calendarHeader", {0, 0}));
    ASSERT_TRUE(header && header->monthTitle.lock());

    auto arrows = std::dynamic_pointer_cast<CalendarHeaderCollectionReusableView>(
        grid.dequeueReusableHeader("arrowsHeader", {0, 0}));
    ASSERT_TRUE(arrows && arrows->monthTitle.lock() && arrows->backButton.lock() && arrows->nextButton.lock());
}

}  // namespace
}  // namespace quorvo::statistics
