#pragma once
// One selectable cell of the period picker's month and year grids.
#include <cstdint>
#include <string>

#include "platform/foundation/Date.hpp"

namespace quorvo::sdk {

struct CalendarData {
    /// The short month name of a month cell, the year number of a year cell.
    std::string title;
    /// The full month name of a month cell, the year number of a year cell.
    std::string headerTitle;
    /// The calendar year the cell belongs to.
    std::int64_t year = 0;
    /// The first instant of the cell's period.
    platform::Date firstDay;
    /// The last second of the cell's period.
    platform::Date lastDay;
    /// Whether the cell may be chosen.
    bool enabled = false;
};

}  // namespace quorvo::sdk
