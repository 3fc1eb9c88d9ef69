#pragma once
// A component and its baseline timed in turn, one pair per iteration, the
// side that goes first alternating: "ratio" is the median of the pairs'
// component/baseline times ("ratio_min", "ratio_max" beside it), and
// "component_s" and "baseline_s" each side's median in seconds (printed with
// SI prefixes: 12.3m is 12.3 ms). Both sides of a pair see the same machine
// load, so the ratio holds while other work runs; the iteration's manual
// time is the pair's sum.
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
    std::vector<double> ratios, components, baselines;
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
        components.push_back(c);
        baselines.push_back(b);
        state.SetIterationTime(c + b);
    }
    if (ratios.empty()) return;
    const auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    state.counters["ratio"] = median(ratios);
    state.counters["component_s"] = median(components);
    state.counters["baseline_s"] = median(baselines);
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_max"] = ratios.back();
}

}  // namespace bench
