/*
 * Hands out one shared provider whose functions ask the platform for date and calendar afresh.
 */
#include "ZNTChronel/TimeProvider.hpp"

namespace zntchronel {

const TimeProvider& TimeProvider::live() {
    static const TimeProvider provider{
        [] { return platform::Date::now(); },
        [] { return platform::Calendar::current(); },
    };
    return provider;
}

}  // namespace zntchronel
