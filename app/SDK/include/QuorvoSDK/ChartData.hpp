#pragma once
// One point of a usage chart: the bucket number (weekday 1-7, day of the
// month 1-31 or month 1-12, by the kind of period) and its value (a number of
// calls, or whole seconds of recording).
#include <cstdint>

namespace quorvo::sdk {

struct ChartData {
    std::int64_t xValue = 0;
    std::int64_t yValue = 0;

    friend bool operator==(const ChartData&, const ChartData&) = default;
};

}  // namespace quorvo::sdk
