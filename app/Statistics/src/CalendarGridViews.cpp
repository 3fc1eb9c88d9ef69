/*
 * Ties the calendar grid's cell and header classes to their interface files. Each registerIn first
 * registers the module's interface files and then gives the grid the class's nib name under the
 * caller's reuse identifier.
 */
#include "QuorvoStatistics/CalendarCollectionViewCell.hpp"
#include "QuorvoStatistics/CalendarHeaderCollectionReusableView.hpp"
#include "QuorvoStatistics/CalendarHeaderView.hpp"
#include "StatisticsInterfaceFiles.hpp"

namespace quorvo::statistics {

void CalendarCollectionViewCell::registerIn(platform::ui::CalendarGridView& grid, std::string reuseIdentifier) {
    // Comes first, so that the nib name is known before the grid is told to use it.
    registerStatisticsInterfaceFiles();
    grid.registerCellNib(std::string(nibName), std::move(reuseIdentifier));
}

void CalendarHeaderView::registerIn(platform::ui::CalendarGridView& grid, std::string reuseIdentifier) {
    registerStatisticsInterfaceFiles();
    grid.registerHeaderNib(std::string(nibName), std::move(reuseIdentifier));
}

void CalendarHeaderCollectionReusableView::registerIn(platform::ui::CalendarGridView& grid,
                                                      std::string reuseIdentifier) {
    registerStatisticsInterfaceFiles();
    grid.registerHeaderNib(std::string(nibName), std::move(reuseIdentifier));
}

}  // namespace quorvo::statistics
