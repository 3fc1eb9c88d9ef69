// Throughput of the concurrency runtime: task start and await, actor calls,
// serial executors, streams, and the deterministic loop the tests use.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/concurrency/Actor.hpp"
#include "platform/concurrency/AsyncStream.hpp"
#include "platform/concurrency/Runtime.hpp"
#include "platform/concurrency/SerialExecutor.hpp"
#include "platform/concurrency/Task.hpp"
#include "bench/Options.hpp"

using namespace platform;

namespace {

// Timings of the runtime's own operations.
const bench::Option awaits("awaits", 1000, "inline awaits per iteration");
const bench::Option started("tasks", 256, "tasks started on the pool and awaited per iteration");
const bench::Option callers("callers", 64, "pool tasks calling the actor");
const bench::Option calls("calls", 16, "actor calls of each caller");
const bench::Option jobs("jobs", 10'000, "serial executor jobs, and stream elements, per iteration");

Task<int> leaf(int v) { co_return v + 1; }

// `value_` is a plain int with no lock or atomic. Its only guard is that `increment` awaits
// `hop()` before touching it, so that line must stay ahead of the increment when callers run on
// several pool threads.
class Counter : public Actor {
public:
    Task<int> increment() {
        co_await hop();
        co_return ++value_;
    }

private:
    int value_ = 0;
};

// The runtime mode is global. The destructor sets `live` rather than the mode it found, so a
// nested scope would end the outer one's mode early.
struct ModeScope {
    explicit ModeScope(Runtime::Mode m) { Runtime::configure(m); }
    ~ModeScope() { Runtime::configure(Runtime::Mode::live); }
};

}  // namespace

static void BM_InlineAwait(benchmark::State& state) {
    // Declared before the loop so that it is destroyed last, after each iteration's task has gone.
    ModeScope mode(Runtime::Mode::deterministic);
    for (auto _ : state) {
        auto t = startTask([]() -> Task<int> {
            int sum = 0;
            for (long i = 0; i < awaits.value(); ++i) sum += co_await leaf(static_cast<int>(i));
            co_return sum;
        });
        benchmark::DoNotOptimize(runSync(t));
    }
    state.SetItemsProcessed(state.iterations() * awaits.value());
}
BENCHMARK(BM_InlineAwait);

static void BM_StartAndAwaitOnPool(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<Task<int>> tasks;
        tasks.reserve(static_cast<std::size_t>(started.value()));
        // `i` is captured by value because the loop moves on while the task may still be waiting
        // to run.
        for (long i = 0; i < started.value(); ++i) tasks.push_back(startTask([i] { return leaf(static_cast<int>(i)); }));
        int sum = 0;
        // Awaiting begins only once all the tasks are started. With 256 tasks the sum is 1 + 2 +
        // ... + 256 = 32,896.
        for (auto& t : tasks) sum += runSync(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * started.value());
}
// The work runs on pool threads, so wall time sets the rate; the CPU time of this thread would
// miss it.
BENCHMARK(BM_StartAndAwaitOnPool)->UseRealTime();

static void BM_ActorCallsFromThePool(benchmark::State& state) {
    auto counter = std::make_shared<Counter>();
    for (auto _ : state) {
        std::vector<Task<void>> tasks;
        for (long i = 0; i < callers.value(); ++i) {
            // Every task shares the one counter, so the callers contend for a single actor: 64
            // callers of 16 calls make 1,024 items an iteration.
            tasks.push_back(startTask([counter]() -> Task<void> {
                for (long j = 0; j < calls.value(); ++j) co_await counter->increment();
            }));
        }
        for (auto& t : tasks) runSync(t);
    }
    state.SetItemsProcessed(state.iterations() * callers.value() * calls.value());
}
BENCHMARK(BM_ActorCallsFromThePool)->UseRealTime();

static void BM_SerialExecutorJobs(benchmark::State& state) {
    auto serial = SerialExecutor::make("bench");
    for (auto _ : state) {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        int count = 0;
        // `count` needs no lock: the jobs run one after another, and this thread reads it only
        // after the last job has set `done` under `m`.
        for (long i = 0; i < jobs.value(); ++i) serial->enqueue([&count] { ++count; });
        serial->enqueue([&] {
            // Notifying with the lock held keeps `cv` alive: the waiter cannot leave `wait` and
            // destroy these locals until the job releases `m`.
            std::lock_guard lock(m);
            done = true;
            cv.notify_one();
        });
        std::unique_lock lock(m);
        // The predicate covers a last job that finishes before the wait begins, when its
        // notification would be missed.
        cv.wait(lock, [&] { return done; });
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * jobs.value());
}
BENCHMARK(BM_SerialExecutorJobs)->UseRealTime();

static void BM_DeterministicStream(benchmark::State& state) {
    ModeScope mode(Runtime::Mode::deterministic);
    for (auto _ : state) {
        auto [stream, continuation] = AsyncStream<int>::makeStream();
        // The loop tests whether `next()` gave an element, not the element's value, so the first
        // one, 0, does not end it.
        auto consumer = startTask([s = stream]() -> Task<long> {
            long sum = 0;
            while (auto v = co_await s.next()) sum += *v;
            co_return sum;
        });
        for (long i = 0; i < jobs.value(); ++i) continuation.yield(static_cast<int>(i));
        // Ends the consumer's loop; without it the consumer would wait for another element and
        // `runSync` would have no result to return.
        continuation.finish();
        benchmark::DoNotOptimize(runSync(consumer));
    }
    state.SetItemsProcessed(state.iterations() * jobs.value());
}
BENCHMARK(BM_DeterministicStream);
