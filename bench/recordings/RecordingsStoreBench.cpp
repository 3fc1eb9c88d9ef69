// A page of 50 calls arriving in the recordings store, the wait a user has
// while scrolling: `applyPage` merges the page among the loaded calls and the
// voice memos, and `calls()` hands the screen the list newest first (calls of
// equal dates in page order). Each run starts from a store that already holds
// the loaded calls (paged in, newest first as the backend sends them, beside
// 1,000 voice memos, read once as the screen did), so only the arriving page
// is timed. Its pair, on the same loaded calls in the same run, is the direct
// way to the same list in one vector: the page appended to the loaded calls
// and the whole stably sorted by date (in place: unlike the store's, this
// list is not shared with the screens, so nothing is copied).
//
//   BM_PageArrives/1000      with 1,000 calls loaded
//   BM_PageArrives/<calls>   with --calls loaded (10,000 unless given)
//
// "component_s" is the store's median, "baseline_s" the copy-and-sort's,
// "ratio" the median of the pairs' store/baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/CallList.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "bench/Options.hpp"
#include "bench/Paired.hpp"
#include "bench/SignedOutRoot.hpp"
#include "bench/TempDir.hpp"
#include "platform/database/Database.hpp"
#include "platform/database/DatabaseQueue.hpp"

namespace {

using quorvo::sdk::Call;

constexpr int kMemos = 1'000;
constexpr int kPage = 50;
const bench::Option calls("calls", 10'000, "calls loaded in the store before the timed page", kPage, 1'000'000);

/// A fetched call like the backend's, with one recording. The backend sends
/// newest first; dates repeat in pairs so that the sort's stability matters,
/// and the memos fall among them.
Call fetchedCall(int i) {
    Call call;
    call.id = "call-" + std::to_string(i);
    call.created = platform::Date::withTimeIntervalSinceReferenceDate(900'000'000.0 - (i / 2) * 60.0);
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

std::vector<Call> page(int index) {
    std::vector<Call> out;
    for (int i = 0; i < kPage; ++i) out.push_back(fetchedCall(index * kPage + i));
    return out;
}

bool newerThan(const Call& a, const Call& b) { return a.created > b.created; }

/// The local database with the voice memos, spread over the whole span of
/// the calls, shared by every run.
class Memos {
public:
    Memos() : dir_("store") {
        auto queue = std::make_shared<platform::db::DatabaseQueue>(dir_.file("db.sqlite"));
        quorvo::db::DatabaseManager::migrator().migrate(*queue);
        queue->write([](platform::db::Database& db) {
            for (int i = 0; i < kMemos; ++i) {
                quorvo::sdk::Recording::insertLocal(
                    db, "memo-" + std::to_string(i),
                    platform::Date::withTimeIntervalSinceReferenceDate(900'000'000.0 - i * 613.0), "Memo", 12,
                    quorvo::sdk::FileType::m4a, quorvo::sdk::RecordingType::voiceRecording, std::string("account-1"));
            }
        });
        quorvo::db::DatabaseManager::shared().setDbQueue(queue);
    }
    ~Memos() { quorvo::db::DatabaseManager::shared().setDbQueue(nullptr); }

private:
    bench::TempDir dir_;
};

void BM_PageArrives(benchmark::State& state) {
    static Memos memos;
    const int loaded = static_cast<int>(state.range(0));
    const int pages = (loaded + kPage - 1) / kPage;
    const auto root = std::make_shared<bench::SignedOutRoot>();
    const std::vector<Call> arriving = page(pages);
    const std::size_t expected = static_cast<std::size_t>(pages + 1) * kPage + kMemos;

    const auto store = [&]() -> double {
        auto service = std::make_shared<quorvo::sdk::RecordingsService>(root);
        service->setLocalOwner("account-1");
        auto manager = quorvo::recordings::RecordingsManager::make(root, service);
        for (int p = 0; p < pages; ++p) manager->applyPage(page(p), p);
        (void)manager->calls();
        auto next = arriving;
        std::size_t size = 0;
        const double seconds = bench::secondsOf([&] {
            manager->applyPage(std::move(next), pages);
            const auto& list = manager->calls();
            size = list.size();
            benchmark::DoNotOptimize(&list);
        });
        return size == expected ? seconds : -1;
    };
    const auto baseline = [&]() -> double {
        auto service = std::make_shared<quorvo::sdk::RecordingsService>(root);
        service->setLocalOwner("account-1");
        std::vector<Call> held = service->localCalls();
        for (int p = 0; p < pages; ++p) {
            auto more = page(p);
            held.insert(held.end(), more.begin(), more.end());
        }
        std::stable_sort(held.begin(), held.end(), newerThan);
        const double seconds = bench::secondsOf([&] {
            held.insert(held.end(), arriving.begin(), arriving.end());
            std::stable_sort(held.begin(), held.end(), newerThan);
            benchmark::DoNotOptimize(held.data());
        });
        return held.size() == expected ? seconds : -1;
    };
    bench::runPaired(state, store, baseline);
    state.counters["loaded"] = loaded;
}

const bench::Registration sized([] {
    for (const auto loaded : {std::int64_t{1'000}, calls.value()}) {
        benchmark::RegisterBenchmark("BM_PageArrives", BM_PageArrives)
            ->Arg(loaded)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(30);
    }
});

}  // namespace
