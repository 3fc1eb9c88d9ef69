// A search keystroke on the recordings list over 10,000 loaded calls: the
// view model rebuilds its sections from the store (the sorted list, the
// search over labels and long date texts) and the screen's table applies
// the animated difference and lays out its visible rows. Paired with it in
// the same run, one pair per iteration:
//
//   component  the keystroke: `textDidChange` on the screen in a window,
//              then the window's layout (what a frame shows)
//   baseline   the UI architecture library's diff (FrittelElements'
//              SimpleSource) of the same two result lists, alone
//
// The search text swings between "customer 1" (1,111 calls) and
// "customer 12" (111 calls), so each keystroke removes or brings back 1,000
// rows. "ratio" is the keystroke's time over the diff's; "keystrokeMs" is the
// keystroke's median. The goal: a keystroke under one 120 Hz frame (8.3 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FrittelElements/SimpleSource.hpp"
#include "QuorvoRecordings/FolderService.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoRecordingsList/RecordingsListViewController.hpp"
#include "QuorvoRecordingsList/RecordingsListViewModel.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "bench/SignedOutRoot.hpp"
#include "bench/Paired.hpp"
#include "platform/concurrency/Runtime.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Window.hpp"

namespace {

using quorvo::sdk::Call;

constexpr int kCalls = 10'000;
constexpr int kPage = 50;
constexpr double kFrameMs = 1000.0 / 120;

using bench::SignedOutRoot;

Call loadedCall(int i) {
    Call call;
    call.id = "call-" + std::to_string(i);
    call.created = platform::Date::withTimeIntervalSinceReferenceDate(800'000'000.0 + double(kCalls - i) * 3600);
    call.serviceID = "svc";
    call.label = "Call with customer " + std::to_string(i);
    quorvo::sdk::Recording recording;
    recording.id = call.id + "-r1";
    recording.uri = "https://media.example.test/audio/" + call.id + ".mp3";
    recording.duration = 30.5 + i % 900;
    recording.filetype = quorvo::sdk::FileType::mp3;
    recording.recordingType = quorvo::sdk::RecordingType::phoneRecording;
    call.recordings = std::vector<quorvo::sdk::Recording>{recording};
    if (i % 7 == 0) call.categories.push_back({"list-work"});
    return call;
}

struct Screen {
    // The app's console (the mini player's "no active player" as the screen
    // shows it) is the device log, not the benchmark's output: kept here.
    platform::console::Capture console;
    std::shared_ptr<SignedOutRoot> root = std::make_shared<SignedOutRoot>();
    std::shared_ptr<quorvo::recordings::RecordingsManager> store;
    std::shared_ptr<quorvo::recordings::RecordingsListViewController> screen;
    std::shared_ptr<platform::ui::Window> window = std::make_shared<platform::ui::Window>();

    Screen() {
        platform::Runtime::configure(platform::Runtime::Mode::deterministic);
        platform::runResetHooks();
        store = quorvo::recordings::RecordingsManager::make(root, std::make_shared<quorvo::sdk::RecordingsService>(root));
        for (int page = 0; page < kCalls / kPage; ++page) {
            std::vector<Call> calls;
            for (int i = 0; i < kPage; ++i) calls.push_back(loadedCall(page * kPage + i));
            store->applyPage(std::move(calls), page);
        }
        store->hasNextPage = true;  // the paging row comes and goes with the rows
        quorvo::recordings::RecordingsManager::setShared(store);
        screen = std::make_shared<quorvo::recordings::RecordingsListViewController>();
        screen->viewModel = quorvo::recordings::RecordingsListViewModel::make(
            std::make_shared<quorvo::recordings::FolderService>(root));
        window->setRootViewController(std::make_shared<platform::ui::NavigationController>(screen));
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        platform::Runtime::settle();
        type("customer 1");
    }

    /// One keystroke: the new text reaches the screen, then a frame's layout.
    void type(const std::string& text) {
        screen->textDidChange(*screen->searchBar, text);
        window->layoutIfNeeded();
    }
    std::size_t rows() { return std::size_t(screen->tableView->numberOfRows(0)); }
};

void BM_SearchKeystrokeVsFrittelDiff(benchmark::State& state) {
    Screen list;
    const std::vector<std::string> texts{"customer 12", "customer 1"};
    const std::vector<std::size_t> expected{111, 1111};
    // The two result lists, as the library's sources.
    std::vector<frittel::SimpleSource<Call>> results;
    for (const auto& text : texts) {
        list.type(text);
        results.emplace_back(list.screen->viewModel->recordings().vector());
    }
    std::size_t typed = 0, diffed = 0;  // each side swings on its own count
    std::vector<double> keystrokes;
    bool wrong = false;
    bench::runPaired(
        state,
        [&] {
            const std::size_t at = typed++ % 2;
            const double seconds = bench::secondsOf([&] { list.type(texts[at]); });
            if (list.rows() != expected[at]) wrong = true;
            keystrokes.push_back(seconds);
            platform::Runtime::settle();  // the batch's fade completes between keystrokes
            return wrong ? -1.0 : seconds;
        },
        [&] {
            const std::size_t at = diffed++ % 2;
            const auto& before = results[1 - at];
            const auto& after = results[at];
            return bench::secondsOf([&] { benchmark::DoNotOptimize(after.diff(before)); });
        });
    if (keystrokes.empty()) return;
    std::sort(keystrokes.begin(), keystrokes.end());
    const double median = keystrokes[keystrokes.size() / 2] * 1e3;
    state.counters["keystrokeMs"] = median;
    state.counters["frameMs"] = kFrameMs;
    state.counters["withinFrame"] = median < kFrameMs ? 1 : 0;
    state.counters["calls"] = kCalls;
}

}  // namespace

BENCHMARK(BM_SearchKeystrokeVsFrittelDiff)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);
