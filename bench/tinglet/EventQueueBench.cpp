// Adding debug events through the queue manager beside the least work any
// writer of them does. The manager's operations run one at a time on the
// benchmark's thread (a test queue), so the figures are the work itself, not
// the pool's scheduling on a busy machine:
//
//   BM_ManagerBurst/10000     10,000 events added, then the queue run: every
//                             event lands in the locked JSON file
//   BM_PlainBufferedWriteFloor/10000
//                             a floor, not a baseline: the same 10,000 events
//                             encoded at once with the same JSON encoder and
//                             written with one buffered write (no lock, no
//                             file read back, no per-add bookkeeping)
//   BM_ManagerSteady/N/B/M    a file holding N events; each iteration adds B
//                             events and runs the queue, for a fixed number
//                             of iterations adding at most 500 events, so
//                             the file stays near N and the untimed set-up
//                             (writing the file once) stays small. M = 1:
//                             the manager as it is (appends in place while
//                             the file is as it left it); M = 0: the same
//                             manager made to rewrite the whole list on every
//                             add, the way it did before appending in place
//
// BM_ManagerBurst over the floor of the same run says how far above the
// floor the manager is. BM_ManagerSteady's "seconds_per_event" across N
// shows the cost per event as the file grows: flat for M = 1, growing with N
// for M = 0. Every case runs a fixed number of iterations, so the whole
// program ends in bounded time.
#include <benchmark/benchmark.h>

#include "bench/Options.hpp"
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Tinglet/EventsManager.hpp"
#include "ZNTChronel/TestQueue.hpp"
#include "ZNTChronel/TestScheduler.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tinglet;

std::vector<DebugEventWithMetadata> events(int count) {
    std::vector<DebugEventWithMetadata> out;
    for (int i = 0; i < count; ++i) {
        DebugEvent event(DebugEvent::Severity::warning, {"vantor", "api_request", "failed"}, "The request failed.",
                         "500", {{"path", "/v2/users/setup"}, {"attempt", i}, {"cached", true}});
        out.emplace_back(event, platform::UUID::random(), platform::Date::withTimeIntervalSince1970(1.7e9 + i),
                         CallSite{"RequestWithBackOff.swift", "send()", 120});
    }
    return out;
}

/// The events file as the manager sees it, without the in-place path: every
/// add reads and rewrites the whole list.
EventsManager::EventsStorage rewritingOnly(EventsManager::EventsStorage storage) {
    return EventsManager::EventsStorage{[storage](bool blocking, const EventsManager::EventsStorage::Body& body) {
        return storage._withExclusiveAccess(blocking, [&](MutexFileHandler<std::vector<DebugEventWithMetadata>>& handler) {
            auto hidden = handler;
            hidden.file = nullptr;
            return body(hidden);
        });
    }};
}

struct Setup {
    fs::path dir = fs::temp_directory_path() / ("tinglet-bench-" + std::to_string(::getpid()));
    std::shared_ptr<zntchronel::TestQueue> queue = std::make_shared<zntchronel::TestQueue>();
    std::shared_ptr<zntchronel::TestScheduler> scheduler = zntchronel::TestScheduler::make();
    std::optional<EventsManager> manager;

    explicit Setup(bool inPlace = true) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        TingletAPIManager api{[]() -> TingletAPIManager::SetupResult {
                                  return DecodedSetupResponse{SetupResponse{3600, {}}, {}};
                              },
                              [](const std::vector<DebugEventWithMetadata>&, bool) -> TingletAPIManager::SendResult {
                                  return {};
                              }};
        auto eventsStorage = EventsManager::EventsStorage::live((dir / "events").string());
        manager = EventsManager::make(EventsManager::Inputs{
            inPlace ? eventsStorage : rewritingOnly(eventsStorage),
            FileStorage<EventsManager::ProcessID>::live((dir / "process").string()),
            FileStorage<SetupResponse>::live((dir / "setup").string()), api, queue, scheduler,
            zntchronel::TimeProvider::live(),
            UserInfo::make([] { return false; }, [] { return std::map<std::string, std::int64_t>{}; }),
            [] { return platform::UUID::random(); }, InfoProviders{{"process_id", [] { return brasko::JSONValue("P"); }}},
            platform::UUID::random()});
        run();
        fs::remove(dir / "events");
    }
    ~Setup() {
        queue->cancelAll();
        fs::remove_all(dir);
    }
    void run() {
        while (!queue->isEmpty()) queue->runNext();
    }
    void fill(const std::vector<DebugEventWithMetadata>& list) {
        EventsManager::EventsStorage::live((dir / "events").string())
            .withExclusiveAccess(true, [&](auto& handler) { handler.write(list); });
    }
};

void BM_ManagerBurst(benchmark::State& state) {
    const auto list = events(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto setup = std::make_unique<Setup>();
        state.ResumeTiming();
        for (const auto& event : list) setup->manager->addEvent(event);
        setup->run();
        state.PauseTiming();
        setup.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainBufferedWriteFloor(benchmark::State& state) {
    const auto list = events(static_cast<int>(state.range(0)));
    const fs::path file = fs::temp_directory_path() / ("tinglet-bench-plain-" + std::to_string(::getpid()));
    platform::JSONEncoder encoder;
    for (auto _ : state) {
        platform::Data bytes = encoder.encode(list);
        std::FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(bytes.view().data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    fs::remove(file);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ManagerSteady(benchmark::State& state) {
    const auto initial = events(static_cast<int>(state.range(0)));
    const auto burst = events(static_cast<int>(state.range(1)));
    const auto priming = events(1);
    Setup setup(state.range(2) != 0);
    // Filled from outside, the file is new to the manager: its first add
    // reads it once, untimed; the timed adds are the steady ones.
    setup.fill(initial);
    setup.manager->addEvent(priming[0]);
    setup.run();
    for (auto _ : state) {
        for (const auto& event : burst) setup.manager->addEvent(event);
        setup.run();
    }
    state.counters["seconds_per_event"] = benchmark::Counter(
        static_cast<double>(state.iterations() * burst.size()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
const bench::Option eventsOption("events", 10'000, "events of a burst, and the most a steady queue holds before");

const bench::Registration sized([] {
    const std::int64_t events = eventsOption.value();
    benchmark::RegisterBenchmark("BM_ManagerBurst", BM_ManagerBurst)->Arg(events)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("BM_PlainBufferedWriteFloor", BM_PlainBufferedWriteFloor)
        ->Arg(events)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    // Queues holding none, half and nine tenths of a burst already;
    // iterations x burst = 500 events at most per case.
    const std::vector<std::int64_t> held{0, events / 2, events * 9 / 10};
    benchmark::RegisterBenchmark("BM_ManagerSteady", BM_ManagerSteady)
        ->ArgNames({"N", "burst", "in_place"})
        ->ArgsProduct({held, {1}, {1}})
        ->Iterations(500)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_ManagerSteady", BM_ManagerSteady)
        ->ArgNames({"N", "burst", "in_place"})
        ->ArgsProduct({held, {100}, {1, 0}})
        ->Iterations(5)
        ->Unit(benchmark::kMicrosecond);
});

}  // namespace
