// Fan-out of one stream to 100 subscribers, 100 000 elements each: the core
// library's multicast on the live runtime (each subscriber a task iterating
// its stream), beside the same delivery with the standard library alone:
// 100 std::mutex-guarded buffers drained by as many worker threads as the
// pool has, each worker sleeping on a condition variable while its buffers
// are empty, as a parked subscriber sleeps. As the multicast hands each
// subscriber a batch of up to 1,024 elements at once (one lock, one wake-up
// per batch), the baseline's producer appends the same batches to each
// buffer under one lock.
//
//   BM_MulticastFanOut       the multicast
//   BM_MutexFanOutBaseline   the baseline
//   BM_MulticastOverMutex    both, alternately; "ratio" is the median of the
//                            pairs' multicast/baseline times
//
// Neither side busy-waits: a baseline whose workers poll their buffers in a
// loop takes every core from the producer, and its time then grows without
// bound with the machine's load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Brasko/AsyncStreamMulticast.hpp"
#include "platform/concurrency/AsyncStream.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"
#include "bench/Paired.hpp"
#include "bench/Options.hpp"

using platform::AsyncStream;
using platform::Task;

namespace {

const bench::Option subscribersOption("subscribers", 100, "subscriber streams");
const bench::Option elementsOption("elements", 100'000, "elements the base stream yields");
/// The sum of 0 .. elements - 1, what each subscriber must add up.
long expectedSum() {
    const long n = elementsOption.value();
    return n * (n - 1) / 2;
}
/// The multicast's largest batch.
constexpr std::size_t kBatch = brasko::AsyncStreamMulticast<AsyncStream<int>>::kMaxBatch;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A subscriber element by element: next() for each.
Task<long> sumEach(AsyncStream<int> stream) {
    long sum = 0;
    while (auto element = co_await stream.next()) sum += *element;
    co_return sum;
}

// A subscriber batch by batch, as the baseline's workers take theirs: next()
// for the first element of what has arrived, the rest of it at once
// (takeBuffered).
Task<long> sumBatches(AsyncStream<int> stream) {
    long sum = 0;
    std::vector<int> rest;
    rest.reserve(kBatch);
    while (auto element = co_await stream.next()) {
        sum += *element;
        rest.clear();
        stream.takeBuffered(rest, kBatch);
        for (int x : rest) sum += x;
    }
    co_return sum;
}

// One fan-out through the multicast, each subscriber taking its elements one
// by one or batch by batch; false when a subscriber lost elements.
bool multicastOnce(double& seconds, bool each) {
    auto [base, feed] = AsyncStream<int>::makeStream();
    auto multicast = std::make_shared<brasko::AsyncStreamMulticast<AsyncStream<int>>>(base);
    const auto start = std::chrono::steady_clock::now();
    std::vector<Task<long>> consumers;
    for (int s = 0; s < static_cast<int>(subscribersOption.value()); ++s) {
        consumers.push_back(platform::startTask(
            [stream = multicast->makeStream(), each] { return each ? sumEach(stream) : sumBatches(stream); }));
    }
    // Subscribers register shortly after they are made; elements before
    // that would not reach them.
    while (platform::runSync(multicast->subscriberCount()) < static_cast<std::size_t>(subscribersOption.value())) std::this_thread::yield();
    for (int i = 0; i < static_cast<int>(elementsOption.value()); ++i) feed.yield(i);
    feed.finish();
    bool complete = true;
    for (auto& consumer : consumers) complete = platform::runSync(consumer) == expectedSum() && complete;
    seconds = secondsSince(start);
    return complete;
}

// A worker's wake-up: set when one of its buffers receives something.
struct Worker {
    std::mutex mutex;
    std::condition_variable wake;
    bool signalled = false;

    void signal() {
        {
            std::lock_guard lock(mutex);
            if (signalled) return;
            signalled = true;
        }
        wake.notify_one();
    }
    void waitForSignal() {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return signalled; });
        signalled = false;
    }
};

// One subscriber's buffer behind a mutex.
struct GuardedBuffer {
    std::mutex mutex;
    std::deque<int> items;
    bool finished = false;
    Worker* worker = nullptr;
};

std::size_t workerCount() {
    // The pool the multicast's tasks run on, started if it has not been.
    platform::runSync(platform::startTask([]() -> Task<void> { co_return; }));
    return std::max<std::size_t>(2, platform::globalExecutor().threadCount());
}

bool baselineOnce(double& seconds) {
    const std::size_t workers = workerCount();
    const auto start = std::chrono::steady_clock::now();
    std::vector<Worker> wakeUps(workers);
    std::vector<std::unique_ptr<GuardedBuffer>> buffers;
    for (int s = 0; s < static_cast<int>(subscribersOption.value()); ++s) {
        buffers.push_back(std::make_unique<GuardedBuffer>());
        buffers.back()->worker = &wakeUps[static_cast<std::size_t>(s) % workers];
    }
    std::vector<long> sums(static_cast<int>(subscribersOption.value()), 0);
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            std::vector<std::size_t> mine;
            for (std::size_t s = w; s < static_cast<std::size_t>(subscribersOption.value()); s += workers) mine.push_back(s);
            while (!mine.empty()) {
                bool received = false;
                for (auto it = mine.begin(); it != mine.end();) {
                    auto& buffer = *buffers[*it];
                    std::deque<int> batch;
                    bool done = false;
                    {
                        std::lock_guard lock(buffer.mutex);
                        batch.swap(buffer.items);
                        done = buffer.finished && batch.empty();
                    }
                    received = received || !batch.empty();
                    for (int x : batch) sums[*it] += x;
                    it = done ? mine.erase(it) : it + 1;
                }
                if (!received && !mine.empty()) wakeUps[w].waitForSignal();
            }
        });
    }
    std::vector<int> batch;
    batch.reserve(kBatch);
    for (int i = 0; i < static_cast<int>(elementsOption.value());) {
        batch.clear();
        for (; i < static_cast<int>(elementsOption.value()) && batch.size() < kBatch; ++i) batch.push_back(i);
        for (auto& buffer : buffers) {
            bool wasEmpty;
            {
                std::lock_guard lock(buffer->mutex);
                wasEmpty = buffer->items.empty();
                buffer->items.insert(buffer->items.end(), batch.begin(), batch.end());
            }
            if (wasEmpty) buffer->worker->signal();
        }
    }
    for (auto& buffer : buffers) {
        {
            std::lock_guard lock(buffer->mutex);
            buffer->finished = true;
        }
        buffer->worker->signal();
    }
    for (auto& thread : threads) thread.join();
    seconds = secondsSince(start);
    return std::all_of(sums.begin(), sums.end(), [](long sum) { return sum == expectedSum(); });
}

// Argument: 1, each subscriber takes its elements one by one (next()); 0,
// batch by batch (next() and takeBuffered).
void BM_MulticastFanOut(benchmark::State& state) {
    const bool each = state.range(0) != 0;
    for (auto _ : state) {
        double seconds = 0;
        if (!multicastOnce(seconds, each)) state.SkipWithError("a subscriber lost elements");
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * subscribersOption.value() * elementsOption.value());
}

void BM_MutexFanOutBaseline(benchmark::State& state) {
    for (auto _ : state) {
        double seconds = 0;
        if (!baselineOnce(seconds)) state.SkipWithError("a subscriber lost elements");
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * subscribersOption.value() * elementsOption.value());
}

void BM_MulticastOverMutex(benchmark::State& state) {
    const bool each = state.range(0) != 0;
    // A negative time: a subscriber lost elements.
    bench::runPaired(
        state,
        [&] {
            double seconds = 0;
            return multicastOnce(seconds, each) ? seconds : -1.0;
        },
        [&] {
            double seconds = 0;
            return baselineOnce(seconds) ? seconds : -1.0;
        });
}

}  // namespace

BENCHMARK(BM_MulticastFanOut)->ArgName("each")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_MutexFanOutBaseline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_MulticastOverMutex)->ArgName("each")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(11)->UseManualTime();
