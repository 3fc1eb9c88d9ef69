// A timing: a source-driven collection view of 10,000 rows given a new
// source in which 1% of the rows changed (a third replaced in place, a third
// removed, a third new): the diff, the batch update and the layout of the
// visible rows. Beside it, in the same run, the floor that any diff of these
// lists pays: hashing both id lists once. The floor is a lower bound, not a
// bare library doing the same work, so `ratioToFloor` says how far above
// that bound the update is. The goal: the whole update under 2 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "FrittelElements/CollectionView.hpp"
#include "FrittelElements/SimpleSource.hpp"
#include "platform/concurrency/Runtime.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"
#include "bench/Options.hpp"

namespace bench {

struct Row {
    std::string id;
    std::string title;
    friend bool operator==(const Row&, const Row&) = default;
};

}  // namespace bench

template <>
struct std::hash<bench::Row> {
    std::size_t operator()(const bench::Row& row) const noexcept { return std::hash<std::string>{}(row.id); }
};

namespace {

using bench::Row;
using namespace platform::ui;

const bench::Option rowsOption("rows", 10000, "rows in the collection");
/// Rows changed: one in a hundred, at least one.
int changedCount() { return std::max(1, static_cast<int>(rowsOption.value()) / 100); }

class RowCell : public CollectionViewCell, public frittel::ConfigurableCell<Row> {
public:
    RowCell() { contentView().addSubview(label); }
    void update(const std::optional<Row>&) override { label->setText(model() ? model()->title : ""); }
    std::shared_ptr<Label> label = std::make_shared<Label>(Rect{0, 0, 320, 44});
};

using Source = frittel::SimpleSource<Row>;
using Rows = frittel::CollectionView<RowCell, Source>;

/// The two contents the update swings between.
struct Contents {
    std::vector<Row> before, after;
    Contents() {
        for (int i = 0; i < static_cast<int>(rowsOption.value()); ++i) before.push_back({"call-" + std::to_string(i), "Call " + std::to_string(i)});
        after = before;
        // Spread over the list: replaced, removed and new rows.
        std::vector<Row> next;
        next.reserve(static_cast<int>(rowsOption.value()));
        for (int i = 0; i < static_cast<int>(rowsOption.value()); ++i) {
            const int slot = i % (static_cast<int>(rowsOption.value()) / changedCount());
            if (slot == 0 && i / (static_cast<int>(rowsOption.value()) / changedCount()) % 3 == 1) continue;  // removed
            Row row = before[std::size_t(i)];
            if (slot == 0 && i / (static_cast<int>(rowsOption.value()) / changedCount()) % 3 == 0) row.title += " (transcribed)";  // replaced
            next.push_back(row);
            if (slot == 0 && i / (static_cast<int>(rowsOption.value()) / changedCount()) % 3 == 2) next.push_back({"new-" + std::to_string(i), "New call"});
        }
        after = std::move(next);
    }
};

struct Screen {
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<ViewController> controller = std::make_shared<ViewController>();
    std::shared_ptr<Rows> list;

    explicit Screen(const std::vector<Row>& rows) {
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        auto layout = std::make_shared<CollectionViewFlowLayout>();
        layout->itemSize = {320, 44};
        layout->minimumLineSpacing = 0;
        list = Rows::make(controller->view()->bounds(), layout, std::make_shared<Source>(rows), true, false);
        controller->view()->addSubview(list);
        window->layoutIfNeeded();
        platform::Runtime::settle();
    }
};

void setUp() {
    platform::Runtime::configure(platform::Runtime::Mode::deterministic);
    platform::runResetHooks();
}

/// The floor: the identity of every row of both lists, hashed once.
std::size_t hashBothIdLists(const Contents& contents) {
    std::size_t sum = 0;
    for (const auto& row : contents.before) sum += std::hash<std::string>{}(row.id);
    for (const auto& row : contents.after) sum += std::hash<std::string>{}(row.id);
    return sum;
}

double floorSeconds(const Contents& contents) {
    constexpr int reps = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) benchmark::DoNotOptimize(hashBothIdLists(contents));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / reps;
}

// Diff, batch update and layout of the visible rows, swinging between the
// two contents (each iteration is one full update).
void BM_FrittelDiffAndBatchUpdate(benchmark::State& state) {
    setUp();
    const Contents contents;
    Screen screen(contents.before);
    const auto before = std::make_shared<Source>(contents.before);
    const auto after = std::make_shared<Source>(contents.after);
    bool forward = true;
    double updateSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        screen.list->setSource(forward ? after : before);
        screen.window->layoutIfNeeded();
        updateSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        forward = !forward;
        state.PauseTiming();
        platform::Runtime::settle();  // the batch's animation completion
        state.ResumeTiming();
    }
    const double floor = floorSeconds(contents);
    const double update = updateSeconds / double(state.iterations());
    state.counters["updateMs"] = update * 1e3;
    state.counters["floorMs"] = floor * 1e3;
    state.counters["ratioToFloor"] = update / floor;
    state.counters["rows"] = double(screen.list->numberOfItems(0));
}

// The diff alone, for the breakdown.
void BM_FrittelDiffOnly(benchmark::State& state) {
    const Contents contents;
    const Source before(contents.before), after(contents.after);
    for (auto _ : state) benchmark::DoNotOptimize(after.diff(before));
}

// The floor on its own.
void BM_FloorHashBothIdLists(benchmark::State& state) {
    const Contents contents;
    for (auto _ : state) benchmark::DoNotOptimize(hashBothIdLists(contents));
}

BENCHMARK(BM_FloorHashBothIdLists)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrittelDiffOnly)->Unit(benchmark::kMicrosecond);
// A fixed count: each iteration settles the animation untimed.
BENCHMARK(BM_FrittelDiffAndBatchUpdate)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
