// A page of 50 calls arriving in the recordings store, the wait a user has
// while scrolling: `applyPage` merges the page among the loaded calls and the
// voice memos (--memos, 1,000), and `calls()` hands the screen the list
// newest first (calls of equal dates in page order). Each run starts from a
// store that already holds the loaded calls (paged in, newest first as the
// backend sends them, beside the memos, read once as the screen did), so only
// the arriving page is timed. The memos are spread evenly over the dates of
// every call, the arriving page's included, so that the same share of them
// falls among the page's dates whatever the number loaded.
//
// Its pair, on the same loaded calls in the same run, is the same merge with
// the standard library: the list held as one vector, newest first, the page
// (newest first, as it arrives) appended and merged in place
// (std::inplace_merge, stable: what sorts after the page's first call moves,
// as in the store). Both sides' lists are checked against the expected one,
// call by call, after the timing.
//
//   BM_PageArrives/1000      with 1,000 calls loaded
//   BM_PageArrives/<calls>   with --calls loaded (10,000 unless given)
//
// "component_s" is the store's median, "baseline_s" the merge's, "ratio" the
// median of the pairs' store/baseline.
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

const bench::Option memosOption("memos", 1'000, "voice memos in the store");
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

/// The local database with the voice memos, spread evenly over the dates of
/// the first `calls` calls.
class Memos {
public:
    explicit Memos(int calls) : dir_("store") {
        const double newest = 900'000'000.0, span = (calls / 2) * 60.0;
        const int memos = static_cast<int>(memosOption.value());
        auto queue = std::make_shared<platform::db::DatabaseQueue>(dir_.file("db.sqlite"));
        quorvo::db::DatabaseManager::migrator().migrate(*queue);
        queue->write([&](platform::db::Database& db) {
            for (int i = 0; i < memos; ++i) {
                quorvo::sdk::Recording::insertLocal(
                    db, "memo-" + std::to_string(i),
                    platform::Date::withTimeIntervalSinceReferenceDate(newest - span * (i + 0.5) / memos), "Memo", 12,
                    quorvo::sdk::FileType::m4a, quorvo::sdk::RecordingType::voiceRecording, std::string("account-1"));
            }
        });
        quorvo::db::DatabaseManager::shared().setDbQueue(queue);
    }
    ~Memos() { quorvo::db::DatabaseManager::shared().setDbQueue(nullptr); }

private:
    bench::TempDir dir_;
};

/// The list's ids in order.
template <class List>
std::vector<std::string> idsOf(const List& list) {
    std::vector<std::string> ids;
    ids.reserve(list.size());
    for (const Call& call : list) ids.push_back(call.id);
    return ids;
}

void BM_PageArrives(benchmark::State& state) {
    const int loaded = static_cast<int>(state.range(0));
    const int pages = (loaded + kPage - 1) / kPage;
    const Memos memos((pages + 1) * kPage);
    const auto root = std::make_shared<bench::SignedOutRoot>();
    const std::vector<Call> arriving = page(pages);

    // The list both sides must end with: every call and memo, newest first,
    // equal dates in the order they came (memos, then the pages in order).
    std::vector<std::string> expected;
    {
        auto service = std::make_shared<quorvo::sdk::RecordingsService>(root);
        service->setLocalOwner("account-1");
        std::vector<Call> all = service->localCalls();
        for (int p = 0; p <= pages; ++p) {
            auto more = page(p);
            all.insert(all.end(), more.begin(), more.end());
        }
        std::stable_sort(all.begin(), all.end(), newerThan);
        expected = idsOf(all);
    }
    bool storeRight = true, baselineRight = true;

    const auto store = [&]() -> double {
        auto service = std::make_shared<quorvo::sdk::RecordingsService>(root);
        service->setLocalOwner("account-1");
        auto manager = quorvo::recordings::RecordingsManager::make(root, service);
        for (int p = 0; p < pages; ++p) manager->applyPage(page(p), p);
        (void)manager->calls();
        auto next = arriving;
        const double seconds = bench::secondsOf([&] {
            manager->applyPage(std::move(next), pages);
            const auto& list = manager->calls();
            benchmark::DoNotOptimize(&list);
        });
        storeRight = storeRight && idsOf(manager->calls()) == expected;
        return storeRight ? seconds : -1;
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
        held.reserve(held.size() + arriving.size());
        auto next = arriving;
        const double seconds = bench::secondsOf([&] {
            const auto middle = static_cast<std::ptrdiff_t>(held.size());
            held.insert(held.end(), std::make_move_iterator(next.begin()), std::make_move_iterator(next.end()));
            std::inplace_merge(held.begin(), held.begin() + middle, held.end(), newerThan);
            benchmark::DoNotOptimize(held.data());
        });
        baselineRight = baselineRight && idsOf(held) == expected;
        return baselineRight ? seconds : -1;
    };
    bench::runPaired(state, store, baseline);
    if (!storeRight) state.SkipWithError("the store's list is not the expected one");
    if (!baselineRight) state.SkipWithError("the merged list is not the expected one");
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
