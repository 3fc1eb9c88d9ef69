#pragma once
// A span of time from a start instant (the platform's DateInterval).
#include "platform/foundation/Date.hpp"

namespace platform {

struct DateInterval {
    Date start;
    double duration = 0;

    Date end() const noexcept { return start.addingTimeInterval(duration); }
    /// Start and end included, as the platform does.
    bool contains(Date date) const noexcept { return date >= start && date <= end(); }

    friend bool operator==(const DateInterval&, const DateInterval&) = default;
};

}  // namespace platform
