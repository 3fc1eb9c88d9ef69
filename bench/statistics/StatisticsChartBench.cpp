// The chart model of the statistics screen for a year of calls:
//
//   BM_ChartModel/<kind>/<order>   AnalyticsUsageService::chartData for the
//                                  calls chart, then the chart card's running
//                                  totals (and monthly samples), for 100,000
//                                  calls spread over 2025 (yearly) or over one
//                                  month (monthly) or one week (weekly);
//                                  order 0 is the service's (newest first),
//                                  1 shuffled. The goal: under 10 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "QuorvoSDK/AnalyticsUsageService.hpp"
#include "QuorvoStatistics/AnalyticsChartView.hpp"
#include "bench/Options.hpp"

namespace {

using quorvo::sdk::AnalyticsCall;
using quorvo::sdk::AnalyticsChartType;
using quorvo::sdk::CalendarType;

const bench::Option callsOption("calls", 100000, "calls in the year");

std::vector<AnalyticsCall> callsOver(double startSince1970, double seconds, bool shuffled) {
    std::vector<AnalyticsCall> calls;
    calls.reserve(static_cast<int>(callsOption.value()));
    for (int i = static_cast<int>(callsOption.value()) - 1; i >= 0; --i) {
        const double at = startSince1970 + seconds * i / static_cast<int>(callsOption.value());
        calls.push_back({"c" + std::to_string(i), platform::Date::withTimeIntervalSince1970(at), std::nullopt,
                         std::nullopt, std::nullopt, 30.0 + i % 600});
    }
    if (shuffled) std::shuffle(calls.begin(), calls.end(), std::mt19937(7));
    return calls;
}

void BM_ChartModel(benchmark::State& state) {
    const auto kind = static_cast<CalendarType>(state.range(0));
    const bool shuffled = state.range(1) != 0;
    const double start = 1735689600;  // 2025-01-01 UTC
    const double span = kind == CalendarType::yearly ? 365 * 86400.0 : kind == CalendarType::monthly ? 31 * 86400.0
                                                                                                       : 7 * 86400.0;
    const auto calls = callsOver(start, span, shuffled);
    quorvo::sdk::AnalyticsUsageService service{std::weak_ptr<quorvo::sdk::SDKContext>()};
    for (auto _ : state) {
        auto points = service.chartData(AnalyticsChartType::calls, kind, calls);
        auto model = quorvo::statistics::AnalyticsChartView::chartModel(points, kind, AnalyticsChartType::calls);
        benchmark::DoNotOptimize(model);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int>(callsOption.value()));
}

}  // namespace

BENCHMARK(BM_ChartModel)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"kind", "shuffled"})
    ->Unit(benchmark::kMillisecond);
