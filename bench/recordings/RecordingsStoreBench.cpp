// `RecordingsManager::calls()` (the overall list newest first, calls of
// equal dates in page order) over 10,000 fetched calls in 200 pages and
// 1,000 voice memos merged from the local database, beside two baselines
// over the same loaded calls in the same run:
//
//   BM_CopyOnly        a copy of the loaded calls (the floor: every read
//                      hands the screen its own copy)
//   BM_CopyThenSort    a copy, then a stable sort of the calls by date
//                      (the direct way to the same result)
//   BM_StoreCalls      the store's `calls()`
//
// Each run keeps its last result until the next one is made, as a screen
// does, so that every run frees and reuses memory alike.
// "vs_copy_sort" on BM_StoreCalls is its time over BM_CopyThenSort's. Items
// per second count calls.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/CallList.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "bench/SignedOutRoot.hpp"
#include "platform/database/Database.hpp"
#include "platform/database/DatabaseQueue.hpp"

namespace {

using quorvo::sdk::Call;

constexpr int kFetched = 10'000;
constexpr int kMemos = 1'000;
constexpr int kPage = 50;

using bench::SignedOutRoot;

/// A fetched call like the backend's, with one recording; dates repeat in
/// pairs so that the sort's stability matters.
Call fetchedCall(int i) {
    Call call;
    call.id = "call-" + std::to_string(i);
    call.created = platform::Date::withTimeIntervalSinceReferenceDate(800'000'000.0 + (i * 7919) % 5003 * 60);
    call.serviceID = "svc-" + std::to_string(i % 97);
    if (i % 4) call.label = "Call with customer " + std::to_string(i);
    quorvo::sdk::Recording recording;
    recording.id = call.id + "-r1";
    recording.uri = "https://media.example.test/audio/" + call.id + ".mp3";
    recording.duration = 30.5 + i % 900;
    recording.filetype = quorvo::sdk::FileType::mp3;
    call.recordings = std::vector<quorvo::sdk::Recording>{recording};
    if (i % 7 == 0) call.categories.push_back({"list-work"});
    return call;
}

class Fixture {
public:
    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvo-store-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        auto queue = std::make_shared<platform::db::DatabaseQueue>(dir_ / "db.sqlite");
        quorvo::db::DatabaseManager::migrator().migrate(*queue);
        queue->write([](platform::db::Database& db) {
            for (int i = 0; i < kMemos; ++i) {
                quorvo::sdk::Recording::insertLocal(
                    db, "memo-" + std::to_string(i),
                    platform::Date::withTimeIntervalSinceReferenceDate(800'000'000.0 + i * 300), "Memo", 12,
                    quorvo::sdk::FileType::m4a, quorvo::sdk::RecordingType::voiceRecording, std::string("account-1"));
            }
        });
        quorvo::db::DatabaseManager::shared().setDbQueue(queue);
        auto root = std::make_shared<SignedOutRoot>();
        auto service = std::make_shared<quorvo::sdk::RecordingsService>(root);
        service->setLocalOwner("account-1");
        manager = quorvo::recordings::RecordingsManager::make(root, service);
        for (int page = 0; page < kFetched / kPage; ++page) {
            std::vector<Call> calls;
            for (int i = 0; i < kPage; ++i) calls.push_back(fetchedCall(page * kPage + i));
            manager->applyPage(std::move(calls), page);
        }
    }
    ~Fixture() {
        manager.reset();
        quorvo::db::DatabaseManager::shared().setDbQueue(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::shared_ptr<quorvo::recordings::RecordingsManager> manager;

private:
    std::filesystem::path dir_;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

double copySortSeconds = 0;

double secondsPerIteration(std::chrono::steady_clock::time_point start, const benchmark::State& state) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
           static_cast<double>(state.iterations());
}

template <class Calls>
void check(benchmark::State& state, const Calls& calls) {
    if (calls.size() != static_cast<std::size_t>(kFetched + kMemos)) state.SkipWithError("wrong number of calls");
}

void BM_CopyOnly(benchmark::State& state) {
    const auto& loaded = fixture().manager->loadedCalls();
    std::vector<Call> kept;
    for (auto _ : state) {
        std::vector<Call> copy = loaded;
        check(state, copy);
        benchmark::DoNotOptimize(copy);
        kept = std::move(copy);
    }
    state.SetItemsProcessed(state.iterations() * (kFetched + kMemos));
}

void BM_CopyThenSort(benchmark::State& state) {
    const auto& loaded = fixture().manager->loadedCalls();
    std::vector<Call> kept;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::vector<Call> sorted = loaded;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Call& a, const Call& b) { return a.created > b.created; });
        check(state, sorted);
        benchmark::DoNotOptimize(sorted);
        kept = std::move(sorted);
    }
    copySortSeconds = secondsPerIteration(start, state);
    state.SetItemsProcessed(state.iterations() * (kFetched + kMemos));
}

void BM_StoreCalls(benchmark::State& state) {
    auto& manager = *fixture().manager;
    quorvo::sdk::CallList kept;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto calls = manager.calls();
        check(state, calls);
        benchmark::DoNotOptimize(calls);
        kept = std::move(calls);
    }
    const double seconds = secondsPerIteration(start, state);
    if (copySortSeconds > 0) state.counters["vs_copy_sort"] = seconds / copySortSeconds;
    state.SetItemsProcessed(state.iterations() * (kFetched + kMemos));
}

}  // namespace

BENCHMARK(BM_CopyOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyThenSort)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreCalls)->Unit(benchmark::kMillisecond)->UseRealTime();
