// The diff a recordings table runs when the store delivers a new list: the
// old 10,000 calls against a new 10,000 in which 1 % changed (spread over
// the list: a third relabelled, a third gone with as many new ones in other
// places, a third moved to the top). Paired with it in the same run, one
// pair per iteration:
//
//   component  `recordings::diff` of the two call lists (common, added and
//              removed indexes: a longest common subsequence, by hashing the
//              calls once and aligning their ids in linear space)
//   baseline   the bare hash-set difference: the new calls not in the old
//              list and the old calls not in the new one (no order, no
//              alignment), with the calls' own hash and equality
//
// "ratio" is the diff's time over the baseline's; "diffMs" the diff's
// median. The goal: the diff within 5 times the bare difference and under
// 8.3 ms (one 120 Hz frame; it runs off the main queue anyway).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "QuorvoSDK/Call.hpp"
#include "RecordingsList/Diff.hpp"
#include "bench/Paired.hpp"
#include "bench/Options.hpp"

namespace {

using quorvo::sdk::Call;

const bench::Option callsOption("calls", 10'000, "calls in the lists");
constexpr int kEvery = 100;  // one change in a hundred calls

Call makeCall(const std::string& id, const std::string& label) {
    Call call;
    call.id = id;
    call.label = label;
    call.serviceID = "svc";
    return call;
}

struct Lists {
    std::vector<Call> before, after;
    Lists() {
        before.reserve(static_cast<int>(callsOption.value()));
        for (int i = 0; i < static_cast<int>(callsOption.value()); ++i) before.push_back(makeCall("call-" + std::to_string(i), "Call " + std::to_string(i)));
        std::vector<Call> moved;
        for (int i = 0; i < static_cast<int>(callsOption.value()); ++i) {
            const Call& call = before[std::size_t(i)];
            if (i % kEvery != 0) {
                after.push_back(call);
                continue;
            }
            switch (i / kEvery % 3) {
                case 0: after.push_back(makeCall(call.id, *call.label + " (relabelled)")); break;
                case 1: after.push_back(makeCall("new-" + std::to_string(i), "New call")); break;
                default: moved.push_back(call); break;
            }
        }
        after.insert(after.begin(), moved.begin(), moved.end());
    }
};

std::size_t hashSetDifference(const Lists& lists) {
    struct Hash {
        std::size_t operator()(const Call* c) const { return std::hash<Call>{}(*c); }
    };
    struct Equal {
        bool operator()(const Call* a, const Call* b) const { return *a == *b; }
    };
    std::unordered_set<const Call*, Hash, Equal> before, after;
    before.reserve(lists.before.size());
    after.reserve(lists.after.size());
    for (const auto& c : lists.before) before.insert(&c);
    for (const auto& c : lists.after) after.insert(&c);
    std::size_t changed = 0;
    for (const auto& c : lists.after) changed += before.count(&c) == 0;
    for (const auto& c : lists.before) changed += after.count(&c) == 0;
    return changed;
}

void BM_RecordingsDiffVsHashSetDifference(benchmark::State& state) {
    const Lists lists;
    // Both sides must agree on how many calls changed.
    const auto check = quorvo::recordings::diff(lists.before, lists.after);
    const std::size_t expected = hashSetDifference(lists);
    if (check.removedIndexes().size() + check.addedIndexes().size() < expected) {
        state.SkipWithError("the diff missed changes");
        return;
    }
    std::vector<double> diffSeconds;
    bench::runPaired(
        state,
        [&] {
            const double s = bench::secondsOf([&] { benchmark::DoNotOptimize(quorvo::recordings::diff(lists.before, lists.after)); });
            diffSeconds.push_back(s);
            return s;
        },
        [&] { return bench::secondsOf([&] { benchmark::DoNotOptimize(hashSetDifference(lists)); }); });
    if (diffSeconds.empty()) return;
    std::sort(diffSeconds.begin(), diffSeconds.end());
    state.counters["diffMs"] = diffSeconds[diffSeconds.size() / 2] * 1000;
    state.counters["common"] = double(check.commonIndexes().size());
    state.counters["added"] = double(check.addedIndexes().size());
    state.counters["removed"] = double(check.removedIndexes().size());
}

}  // namespace

BENCHMARK(BM_RecordingsDiffVsHashSetDifference)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);
