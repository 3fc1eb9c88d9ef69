// A search keystroke on the recordings list over --calls loaded calls
// (10,000): the view model rebuilds its sections from the store (the sorted
// list, the search over labels and long date texts) and the screen's table
// applies the animated difference and lays out its visible rows.
//
//   BM_SearchRebuildOverBareFilter  the view model's rebuild for the new
//       text (a model of its own, no screen bound to it) paired with the
//       same search done with the standard library in the same run: each
//       call's label lower-cased and searched, else its long date text
//       (made once beforehand and kept in a hash map by date, as the model
//       keeps its own), the matching calls copied into a new vector; both
//       sides' results are checked against each other. "ratio" is the
//       model's time over the bare search's.
//   BM_SearchKeystroke  a timing: the whole keystroke, `textDidChange` on
//       the screen in a window, then the window's layout (what a frame
//       shows); "keystrokeMs" its median, the goal under one 120 Hz frame
//       (8.3 ms). No bare library lays out a table, so it has no baseline.
//
// The search text swings between "customer 1" and "customer 12" (at 10,000
// calls 1,111 and 111 of them), so each keystroke removes or brings back the
// calls between.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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
#include "platform/foundation/DateFormatter.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Window.hpp"
#include "bench/Options.hpp"

namespace {

using quorvo::sdk::Call;

constexpr int kPage = 50;
const bench::Option callsOption("calls", 10'000, "calls in the store (whole pages of 50)", kPage, 1'000'000);
constexpr double kFrameMs = 1000.0 / 120;

using bench::SignedOutRoot;

Call loadedCall(int i) {
    Call call;
    call.id = "call-" + std::to_string(i);
    call.created = platform::Date::withTimeIntervalSinceReferenceDate(800'000'000.0 + double(static_cast<int>(callsOption.value()) - i) * 3600);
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
        for (int page = 0; page < static_cast<int>(callsOption.value()) / kPage; ++page) {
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

/// Calls whose label holds "customer <prefix>", the model's results.
std::size_t expectedMatches(const std::string& prefix) {
    std::size_t n = 0;
    const int loaded = static_cast<int>(callsOption.value()) / kPage * kPage;
    for (int i = 0; i < loaded; ++i) n += std::to_string(i).starts_with(prefix) ? 1 : 0;
    return n;
}

const std::vector<std::string> kTexts{"customer 12", "customer 1"};

/// ASCII lower case, as the model lowers plain ASCII.
void lowerInto(std::string_view text, std::string& out) {
    out.assign(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
}

void BM_SearchRebuildOverBareFilter(benchmark::State& state) {
    Screen list;  // the store, loaded
    auto model = quorvo::recordings::RecordingsListViewModel::make(
        std::make_shared<quorvo::recordings::FolderService>(list.root));
    const auto& all = list.store->calls();
    // The bare side's date texts, made once as the model makes its own.
    std::unordered_map<double, std::string> dates;
    {
        platform::DateFormatter formatter;
        formatter.setDateStyle(platform::DateFormatter::Style::long_);
        formatter.setTimeStyle(platform::DateFormatter::Style::short_);
        for (const Call& call : all) {
            std::string text;
            lowerInto(formatter.string(call.created), text);
            dates.emplace(call.created.timeIntervalSinceReferenceDate(), std::move(text));
        }
    }
    model->updateItems(kTexts[1]);  // the model's date texts made too
    const std::vector<std::size_t> expected{expectedMatches("12"), expectedMatches("1")};
    std::size_t modelTurn = 0, bareTurn = 0;
    std::vector<Call> bareResult;
    bool wrong = false;
    bench::runPaired(
        state,
        [&] {
            const std::size_t at = modelTurn++ % 2;
            const double seconds = bench::secondsOf([&] { model->updateItems(kTexts[at]); });
            if (model->recordings().size() != expected[at]) wrong = true;
            return wrong ? -1.0 : seconds;
        },
        [&] {
            const std::size_t at = bareTurn++ % 2;
            const double seconds = bench::secondsOf([&] {
                std::string needle, label;
                lowerInto(kTexts[at], needle);
                std::vector<Call> found;
                for (const Call& call : all) {
                    bool match = false;
                    if (call.label) {
                        lowerInto(*call.label, label);
                        match = label.find(needle) != std::string::npos;
                    }
                    if (!match) match = dates.at(call.created.timeIntervalSinceReferenceDate()).find(needle) != std::string::npos;
                    if (match) found.push_back(call);
                }
                bareResult = std::move(found);
            });
            if (bareResult.size() != expected[at]) wrong = true;
            return wrong ? -1.0 : seconds;
        });
    // Both sides ended on the same text: the same calls in the same order.
    bool same = model->recordings().size() == bareResult.size();
    for (std::size_t i = 0; same && i < bareResult.size(); ++i) same = model->recordings()[i].id == bareResult[i].id;
    if (!same) state.SkipWithError("the model and the bare search found different calls");
    state.counters["calls"] = static_cast<double>(all.size());
}

void BM_SearchKeystroke(benchmark::State& state) {
    Screen list;
    const std::vector<std::size_t> expected{expectedMatches("12"), expectedMatches("1")};
    std::size_t typed = 0;
    std::vector<double> keystrokes;
    for (auto _ : state) {
        const std::size_t at = typed++ % 2;
        const double seconds = bench::secondsOf([&] { list.type(kTexts[at]); });
        if (list.rows() != expected[at]) {
            state.SkipWithError("the table does not show the calls found");
            return;
        }
        keystrokes.push_back(seconds);
        state.SetIterationTime(seconds);
        platform::Runtime::settle();  // the batch's fade completes between keystrokes
    }
    if (keystrokes.empty()) return;
    std::sort(keystrokes.begin(), keystrokes.end());
    const double median = keystrokes[keystrokes.size() / 2] * 1e3;
    state.counters["keystrokeMs"] = median;
    state.counters["frameMs"] = kFrameMs;
    state.counters["withinFrame"] = median < kFrameMs ? 1 : 0;
    state.counters["calls"] = static_cast<double>(callsOption.value() / kPage * kPage);
}

}  // namespace

BENCHMARK(BM_SearchRebuildOverBareFilter)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);
