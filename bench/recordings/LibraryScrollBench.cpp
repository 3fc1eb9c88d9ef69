// Scrolling a large library to its end: the sandbox's library account holds
// --calls calls (10,000 unless given; seeded at its start), the app pages through them fifty at a
// time over HTTPS on loopback, as a scroll to the last row asks for each
// next page, and the library screen in a window shows every page. A page's
// time runs from the request for it to the screen laid out with its rows:
// the sandbox's reply, the app API client's decoding, the recordings store
// and the screen's update. A timing (no baseline does this work):
//
//   ms_per_page_at_1k   the median page time with 950 to 1,100 calls loaded
//   ms_per_page_at_end  the median page time of the last three pages
//   scroll_s            the whole scroll, from the first page to the last
//                       (the median of the two scrolls, the Time column)
//
// Linear paging keeps the two page figures alike; the goal is the whole
// scroll under 2 s.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoRecordings/FolderService.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoRecordingsList/RecordingsListViewController.hpp"
#include "QuorvoRecordingsList/RecordingsListViewModel.hpp"
#include "QuorvoSDK/RequestManager.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "QuorvoSDK/SDKContext.hpp"
#include "QuorvoSDK/SessionObject.hpp"
#include "bench/Paired.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/database/DatabaseQueue.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Window.hpp"
#include "bench/Options.hpp"
#include "sandbox/LibraryCalls.hpp"
#include "sandbox/Sandbox.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"

namespace {

const bench::Option calls("calls", 10'000, "calls in the library account, scrolled to the end", 100, 100'000);
constexpr int kPage = 50;
constexpr const char* kLibraryPhone = "+15555550102";

class SignedInRoot final : public quorvo::sdk::SDKContext {
public:
    SignedInRoot(std::string base, std::string token)
        : base_(std::move(base)), session_(std::make_shared<quorvo::sdk::SessionObject>(std::move(token))) {}
    std::string apiBaseURL() const override { return base_; }
    std::shared_ptr<quorvo::sdk::RequestManager> requestManager() const override { return manager; }
    std::shared_ptr<const quorvo::sdk::SessionObject> currentSession() const override { return session_; }
    void deleteSession() override {}
    std::shared_ptr<quorvo::sdk::RequestManager> manager;

private:
    std::string base_;
    std::shared_ptr<const quorvo::sdk::SessionObject> session_;
};

struct Library {
    std::filesystem::path directory;
    std::unique_ptr<quorvo::sandbox::Sandbox> sandbox;
    std::shared_ptr<SignedInRoot> root;
    std::shared_ptr<quorvo::recordings::RecordingsManager> store;
    std::shared_ptr<quorvo::recordings::RecordingsListViewController> screen;
    std::shared_ptr<platform::ui::Window> window;

    Library() {
        char pattern[] = "/tmp/quorvo-bench-library-XXXXXX";
        directory = ::mkdtemp(pattern);
        quorvo::sandbox::Options options{directory / "sandbox", 0, true};
        options.libraryCalls = static_cast<int>(calls.value());
        sandbox = std::make_unique<quorvo::sandbox::Sandbox>(options);
        sandbox->start();
        sandbox->setSetting("recordings.page_size", std::to_string(kPage));
        const auto user = *quorvo::sandbox::test::userWithPhoneNumber(*sandbox, kLibraryPhone);
        root = std::make_shared<SignedInRoot>(sandbox->baseURL(),
                                              quorvo::sandbox::test::createSession(*sandbox, user));
        root->manager = std::make_shared<quorvo::sdk::RequestManager>(root);
        auto queue = std::make_shared<platform::db::DatabaseQueue>(directory / "db.sqlite");
        quorvo::db::DatabaseManager::migrator().migrate(*queue);
        quorvo::db::DatabaseManager::shared().setDbQueue(queue);
    }
    ~Library() {
        window.reset();
        screen.reset();
        store.reset();
        quorvo::db::DatabaseManager::shared().setDbQueue(nullptr);
        sandbox.reset();
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }

    /// A new store and screen on the first page.
    bool open() {
        platform::runResetHooks();
        platform::net::setTrustedCAFile(sandbox->caFile());
        store = quorvo::recordings::RecordingsManager::make(root, std::make_shared<quorvo::sdk::RecordingsService>(root));
        quorvo::recordings::RecordingsManager::setShared(store);
        screen = std::make_shared<quorvo::recordings::RecordingsListViewController>();
        screen->viewModel = quorvo::recordings::RecordingsListViewModel::make(
            std::make_shared<quorvo::recordings::FolderService>(root));
        window = std::make_shared<platform::ui::Window>();
        window->setRootViewController(std::make_shared<platform::ui::NavigationController>(screen));
        window->makeKeyAndVisible();
        return showsAll();
    }

    /// Runs the main queue until the screen shows every loaded call.
    bool showsAll() {
        const bool done = platform::mainExecutor().runUntil(
            [&] {
                if (store->isRefreshing || store->isDownloadingNextPage) return false;
                window->layoutIfNeeded();
                return screen->tableView->numberOfRows(0) == static_cast<long>(store->loadedCalls().size());
            },
            std::chrono::seconds(60));
        window->layoutIfNeeded();
        return done && !store->errorRefresh && !store->errorNextPage;
    }
};

void BM_ScrollLibrary(benchmark::State& state) {
    const auto kCalls = static_cast<std::size_t>(state.range(0));
    Library library;
    std::vector<double> atOneK, atEnd, scrolls;
    for (auto _ : state) {
        if (!library.open()) {
            state.SkipWithError("the first page did not show");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        // Until the backend names no next page (a last page that is full
        // keeps the paging row, and the scroll asks for nothing more).
        while (!library.store->nextCursorID().empty()) {
            const std::size_t before = library.store->loadedCalls().size();
            const double seconds = bench::secondsOf([&] {
                library.store->downloadNextPage();
                if (!library.showsAll()) state.SkipWithError("a page did not show");
            });
            if (library.store->loadedCalls().size() <= before) {
                const std::string why = "no page came after " + std::to_string(before) + " calls (cursor \"" +
                                        library.store->nextCursorID() + "\")";
                state.SkipWithError(why.c_str());
                return;
            }
            if (before >= 950 && before < 1'100) atOneK.push_back(seconds);
            if (before + 3 * kPage >= kCalls) atEnd.push_back(seconds);
        }
        scrolls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (library.store->loadedCalls().size() != kCalls) {
            state.SkipWithError("the scroll did not reach the end");
            return;
        }
        state.SetIterationTime(scrolls.back());  // two scrolls: their mean is their median
    }
    const auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    state.counters["ms_per_page_at_1k"] = median(atOneK) * 1e3;
    state.counters["ms_per_page_at_end"] = median(atEnd) * 1e3;
    state.counters["scroll_s"] = median(scrolls);
    state.counters["calls"] = static_cast<double>(kCalls);
}

}  // namespace

const bench::Registration sized([] {
    benchmark::RegisterBenchmark("BM_ScrollLibrary", BM_ScrollLibrary)
        ->Arg(calls.value())
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(2);
});
