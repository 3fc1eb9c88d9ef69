#pragma once
// A component and its baseline timed in turn, one pair per iteration, the
// side that goes first alternating: "ratio" is the median of the pairs'
// component/baseline times ("ratio_min", "ratio_max" beside it). Both sides
// of a pair see the same machine load, so the figure holds while other work
// runs; the iteration's manual time is the pair's.
//
//   bench::runPaired(state, [&] { return componentSeconds(); }, [&] { return baselineSeconds(); });
//
// Each side returns the seconds it measured itself (bench::secondsOf(work)
// times a whole call), or a negative value when its work went wrong, which
// skips the run with an error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

/// The seconds `work()` takes.
template <class F>
double secondsOf(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Component, class Baseline>
void runPaired(benchmark::State& state, Component&& component, Baseline&& baseline) {
    std::vector<double> ratios;
    bool componentFirst = true;
    for (auto _ : state) {
        double c = 0, b = 0;
        if (componentFirst) {
            c = component();
            b = baseline();
        } else {
            b = baseline();
            c = component();
        }
        componentFirst = !componentFirst;
        if (c < 0 || b <= 0) {
            state.SkipWithError("a side of the pair failed");
            return;
        }
        ratios.push_back(c / b);
        state.SetIterationTime(c + b);
    }
    if (ratios.empty()) return;
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_max"] = ratios.back();
}

}  // namespace bench
