#pragma once
// Where the in-house libraries read the current date and calendar, so that
// tests can replace them. Readers call the functions each time they need the
// value; nothing is cached.
#include <functional>

#include "platform/foundation/Calendar.hpp"
#include "platform/foundation/Date.hpp"

namespace zntchronel {

struct TimeProvider {
    /// The current date.
    std::function<platform::Date()> _time;
    /// The calendar to use.
    std::function<platform::Calendar()> _calendar;

    /// The system's date and the user's current calendar, read at each call.
    static const TimeProvider& live();
};

}  // namespace zntchronel
