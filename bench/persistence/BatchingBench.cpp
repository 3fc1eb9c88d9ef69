// A burst of 10,000 writes of a state value (about 1 KB, like a library's
// persisted state) on two media: user defaults in memory, and user defaults
// persisted to a JSON file in a temporary container (each write an atomic
// replace with fsync).
//
//   BM_Batching          the batching storage: the caller hands each value
//                        over, a serial executor writes the newest one
//   BM_BareCoalescing    the baseline, the same work with the standard
//                        library alone: a mutex-guarded slot for the newest
//                        value and one std::thread writing it to the same
//                        medium whenever it changed; as the batching storage
//                        schedules a drain only when none is on its way, a
//                        set wakes the writer only when it is not draining
//                        already (it empties the slot before it sleeps)
//   BM_BatchingOverBare  both, alternately, each with a fresh medium; "ratio"
//                        is the median of the pairs' caller times
//                        (batching/baseline; the goal: <= 1.2)
//   BM_Direct            timing, not a baseline: every value written by the
//                        caller (in memory 10,000 writes against the
//                        batching's few; on disk, where each write syncs the
//                        file, the first 50 of the burst, so that the run
//                        ends in bounded time)
//
// Reported per run: the caller's time per set (the latency a state manager
// sees), the number of writes that reached the medium, and the time until
// the newest value was on the medium.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Persistence/Storage.hpp"
#include "platform/concurrency/SerialExecutor.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/core/WorldPaths.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "bench/Paired.hpp"
#include "bench/Options.hpp"

namespace {

const bench::Option burstOption("burst", 10'000, "writes in a burst");

// Sets the world paths for the medium: none (memory) or a temporary container.
class Medium {
public:
    explicit Medium(bool onDisk) {
        if (onDisk) {
            std::string pattern = (std::filesystem::temp_directory_path() / "quorvo-bench-XXXXXX").string();
            root_ = ::mkdtemp(pattern.data());
            platform::setWorldPaths({root_ / "container", root_ / "keychain"});
        } else {
            platform::setWorldPaths({});
        }
        platform::runResetHooks();
        storage_ = persistence::ByteStorage::userDefaults("bench.storage", platform::UserDefaults::standard());
    }
    ~Medium() {
        platform::setWorldPaths({});
        platform::runResetHooks();
        if (!root_.empty()) std::filesystem::remove_all(root_);
    }

    // The medium, counting the writes that reach it and signalling the last.
    persistence::ByteStorage counted() {
        return persistence::ByteStorage([this] { return storage_.get(); },
                                        [this](const platform::Data& d) {
                                            storage_.set(d);
                                            std::lock_guard lock(mutex_);
                                            ++writes_;
                                            last_ = d[0] | (d[1] << 8);
                                            changed_.notify_all();
                                        });
    }
    void waitFor(int marker) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return last_ == marker; });
    }
    long writes() {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    void resetCount() {
        std::lock_guard lock(mutex_);
        writes_ = 0;
        last_ = -1;
    }

private:
    std::filesystem::path root_;
    persistence::ByteStorage storage_ = persistence::ByteStorage::empty();
    std::mutex mutex_;
    std::condition_variable changed_;
    long writes_ = 0;
    int last_ = -1;
};

platform::Data state(int marker) {
    std::vector<std::uint8_t> bytes(1024, 0x5a);
    bytes[0] = static_cast<std::uint8_t>(marker & 0xff);
    bytes[1] = static_cast<std::uint8_t>((marker >> 8) & 0xff);
    return platform::Data(std::move(bytes));
}

void BM_Batching(benchmark::State& s) {
    Medium medium(s.range(0) != 0);
    auto storage = medium.counted().batching(
        platform::combine::AnyScheduler::on(platform::SerialExecutor::make("bench.storage")));
    std::vector<platform::Data> values;
    for (int i = 0; i < static_cast<int>(burstOption.value()); ++i) values.push_back(state(i));
    double callerSeconds = 0, drainSeconds = 0;
    long writes = 0;
    for (auto _ : s) {
        medium.resetCount();
        auto start = std::chrono::steady_clock::now();
        for (const auto& v : values) storage.set(v);
        auto returned = std::chrono::steady_clock::now();
        medium.waitFor(static_cast<int>(burstOption.value()) - 1);
        auto drained = std::chrono::steady_clock::now();
        callerSeconds += std::chrono::duration<double>(returned - start).count();
        drainSeconds += std::chrono::duration<double>(drained - start).count();
        writes += medium.writes();
        s.SetIterationTime(std::chrono::duration<double>(returned - start).count());
    }
    s.counters["ns_per_set"] = callerSeconds / s.iterations() / static_cast<int>(burstOption.value()) * 1e9;
    s.counters["medium_writes"] = static_cast<double>(writes) / s.iterations();
    s.counters["ms_until_last_written"] = drainSeconds / s.iterations() * 1e3;
}

// The newest value in a slot, written by one thread of its own.
class CoalescingWriter {
public:
    explicit CoalescingWriter(persistence::ByteStorage medium)
        : medium_(std::move(medium)), thread_([this] { run(); }) {}
    ~CoalescingWriter() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_one();
        thread_.join();
    }
    void set(const platform::Data& value) {
        {
            std::lock_guard lock(mutex_);
            pending_ = value;
            if (draining_) return;
            draining_ = true;
        }
        changed_.notify_one();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return draining_ || stopping_; });
            while (pending_) {
                platform::Data value = std::move(*pending_);
                pending_.reset();
                lock.unlock();
                medium_.set(value);
                lock.lock();
            }
            draining_ = false;
            if (stopping_) return;
        }
    }

    persistence::ByteStorage medium_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<platform::Data> pending_;
    bool draining_ = false;  // woken and not yet asleep again
    bool stopping_ = false;
    std::thread thread_;
};

void BM_BareCoalescing(benchmark::State& s) {
    Medium medium(s.range(0) != 0);
    CoalescingWriter writer(medium.counted());
    std::vector<platform::Data> values;
    for (int i = 0; i < static_cast<int>(burstOption.value()); ++i) values.push_back(state(i));
    double callerSeconds = 0, drainSeconds = 0;
    long writes = 0;
    for (auto _ : s) {
        medium.resetCount();
        auto start = std::chrono::steady_clock::now();
        for (const auto& v : values) writer.set(v);
        auto returned = std::chrono::steady_clock::now();
        medium.waitFor(static_cast<int>(burstOption.value()) - 1);
        auto drained = std::chrono::steady_clock::now();
        callerSeconds += std::chrono::duration<double>(returned - start).count();
        drainSeconds += std::chrono::duration<double>(drained - start).count();
        writes += medium.writes();
        s.SetIterationTime(std::chrono::duration<double>(returned - start).count());
    }
    s.counters["ns_per_set"] = callerSeconds / s.iterations() / static_cast<int>(burstOption.value()) * 1e9;
    s.counters["medium_writes"] = static_cast<double>(writes) / s.iterations();
    s.counters["ms_until_last_written"] = drainSeconds / s.iterations() * 1e3;
}

const bench::Option directOnDiskOption("direct_on_disk", 50, "writes of the burst the direct timing syncs on disk");

void BM_Direct(benchmark::State& s) {
    Medium medium(s.range(0) != 0);
    auto storage = medium.counted();
    const int burst = s.range(0) != 0 ? static_cast<int>(directOnDiskOption.value()) : static_cast<int>(burstOption.value());
    std::vector<platform::Data> values;
    for (int i = 0; i < burst; ++i) values.push_back(state(i));
    double callerSeconds = 0;
    long writes = 0;
    for (auto _ : s) {
        medium.resetCount();
        auto start = std::chrono::steady_clock::now();
        for (const auto& v : values) storage.set(v);
        auto returned = std::chrono::steady_clock::now();
        callerSeconds += std::chrono::duration<double>(returned - start).count();
        writes += medium.writes();
        s.SetIterationTime(std::chrono::duration<double>(returned - start).count());
    }
    s.counters["ns_per_set"] = callerSeconds / s.iterations() / burst * 1e9;
    s.counters["medium_writes"] = static_cast<double>(writes) / s.iterations();
    s.counters["ms_until_last_written"] = callerSeconds / s.iterations() * 1e3;
}

// The callers' loops, apart (for an instruction count of the callers alone:
// valgrind --tool=callgrind --toggle-collect='*setEach*').
[[gnu::noinline]] void setEach(const persistence::ByteStorage& storage, const std::vector<platform::Data>& values) {
    for (const auto& v : values) storage.set(v);
}
[[gnu::noinline]] void setEach(CoalescingWriter& writer, const std::vector<platform::Data>& values) {
    for (const auto& v : values) writer.set(v);
}

// One burst through the batching storage or the coalescing writer, on a
// medium of its own; returns the caller's seconds.
double batchingBurst(bool onDisk, const std::vector<platform::Data>& values) {
    Medium medium(onDisk);
    auto storage = medium.counted().batching(
        platform::combine::AnyScheduler::on(platform::SerialExecutor::make("bench.storage")));
    const auto start = std::chrono::steady_clock::now();
    setEach(storage, values);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    medium.waitFor(static_cast<int>(burstOption.value()) - 1);
    return seconds;
}

double bareBurst(bool onDisk, const std::vector<platform::Data>& values) {
    Medium medium(onDisk);
    double seconds = 0;
    {
        CoalescingWriter writer(medium.counted());
        const auto start = std::chrono::steady_clock::now();
        setEach(writer, values);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        medium.waitFor(static_cast<int>(burstOption.value()) - 1);
    }
    return seconds;
}

void BM_BatchingOverBare(benchmark::State& s) {
    const bool onDisk = s.range(0) != 0;
    std::vector<platform::Data> values;
    for (int i = 0; i < static_cast<int>(burstOption.value()); ++i) values.push_back(state(i));
    bench::runPaired(s, [&] { return batchingBurst(onDisk, values); }, [&] { return bareBurst(onDisk, values); });
}

// Argument: 0 = user defaults in memory, 1 = persisted to a file.
BENCHMARK(BM_Batching)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BareCoalescing)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BatchingOverBare)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_Direct)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Direct)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
