// A table screen with 10,000 rows arriving in one batch update: the update,
// the layout of the visible rows and the text dump of the screen; and
// scrolling the full table by one screen. These are timings, not ratios: the
// table is the platform stand-in itself, and no bare library builds a
// virtualised table for a baseline. The goal is far under a 120 Hz frame
// (8 ms). The counters say how much work a run did: "visibleRows" (cells
// built and laid out) and "dumpBytes".
//
// Memory first touched in a batch costs page faults that can outweigh the
// work itself (a copy of the 10,000 index paths, above the allocator's
// threshold for mapping blocks of their own, was most of the batch's time);
// whether a freed block goes back to the kernel depends on what ran before,
// so such a cost moves between builds that changed nothing here. To see the
// work alone, run with the heap kept:
//   GLIBC_TUNABLES=glibc.malloc.trim_threshold=268435456:glibc.malloc.mmap_threshold=268435456
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/concurrency/Runtime.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"
#include "bench/Options.hpp"

namespace {

using namespace platform::ui;

const bench::Option rowsOption("rows", 10000, "rows in the table");

class RecordingCell : public TableViewCell {
public:
    using TableViewCell::TableViewCell;
};

// The recordings-list shape: a title and a detail per row.
class Recordings : public TableViewDataSource, public TableViewDelegate {
public:
    long count = 0;
    bool variableHeights = false;

    std::string title(long row) const { return "Call with +1 555 010 " + std::to_string(row); }
    std::string detail(long row) const { return std::to_string(row % 60) + " min"; }

    long numberOfRows(TableView&, long) override { return count; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath p) override {
        auto cell = table.dequeueReusableCell("recording", p);
        cell->textLabel().setText(title(p.row));
        cell->detailTextLabel().setText(detail(p.row));
        cell->setAccessibilityIdentifier("recording");
        return cell;
    }
    std::optional<double> heightForRow(TableView&, IndexPath p) override {
        if (!variableHeights) return std::nullopt;
        return p.row % 3 == 0 ? 72.0 : 60.0;
    }
};

struct Screen {
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<ViewController> controller = std::make_shared<ViewController>();
    std::shared_ptr<TableView> table;
    std::shared_ptr<Recordings> rows = std::make_shared<Recordings>();

    explicit Screen(bool variableHeights) {
        rows->variableHeights = variableHeights;
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        table = std::make_shared<TableView>(controller->view()->bounds(), TableViewStyle::plain);
        table->setRowHeight(60);
        table->registerCell(
            [](const std::string& id) { return std::make_shared<RecordingCell>(TableViewCellStyle::subtitle, id); },
            "recording");
        controller->view()->addSubview(table);
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->layoutIfNeeded();
        platform::Runtime::settle();
    }
};

void setUp() {
    platform::Runtime::configure(platform::Runtime::Mode::deterministic);
    platform::runResetHooks();
}

std::vector<IndexPath> allRows() {
    std::vector<IndexPath> paths;
    paths.reserve(static_cast<long>(rowsOption.value()));
    for (long r = 0; r < static_cast<long>(rowsOption.value()); ++r) paths.push_back({0, r});
    return paths;
}

// The batch update of 10,000 rows, the layout pass and the screen dump.
void batchLayoutAndDump(benchmark::State& state, bool variableHeights) {
    setUp();
    const auto paths = allRows();
    std::size_t dumped = 0, visible = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = std::make_unique<Screen>(variableHeights);
        state.ResumeTiming();

        screen->rows->count = static_cast<long>(rowsOption.value());
        screen->table->performBatchUpdates([&] { screen->table->insertRows(paths, TableViewRowAnimation::none); });
        screen->window->layoutIfNeeded();
        const std::string dump = screen->window->dump();
        dumped = dump.size();
        benchmark::DoNotOptimize(dump.data());

        state.PauseTiming();
        visible = screen->table->visibleCells().size();
        screen.reset();
        platform::Runtime::settle();
        state.ResumeTiming();
    }
    state.counters["visibleRows"] = double(visible);
    state.counters["dumpBytes"] = double(dumped);
}

void BM_TableBatchUpdateLayoutAndDump(benchmark::State& state) { batchLayoutAndDump(state, false); }
void BM_TableBatchUpdateLayoutAndDumpVariableHeights(benchmark::State& state) { batchLayoutAndDump(state, true); }

// Scrolling the full table by one screen: new rows from the reuse pool.
void BM_TableScrollOneScreen(benchmark::State& state) {
    setUp();
    Screen screen(false);
    screen.rows->count = static_cast<long>(rowsOption.value());
    screen.table->reloadData();
    screen.window->layoutIfNeeded();
    double offset = 0;
    for (auto _ : state) {
        offset = offset > 500000 ? 0 : offset + screen.table->bounds().height();
        screen.table->setContentOffset({0, offset});
        screen.window->layoutIfNeeded();
    }
    platform::Runtime::settle();
}

// Fixed counts: each iteration builds a fresh screen untimed, so letting the
// library pick the count by timed time would run untimed set-up without bound.
BENCHMARK(BM_TableBatchUpdateLayoutAndDump)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TableBatchUpdateLayoutAndDumpVariableHeights)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TableScrollOneScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
