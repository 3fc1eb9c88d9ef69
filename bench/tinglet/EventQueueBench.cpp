// Adding debug events through the queue manager beside the bare work. The
// manager's operations run one at a time on the benchmark's thread (a test
// queue), so the figures are the work itself, not the pool's scheduling on a
// busy machine:
//
//   BM_ManagerBurst/10000     10,000 events added, then the queue run: every
//                             event lands in the locked, rewritten JSON file
//   BM_PlainBufferedWrite/10000
//                             the same 10,000 events encoded with the same
//                             JSON encoder and written with one buffered write
//   BM_ManagerSteady/N        a file already holding N events; each iteration
//                             adds a burst of 100 events and runs the queue
//                             (per-event cost as the file grows)
//
// Compare BM_ManagerBurst with BM_PlainBufferedWrite of the same run for the
// ratio (a burst shares one rewrite, so the manager stays within a small
// factor of the bare write). BM_ManagerSteady's "seconds_per_event" across N
// shows what a rewrite costs as the file grows: every rewrite reads and
// writes the whole list, so small bursts into a large file pay for it.
#include <benchmark/benchmark.h>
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

struct Setup {
    fs::path dir = fs::temp_directory_path() / ("tinglet-bench-" + std::to_string(::getpid()));
    std::shared_ptr<zntchronel::TestQueue> queue = std::make_shared<zntchronel::TestQueue>();
    std::shared_ptr<zntchronel::TestScheduler> scheduler = zntchronel::TestScheduler::make();
    std::optional<EventsManager> manager;

    Setup() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        TingletAPIManager api{[]() -> TingletAPIManager::SetupResult {
                                  return DecodedSetupResponse{SetupResponse{3600, {}}, {}};
                              },
                              [](const std::vector<DebugEventWithMetadata>&, bool) -> TingletAPIManager::SendResult {
                                  return {};
                              }};
        manager = EventsManager::make(EventsManager::Inputs{
            EventsManager::EventsStorage::live((dir / "events").string()),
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
BENCHMARK(BM_ManagerBurst)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PlainBufferedWrite(benchmark::State& state) {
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
BENCHMARK(BM_PlainBufferedWrite)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ManagerSteady(benchmark::State& state) {
    const auto initial = events(static_cast<int>(state.range(0)));
    const auto burst = events(100);
    Setup setup;
    for (auto _ : state) {
        state.PauseTiming();
        setup.fill(initial);
        state.ResumeTiming();
        for (const auto& event : burst) setup.manager->addEvent(event);
        setup.run();
    }
    state.counters["seconds_per_event"] = benchmark::Counter(
        static_cast<double>(state.iterations() * burst.size()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ManagerSteady)->Arg(0)->Arg(2500)->Arg(5000)->Arg(9000)->Unit(benchmark::kMillisecond);

}  // namespace
