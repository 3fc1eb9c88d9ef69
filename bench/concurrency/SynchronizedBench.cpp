// Read/write throughput of a synchronised value with --readers reader
// threads (8) and 1 writer thread: the core library's Synchronized
// (concurrent reads, a write alone, and nobody overtaking a waiting writer)
// beside the same work on a value guarded by the bare library's
// reader-writer lock with the same policy: a POSIX rwlock that prefers
// writers (reads under its read lock, writes under its write lock; a read
// that arrives while a writer waits waits behind it), in the same run.
//
//   BM_SynchronizedReadWrite          the workload on Synchronized
//   BM_WriterFairRWLockBaseline       the workload on the writer-preferring
//                                     rwlock
//   BM_SynchronizedOverWriterFairRWLock  both, alternately (the side that
//                                     goes first alternating), 21 times;
//                                     "ratio" is the median of the pairs'
//                                     Synchronized/rwlock times (pairing
//                                     keeps it meaningful on a loaded
//                                     machine, whose speed drifts)
//   BM_SharedMutexReadWrite           a timing, not a baseline: the same
//                                     workload on std::shared_mutex, glibc's
//                                     reader-favouring lock (another policy:
//                                     readers overtake a waiting writer, so
//                                     its time swings with the scheduling)
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <numeric>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "Brasko/Synchronized.hpp"
#include "bench/Options.hpp"
#include "bench/Paired.hpp"

namespace {

const bench::Option readers("readers", 8, "reader threads");
const bench::Option reads("reads", 20'000, "reads per reader thread");
const bench::Option writes("writes", 20'000, "writes of the writer thread");

long items() { return readers.value() * reads.value() + writes.value(); }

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
    const long readsEach = reads.value(), writesAll = writes.value();
    for (long r = 0; r < readers.value(); ++r) {
        threads.emplace_back([&] {
            long local = 0;
            for (long i = 0; i < readsEach; ++i) local += read();
            checksum += local;
        });
    }
    threads.emplace_back([&] {
        for (long i = 0; i < writesAll; ++i) write(i);
    });
    for (auto& thread : threads) thread.join();
    benchmark::DoNotOptimize(checksum.load());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct SynchronizedCase {
    brasko::Synchronized<Counters> counters{Counters{}};
    double run() {
        return runWorkload([&] { return counters.read([](const Counters& c) { return sumOf(c); }); },
                           [&](long i) { counters.write([i](Counters& c) { c.values[i % c.values.size()] += 1; }); });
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
            [&](long i) {
                std::lock_guard lock(mutex);
                counters.values[i % counters.values.size()] += 1;
            });
    }
};

// The POSIX rwlock that lets no reader overtake a waiting writer.
struct WriterFairRWLockCase {
    pthread_rwlock_t lock;
    Counters counters;
    WriterFairRWLockCase() {
        pthread_rwlockattr_t attributes;
        pthread_rwlockattr_init(&attributes);
        pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
        pthread_rwlock_init(&lock, &attributes);
        pthread_rwlockattr_destroy(&attributes);
    }
    ~WriterFairRWLockCase() { pthread_rwlock_destroy(&lock); }
    double run() {
        return runWorkload(
            [&] {
                pthread_rwlock_rdlock(&lock);
                const long sum = sumOf(counters);
                pthread_rwlock_unlock(&lock);
                return sum;
            },
            [&](long i) {
                pthread_rwlock_wrlock(&lock);
                counters.values[i % counters.values.size()] += 1;
                pthread_rwlock_unlock(&lock);
            });
    }
};

// The checksum of every run: each read sums the counters, each write adds one.
void BM_SynchronizedReadWrite(benchmark::State& state) {
    SynchronizedCase subject;
    for (auto _ : state) state.SetIterationTime(subject.run());
    state.SetItemsProcessed(state.iterations() * items());
}

void BM_WriterFairRWLockBaseline(benchmark::State& state) {
    WriterFairRWLockCase baseline;
    for (auto _ : state) state.SetIterationTime(baseline.run());
    state.SetItemsProcessed(state.iterations() * items());
}

void BM_SharedMutexReadWrite(benchmark::State& state) {
    SharedMutexCase timing;
    for (auto _ : state) state.SetIterationTime(timing.run());
    state.SetItemsProcessed(state.iterations() * items());
}

void BM_SynchronizedOverWriterFairRWLock(benchmark::State& state) {
    SynchronizedCase subject;
    WriterFairRWLockCase baseline;
    bench::runPaired(state, [&] { return subject.run(); }, [&] { return baseline.run(); });
    // Every write reached each side's value.
    const long subjectWrites = subject.counters.read([](const Counters& c) { return sumOf(c); });
    const long baselineWrites = sumOf(baseline.counters);
    if (subjectWrites != baselineWrites) state.SkipWithError("the two sides made different numbers of writes");
}

}  // namespace

BENCHMARK(BM_SynchronizedReadWrite)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_WriterFairRWLockBaseline)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_SynchronizedOverWriterFairRWLock)->Unit(benchmark::kMillisecond)->Iterations(21)->UseManualTime();
BENCHMARK(BM_SharedMutexReadWrite)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
