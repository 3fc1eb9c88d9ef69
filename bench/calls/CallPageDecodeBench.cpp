// A page of calls as the app API sends it, decoded into `CallResponse`
// (ISO 8601 dates, nested meetings, recordings, transcripts and lists),
// beside a bare nlohmann-json parse of the same bytes in the same run:
//
//   BM_BareParse/N        nlohmann::json::parse of the page text
//   BM_DecodeCallPage/N   CallResponse::fromJSON of the same text
//
// N is the number of calls on the page: 50 (one page of the backend), 1,000,
// 5,000 and 10,000. The decode run's
// counter "vs_parse" is its time over the bare parse's for the same N;
// "bytes" is the page size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "QuorvoSDK/CallResponse.hpp"

namespace {

/// A page like the backend's: every call with its recordings and lists,
/// every third with a meeting, most with a transcript state and a label.
std::string makePage(int calls) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < calls; ++i) {
        char created[32];
        std::snprintf(created, sizeof created, "2026-%02d-%02dT%02d:%02d:00Z", 1 + i % 12, 1 + i % 28, i % 24,
                      i % 60);
        const std::string id = "call-" + std::to_string(i);
        nlohmann::json recording{{"id", id + "-r1"},
                                 {"created", created},
                                 {"service_id", "svc-" + std::to_string(i % 97)},
                                 {"uri", "https://media.example.test/audio/" + id + ".mp3"},
                                 {"duration", 30.5 + i % 900},
                                 {"filetype", i % 10 == 0 ? "flac" : "mp3"},
                                 {"recordingType", i % 3 == 0 ? "event" : "phoneRecording"}};
        nlohmann::json call{{"id", id},
                            {"created", created},
                            {"service_id", "svc-" + std::to_string(i % 97)},
                            {"recordings", nlohmann::json::array({recording})},
                            {"categories", nlohmann::json::array()}};
        if (i % 3 == 0) call["meeting"] = {{"id", "meeting-" + std::to_string(i)}, {"summary", "Weekly sync"}};
        if (i % 4 != 0) call["user_label"] = "Call with customer " + std::to_string(i);
        if (i % 2 == 0) call["share_tag"] = "share-" + std::to_string(i);
        if (i % 5 != 0) call["transcription"] = {{"status", i % 5 == 1 ? "completed" : "pending"}};
        if (i % 7 == 0) call["categories"].push_back({{"id", "list-work"}});
        list.push_back(std::move(call));
    }
    return nlohmann::json{{"calls", std::move(list)}, {"next_cursor", "call-next"}}.dump();
}

const std::string& page(int calls) {
    static std::map<int, std::string> pages;
    auto it = pages.find(calls);
    if (it == pages.end()) it = pages.emplace(calls, makePage(calls)).first;
    return it->second;
}

std::map<int, double> parseSeconds;

double secondsPerIteration(std::chrono::steady_clock::time_point start, const benchmark::State& state) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
           static_cast<double>(state.iterations());
}

void BM_BareParse(benchmark::State& state) {
    const int calls = static_cast<int>(state.range(0));
    const std::string& text = page(calls);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto document = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(document);
    }
    parseSeconds[calls] = secondsPerIteration(start, state);
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_DecodeCallPage(benchmark::State& state) {
    const int calls = static_cast<int>(state.range(0));
    const std::string& text = page(calls);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto decoded = quorvo::sdk::CallResponse::fromJSON(text);
        if (decoded.calls.size() != static_cast<std::size_t>(calls)) {
            state.SkipWithError("the page did not decode whole");
            break;
        }
        benchmark::DoNotOptimize(decoded);
    }
    const double seconds = secondsPerIteration(start, state);
    state.counters["bytes"] = static_cast<double>(text.size());
    if (parseSeconds[calls] > 0) state.counters["vs_parse"] = seconds / parseSeconds[calls];
}

}  // namespace

BENCHMARK(BM_BareParse)->Arg(50)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DecodeCallPage)->Arg(50)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BareParse)->Arg(1'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeCallPage)->Arg(1'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareParse)->Arg(5'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeCallPage)->Arg(5'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareParse)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeCallPage)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();
