#pragma once
// The quantity a usage chart plots: the number of calls, or the time
// recorded (the chart points carry whole seconds; the chart shows minutes).
namespace quorvo::sdk {

enum class AnalyticsChartType { calls, minutes };

}  // namespace quorvo::sdk
