// Read/write throughput of a synchronised value with 8 reader threads and 1
// writer thread: the core library's Synchronized (concurrent reads, writes
// alone and in arrival order) beside the same work on a value guarded by a
// std::shared_mutex (reads under a shared lock, writes under the exclusive
// one: the like-for-like bare library), in the same run.
//
//   BM_SynchronizedReadWrite          the workload on Synchronized
//   BM_SharedMutexReadWriteBaseline   the workload on a std::shared_mutex
//   BM_SynchronizedOverSharedMutex    both, alternately (the side that goes
//                                     first alternating), 21 times; "ratio"
//                                     is the median of the pairs'
//                                     Synchronized/shared_mutex times
//                               (pairing keeps it meaningful on a loaded
//                               machine, whose speed drifts between runs)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <numeric>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "Brasko/Synchronized.hpp"
#include "bench/Paired.hpp"

namespace {

constexpr int kReaders = 8;
constexpr int kReadsPerReader = 20'000;
constexpr int kWrites = 20'000;
constexpr long kItems = kReaders * kReadsPerReader + kWrites;

struct Counters {
    std::vector<long> values = std::vector<long>(16, 0);
};

long sumOf(const Counters& c) { return std::accumulate(c.values.begin(), c.values.end(), 0L); }

// Runs the readers and the writer to their end; returns the wall time.
template <class Read, class Write>
double runWorkload(Read read, Write write) {
    std::atomic<long> checksum{0};
    std::vector<std::thread> threads;
    const auto start = std::chrono::steady_clock::now();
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
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct SynchronizedCase {
    brasko::Synchronized<Counters> counters{Counters{}};
    double run() {
        return runWorkload([&] { return counters.read([](const Counters& c) { return sumOf(c); }); },
                           [&](int i) { counters.write([i](Counters& c) { c.values[i % c.values.size()] += 1; }); });
    }
};

struct SharedMutexCase {
    std::shared_mutex mutex;
    Counters counters;
    double run() {
        return runWorkload(
            [&] {
                std::shared_lock lock(mutex);
                return sumOf(counters);
            },
            [&](int i) {
                std::lock_guard lock(mutex);
                counters.values[i % counters.values.size()] += 1;
            });
    }
};

void BM_SynchronizedReadWrite(benchmark::State& state) {
    SynchronizedCase subject;
    for (auto _ : state) state.SetIterationTime(subject.run());
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_SharedMutexReadWriteBaseline(benchmark::State& state) {
    SharedMutexCase baseline;
    for (auto _ : state) state.SetIterationTime(baseline.run());
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_SynchronizedOverSharedMutex(benchmark::State& state) {
    SynchronizedCase subject;
    SharedMutexCase baseline;
    bench::runPaired(state, [&] { return subject.run(); }, [&] { return baseline.run(); });
}

}  // namespace

BENCHMARK(BM_SynchronizedReadWrite)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_SharedMutexReadWriteBaseline)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_SynchronizedOverSharedMutex)->Unit(benchmark::kMillisecond)->Iterations(21)->UseManualTime();
