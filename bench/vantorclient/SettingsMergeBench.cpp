// The deep merge of a default-settings document with an overrides document,
// both about 1 MB and six levels deep; the overrides touch every other leaf.
//
//   BM_MergeSettings   mergeSettings(base, overlay)
//
// Counter: "bytes" (size of the base document as JSON text).
#include <benchmark/benchmark.h>

#include <string>

#include "Vantor/SetupResponseExtraction.hpp"
#include "platform/foundation/JSONNode.hpp"
#include "platform/foundation/JSONWriter.hpp"

namespace {

/// An object `depth` levels deep with `fanout` members per level; leaves are
/// texts (or, in the overlay, every other leaf replaced by a number).
platform::JSONObject document(int depth, int fanout, bool overlay, int& counter) {
    platform::JSONObject object;
    for (int i = 0; i < fanout; ++i) {
        const std::string key = "key_" + std::to_string(i);
        if (depth == 1) {
            ++counter;
            if (!overlay) {
                object.set(key, "value number " + std::to_string(counter));
            } else if (counter % 2 == 0) {
                object.set(key, counter);
            }
        } else {
            object.set(key, platform::JSONNode(document(depth - 1, fanout, overlay, counter)));
        }
    }
    return object;
}

void BM_MergeSettings(benchmark::State& state) {
    int counter = 0;
    const platform::JSONObject base = document(6, 6, false, counter);  // 6^6 = 46,656 leaves
    counter = 0;
    const platform::JSONObject overlay = document(6, 6, true, counter);
    for (auto _ : state) {
        benchmark::DoNotOptimize(vantor::VantorImplementation::mergeSettings(base, overlay));
    }
    state.counters["bytes"] = static_cast<double>(platform::JSONWriter::write(platform::JSONNode(base)).size());
}
BENCHMARK(BM_MergeSettings)->Unit(benchmark::kMillisecond);

}  // namespace
