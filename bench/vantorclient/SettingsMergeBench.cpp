// The deep merge of a default-settings document with an overrides document,
// both about 1 MB and six levels deep; the overrides touch every other leaf.
//
//   BM_MergeSettings   mergeSettings(base, overlay)
//
// Counter: "bytes" (size of the base document as JSON text).
#include <benchmark/benchmark.h>

#include <string>

#include "Vantor/SetupResponseExtraction.hpp"
#include "bench/Options.hpp"
#include "platform/foundation/JSONNode.hpp"
#include "platform/foundation/JSONWriter.hpp"

namespace {

const bench::Option depthOption("depth", 6, "levels of the settings documents", 1, 12);
const bench::Option fanoutOption("fanout", 6, "keys of each object of the documents", 1, 1000);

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
    const int depth = static_cast<int>(depthOption.value()), fanout = static_cast<int>(fanoutOption.value());
    const platform::JSONObject base = document(depth, fanout, false, counter);  // 6^6 = 46,656 leaves by default
    counter = 0;
    const platform::JSONObject overlay = document(depth, fanout, true, counter);
    for (auto _ : state) {
        benchmark::DoNotOptimize(vantor::VantorImplementation::mergeSettings(base, overlay));
    }
    state.counters["bytes"] = static_cast<double>(platform::JSONWriter::write(platform::JSONNode(base)).size());
}
BENCHMARK(BM_MergeSettings)->Unit(benchmark::kMillisecond);

}  // namespace
