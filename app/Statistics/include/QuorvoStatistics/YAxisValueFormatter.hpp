#pragma once
// The labels of a usage chart's value axis: whole numbers without grouping,
// rounded half to even ("2" for 2.5, "4" for 3.5).
#include <memory>
#include <string>

#include "platform/charts/LineChart.hpp"
#include "platform/foundation/NumberFormatter.hpp"

namespace quorvo::statistics {

class YAxisValueFormatter : public platform::charts::AxisValueFormatter {
public:
    YAxisValueFormatter();

    platform::NumberFormatter formatter;

    std::string label(double value) const { return formatter.string(value); }
    std::string stringForValue(double value) override { return label(value); }
};

}  // namespace quorvo::statistics
