// Opening the transcript screen on a 5,000-segment transcript (a long
// meeting): building the lines from the segments, loading the screen,
// pushing it on a navigation stack in a window and laying out the visible
// rows. The goal is under 50 ms. A second run measures the lines alone
// (TranscriptionsViewModel::transcripts), the part that grows with the
// transcript; the rest is the visible rows only. Counter "lines": the rows
// the table holds.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "QuorvoPlayerScreens/PlayerRoutes.hpp"
#include "platform/concurrency/Runtime.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Window.hpp"
#include "bench/Options.hpp"

namespace {

using namespace quorvo;
using namespace platform::ui;

const bench::Option segmentsOption("segments", 5000, "segments of the transcript");

std::shared_ptr<sdk::TranscriptionObject> longTranscript() {
    auto o = std::make_shared<sdk::TranscriptionObject>();
    o->uuid = "bench";
    sdk::TranscriptionData data;
    data.transcriptions.emplace();
    for (int i = 0; i < static_cast<int>(segmentsOption.value()); ++i) {
        sdk::TranscriptionResult r;
        r.startTime = i * 4.5;
        r.endTime = i * 4.5 + 4;
        r.speaker = i % 2;
        r.transcript = "  segment " + std::to_string(i) + " of the meeting, where somebody said something worth keeping \n";
        data.transcriptions->push_back(std::move(r));
    }
    o->transcriptionData = data;
    o->tempTranscriptionData = data;
    return o;
}

sdk::Call benchCall() {
    auto c = sdk::Call::empty();
    c.id = "bench";
    c.label = "Quarterly planning";
    return c;
}

void setUp() {
    platform::Runtime::configure(platform::Runtime::Mode::deterministic);
    platform::runResetHooks();
}

void BM_OpenTranscriptScreen5000Segments(benchmark::State& state) {
    setUp();
    const auto transcript = longTranscript();
    long lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_shared<Window>();
        auto navigation = std::make_shared<NavigationController>(std::make_shared<ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        platform::Runtime::settle();
        state.ResumeTiming();

        auto screen = player::makeTranscriptScreen(transcript, benchCall());
        navigation->pushViewController(screen, false);
        window->layoutIfNeeded();

        state.PauseTiming();
        lines = screen->tableView->numberOfRows(0);
        navigation.reset();
        window.reset();
        screen.reset();
        platform::Runtime::settle();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(lines);
}

void BM_TranscriptLines5000Segments(benchmark::State& state) {
    setUp();
    transcriptions::TranscriptionsViewModel model(longTranscript(), benchCall());
    for (auto _ : state) {
        auto lines = model.transcripts();
        benchmark::DoNotOptimize(lines.data());
    }
}

}  // namespace

// A fixed count: each iteration builds a fresh window untimed.
BENCHMARK(BM_OpenTranscriptScreen5000Segments)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TranscriptLines5000Segments)->Unit(benchmark::kMillisecond);
