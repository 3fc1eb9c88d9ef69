// Fan-out of one stream to 100 subscribers, 100 000 elements each: the core
// library's multicast on the live runtime, and the same delivery through 100
// std::mutex-guarded buffers drained by as many worker threads as the pool
// has.
#include <benchmark/benchmark.h>

#include <algorithm>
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

using platform::AsyncStream;
using platform::Task;

namespace {

constexpr int kSubscribers = 100;
constexpr int kElements = 100'000;
constexpr long kExpectedSum = static_cast<long>(kElements) * (kElements - 1) / 2;

Task<long> sumAll(AsyncStream<int> stream) {
    long sum = 0;
    while (auto element = co_await stream.next()) sum += *element;
    co_return sum;
}

void BM_MulticastFanOut(benchmark::State& state) {
    for (auto _ : state) {
        auto [base, feed] = AsyncStream<int>::makeStream();
        auto multicast = std::make_shared<brasko::AsyncStreamMulticast<AsyncStream<int>>>(base);
        std::vector<Task<long>> consumers;
        for (int s = 0; s < kSubscribers; ++s) {
            consumers.push_back(platform::startTask([stream = multicast->makeStream()] { return sumAll(stream); }));
        }
        while (platform::runSync(multicast->subscriberCount()) < kSubscribers) std::this_thread::yield();
        for (int i = 0; i < kElements; ++i) feed.yield(i);
        feed.finish();
        for (auto& consumer : consumers) {
            if (platform::runSync(consumer) != kExpectedSum) state.SkipWithError("a subscriber lost elements");
        }
    }
    state.SetItemsProcessed(state.iterations() * kSubscribers * kElements);
}

// One subscriber's buffer behind a mutex.
struct GuardedBuffer {
    std::mutex mutex;
    std::condition_variable available;
    std::deque<int> items;
    bool finished = false;
};

void BM_MutexFanOutBaseline(benchmark::State& state) {
    const auto workers = std::max<std::size_t>(2, platform::globalExecutor().threadCount());
    for (auto _ : state) {
        std::vector<std::unique_ptr<GuardedBuffer>> buffers;
        for (int s = 0; s < kSubscribers; ++s) buffers.push_back(std::make_unique<GuardedBuffer>());
        std::vector<long> sums(kSubscribers, 0);
        std::vector<std::thread> threads;
        for (std::size_t w = 0; w < workers; ++w) {
            threads.emplace_back([&, w] {
                // Each worker drains its share of the subscribers, round robin.
                std::vector<std::size_t> mine;
                for (std::size_t s = w; s < kSubscribers; s += workers) mine.push_back(s);
                while (!mine.empty()) {
                    for (auto it = mine.begin(); it != mine.end();) {
                        auto& buffer = *buffers[*it];
                        std::deque<int> batch;
                        bool done = false;
                        {
                            std::unique_lock lock(buffer.mutex);
                            if (mine.size() == 1) buffer.available.wait(lock, [&] { return !buffer.items.empty() || buffer.finished; });
                            batch.swap(buffer.items);
                            done = buffer.finished && batch.empty();
                        }
                        for (int x : batch) sums[*it] += x;
                        it = done ? mine.erase(it) : it + 1;
                    }
                }
            });
        }
        for (int i = 0; i < kElements; ++i) {
            for (auto& buffer : buffers) {
                {
                    std::lock_guard lock(buffer->mutex);
                    buffer->items.push_back(i);
                }
                buffer->available.notify_one();
            }
        }
        for (auto& buffer : buffers) {
            {
                std::lock_guard lock(buffer->mutex);
                buffer->finished = true;
            }
            buffer->available.notify_one();
        }
        for (auto& thread : threads) thread.join();
        for (long sum : sums) {
            if (sum != kExpectedSum) state.SkipWithError("a subscriber lost elements");
        }
    }
    state.SetItemsProcessed(state.iterations() * kSubscribers * kElements);
}

}  // namespace

BENCHMARK(BM_MulticastFanOut)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_MutexFanOutBaseline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
