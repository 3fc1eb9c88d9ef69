// Read/write throughput of a synchronised value with 8 reader threads and 1
// writer thread: the core library's Synchronized (concurrent queue, barrier
// writes) beside the same work on a value guarded by a plain std::mutex.
#include <benchmark/benchmark.h>

#include <atomic>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "Brasko/Synchronized.hpp"

namespace {

constexpr int kReaders = 8;
constexpr int kReadsPerReader = 20'000;
constexpr int kWrites = 20'000;

struct Counters {
    std::vector<long> values = std::vector<long>(16, 0);
};

template <class Read, class Write>
void runWorkload(benchmark::State& state, Read read, Write write) {
    std::atomic<long> checksum{0};
    std::vector<std::thread> threads;
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&] {
            long local = 0;
            for (int i = 0; i < kReadsPerReader; ++i) local += read();
            checksum += local;
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < kWrites; ++i) write(i);
    });
    for (auto& thread : threads) thread.join();
    benchmark::DoNotOptimize(checksum.load());
    state.SetItemsProcessed(state.items_processed() + kReaders * kReadsPerReader + kWrites);
}

long sumOf(const Counters& c) { return std::accumulate(c.values.begin(), c.values.end(), 0L); }

void BM_SynchronizedReadWrite(benchmark::State& state) {
    brasko::Synchronized<Counters> counters(Counters{});
    for (auto _ : state) {
        runWorkload(
            state, [&] { return counters.read([](const Counters& c) { return sumOf(c); }); },
            [&](int i) { counters.write([i](Counters& c) { c.values[i % c.values.size()] += 1; }); });
    }
}

void BM_MutexReadWriteBaseline(benchmark::State& state) {
    std::mutex mutex;
    Counters counters;
    for (auto _ : state) {
        runWorkload(
            state,
            [&] {
                std::lock_guard lock(mutex);
                return sumOf(counters);
            },
            [&](int i) {
                std::lock_guard lock(mutex);
                counters.values[i % counters.values.size()] += 1;
            });
    }
}

}  // namespace

BENCHMARK(BM_SynchronizedReadWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_MutexReadWriteBaseline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
