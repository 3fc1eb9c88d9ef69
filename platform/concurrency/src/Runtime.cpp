#include "platform/concurrency/Runtime.hpp"

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>
#include <utility>

#include "ExecutionScope.hpp"
#include "RuntimeInternals.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/ManualClock.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/Fatal.hpp"

namespace platform {
namespace {

// A settle that runs this many jobs without becoming idle is stuck in a loop.
constexpr std::size_t kSettleLimit = 250'000;

struct State {
    std::atomic<Runtime::Mode> mode{Runtime::Mode::live};
    std::atomic<unsigned long long> generation{0};
    std::mutex configMutex;
    std::shared_ptr<ManualClock> manual;
    std::atomic<ManualClock*> manualRaw{nullptr};
    std::atomic<long long> watchdogMs{10'000};

    std::mutex fatalMutex;
    std::exception_ptr fatal;
    std::exception_ptr lastReported;
    std::atomic<bool> fatalPending{false};

    std::mutex activityMutex;
    std::condition_variable activity;

    std::atomic<std::size_t> external{0};
    // The latest moment (steady clock, ns) outside work promised to end or
    // show life by (ExternalWork::expectWithin).
    std::atomic<long long> externalPromise{0};
};

State& state() {
    static auto* s = new State;
    return *s;
}

long long steadyNanoseconds(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// The latest moment outside work promised to end or show life by.
std::chrono::steady_clock::time_point promisedUntil() {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(state().externalPromise.load()));
}

// When a wait that began at `since` takes outside work for stuck: once the
// watchdog time-out has passed since then, and every promise the work made.
std::chrono::steady_clock::time_point givingUpAt(std::chrono::steady_clock::time_point since) {
    return std::max(since + Runtime::watchdog(), promisedUntil());
}

ManualClock& requireManual(const char* what) {
    auto* clock = state().manualRaw.load();
    if (!clock) fatalError(std::string(what) + " needs a test mode of the runtime (a manual clock)");
    return *clock;
}

std::string fatalText(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const FatalError& f) {
        return f.message();
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "unknown error";
    }
}

std::size_t settleDeterministic() {
    auto& clock = requireManual("settle");
    if (currentExecutor()) fatalError("Runtime::settle called from inside a job; only the test's own code drives the loop");
    std::size_t count = 0;
    for (;;) {
        Runtime::rethrowReportedFatal();
        const auto seen = detail::testLoop().pushCount();
        if (detail::testLoop().runNext(false, false)) {
            if (++count > kSettleLimit) {
                fatalError("Runtime::settle: still busy after 250000 jobs; something re-enqueues itself for ever");
            }
            continue;
        }
        if (clock.fireNext(clock.now())) continue;
        if (!detail::waitForExternalWork(seen)) return count;
    }
}

std::size_t settleThreaded() {
    auto& s = state();
    auto& clock = requireManual("settle");
    auto& main = MainExecutor::shared();
    auto limit = Runtime::watchdog();
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::size_t total = 0;
    for (;;) {
        Runtime::rethrowReportedFatal();
        std::size_t ran = main.runQueued(std::numeric_limits<std::size_t>::max());
        std::size_t fired = clock.fireDue();
        if (ran || fired) {
            total += ran;
            deadline = std::chrono::steady_clock::now() + limit;
            continue;
        }
        // Outside work hands its result on before it ends: its end is read
        // first, so that what it handed on is seen.
        if (s.external.load() == 0 && detail::pool().idle() && main.pendingCount() == 0) {
            Runtime::rethrowReportedFatal();
            return total;
        }
        std::unique_lock lock(s.activityMutex);
        auto slice = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
        s.activity.wait_until(lock, slice, [&] {
            return main.pendingCount() > 0 || (s.external.load() == 0 && detail::pool().idle()) ||
                   s.fatalPending.load();
        });
        // Outside work that keeps its promises is waited for as long as it takes.
        if (s.external.load() > 0) deadline = std::max(deadline, promisedUntil());
        if (std::chrono::steady_clock::now() >= deadline) {
            lock.unlock();
            fatalError("Runtime::settle: pool work did not finish within the watchdog time-out "
                       "(a job blocks, or waits for time only the test can advance)");
        }
    }
}

}  // namespace

namespace detail {

ThreadPool& pool() {
    static auto* p = new ThreadPool;
    return *p;
}

TestLoop& testLoop() {
    static auto* l = new TestLoop;
    return *l;
}

Runtime::Mode currentMode() noexcept { return state().mode.load(std::memory_order_acquire); }

void notifyActivity() {
    auto& s = state();
    { std::lock_guard lock(s.activityMutex); }
    s.activity.notify_all();
}

bool externalWorkPending() noexcept { return state().external.load() > 0; }

namespace {

// Whether a job was pushed since `seenPushes`, or a timer fell due, after the
// test's thread last found nothing to run.
bool somethingCameIn(std::uint64_t seenPushes) {
    if (testLoop().pushCount() != seenPushes) return true;
    auto* clock = state().manualRaw.load();
    if (!clock) return false;
    auto next = clock->nextDeadline();
    return next && *next <= clock->now();
}

}  // namespace

bool waitForExternalWork(std::uint64_t seenPushes) {
    auto& s = state();
    // Outside work posts its result, then ends. The test's thread may have
    // looked for a job just before the post and see the end just after it:
    // so the end is read first, and then whether anything came in meanwhile
    // (what the work did before it ended is visible once its end is).
    if (s.external.load() == 0) return somethingCameIn(seenPushes);
    std::unique_lock lock(s.activityMutex);
    const auto since = std::chrono::steady_clock::now();
    const auto woken = [&] {
        return testLoop().pushCount() != seenPushes || s.external.load() == 0 || s.fatalPending.load();
    };
    // Work with limits of its own may push the end of the wait on (a
    // transfer that keeps receiving, or one bound to end by its time-out).
    for (auto until = givingUpAt(since); !s.activity.wait_until(lock, until, woken);) {
        const auto later = givingUpAt(since);
        if (later <= until) {
            lock.unlock();
            fatalError(
                "Runtime: outside work (such as a network transfer) did not finish within the watchdog time-out");
        }
        until = later;
    }
    return true;
}

}  // namespace detail

Runtime::Mode Runtime::mode() noexcept { return detail::currentMode(); }

unsigned long long Runtime::generation() noexcept { return state().generation.load(); }

ManualClock* Runtime::manualClock() noexcept { return state().manualRaw.load(); }

void Runtime::configure(Mode mode) {
    if (currentExecutor()) fatalError("Runtime::configure called from inside a job");
    auto& s = state();
    std::lock_guard lock(s.configMutex);
    if (s.mode.load() == Mode::threaded) {
        detail::pool().waitIdle(std::chrono::steady_clock::now() + watchdog());
    }
    s.mode.store(mode, std::memory_order_release);
    ++s.generation;
    detail::testLoop().clear();
    detail::pool().clear();
    MainExecutor::shared().clearPending();
    if (s.manual) s.manual->clear();
    if (mode == Mode::live) {
        s.manualRaw.store(nullptr);
        Clock::install(nullptr);
        s.manual.reset();
    } else {
        auto clock = std::make_shared<ManualClock>();
        clock->setFiresDueCallbacksOnSchedule(mode == Mode::threaded);
        s.manualRaw.store(clock.get());
        Clock::install(clock);
        s.manual = std::move(clock);
    }
    std::lock_guard fatalLock(s.fatalMutex);
    s.fatal = nullptr;
    s.lastReported = nullptr;
    s.fatalPending.store(false);
}

std::size_t Runtime::settle() {
    switch (mode()) {
        case Mode::deterministic:
            return settleDeterministic();
        case Mode::threaded:
            return settleThreaded();
        case Mode::live:
            break;
    }
    if (!detail::onProcessMainThread()) {
        fatalError("Runtime::settle in live mode runs the main loop: call it on the main thread");
    }
    return MainExecutor::shared().runUntilIdle();
}

std::size_t Runtime::runOneTurn() {
    auto m = mode();
    auto& main = MainExecutor::shared();
    if (m == Mode::live) return main.runQueued(main.pendingCount());
    rethrowReportedFatal();
    auto& clock = requireManual("runOneTurn");
    clock.fireDue();
    std::size_t n = 0;
    if (m == Mode::deterministic) {
        for (std::size_t ready = detail::testLoop().size(); ready > 0; --ready) {
            if (detail::testLoop().runNext(false, false)) ++n;
        }
    } else {
        n = main.runQueued(main.pendingCount());
    }
    rethrowReportedFatal();
    return n;
}

void Runtime::advance(Clock::duration d) {
    auto& clock = requireManual("advance");
    auto target = clock.now() + d;
    settle();
    for (;;) {
        auto next = clock.nextDeadline();
        if (!next || *next > target) break;
        clock.fireNext(target);
        settle();
    }
    clock.setNow(target);
    settle();
}

bool Runtime::runUntil(const std::function<bool()>& done, bool advanceTime) {
    if (mode() == Mode::live) return MainExecutor::shared().runUntil(done);
    auto& clock = requireManual("runUntil");
    settle();
    for (std::size_t steps = 0; !done(); ++steps) {
        if (!advanceTime) return false;
        auto next = clock.nextDeadline();
        if (!next) return false;
        if (steps > kSettleLimit) fatalError("Runtime::runUntil: 250000 timer steps without reaching the goal");
        clock.fireNext(*next);
        settle();
    }
    return true;
}

void Runtime::blockUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                         const std::function<bool()>& ready, std::string_view what) {
    auto m = mode();
    // In the deterministic mode only the test's thread drives the loop; any
    // other thread (one a test made itself) waits like in the threaded mode.
    if (m == Mode::deterministic && !detail::onProcessMainThread()) m = Mode::threaded;
    if (m != Mode::deterministic && ready()) return;
    // A pool worker that blocks lets the pool start another meanwhile.
    struct PoolBlock {
        PoolBlock() { detail::pool().workerWillBlock(); }
        ~PoolBlock() { detail::pool().workerDidUnblock(); }
    };
    switch (m) {
        case Mode::live: {
            PoolBlock block;
            cv.wait(lock, ready);
            return;
        }
        case Mode::threaded: {
            PoolBlock block;
            // As long as outside work it may wait for promises to end.
            const auto since = std::chrono::steady_clock::now();
            for (auto until = givingUpAt(since); !cv.wait_until(lock, until, ready);) {
                const auto later = givingUpAt(since);
                if (later <= until) {
                    lock.unlock();
                    fatalError(std::string(what) + ": still waiting after the watchdog time-out (deadlock?)");
                }
                until = later;
            }
            return;
        }
        case Mode::deterministic:
            break;
    }
    // One thread runs everything: run what else may run until ready.
    bool mainHeld = MainExecutor::isMainThread();
    auto* clock = state().manualRaw.load();
    while (!ready()) {
        const auto seen = detail::testLoop().pushCount();
        lock.unlock();
        bool progressed = detail::testLoop().runNext(true, mainHeld) ||
                          (clock && clock->fireNext(clock->now()));
        lock.lock();
        if (progressed || ready()) continue;
        lock.unlock();
        const bool more = detail::waitForExternalWork(seen);
        lock.lock();
        // Outside work may also end the wait itself just before it ends.
        if (more || ready()) continue;
        lock.unlock();
        fatalError(std::string(what) + " would wait for ever: nothing that may run can end the wait (deadlock)");
    }
}

Runtime::ExternalWork Runtime::beginExternalWork() noexcept {
    state().external.fetch_add(1);
    ExternalWork work;
    work.active_ = true;
    return work;
}

std::size_t Runtime::externalWorkCount() noexcept { return state().external.load(); }

void Runtime::ExternalWork::end() noexcept {
    if (!std::exchange(active_, false)) return;
    state().external.fetch_sub(1);
    detail::notifyActivity();
}

void Runtime::ExternalWork::expectWithin(std::chrono::steady_clock::duration d) const noexcept {
    if (!active_) return;
    const long long until = steadyNanoseconds(std::chrono::steady_clock::now() + d);
    auto& promise = state().externalPromise;
    for (long long seen = promise.load(); seen < until && !promise.compare_exchange_weak(seen, until);) {
    }
}

Runtime::ExternalWork& Runtime::ExternalWork::operator=(ExternalWork&& other) noexcept {
    if (this != &other) {
        end();
        active_ = std::exchange(other.active_, false);
    }
    return *this;
}

void Runtime::setWatchdog(std::chrono::milliseconds limit) noexcept { state().watchdogMs.store(limit.count()); }

std::chrono::milliseconds Runtime::watchdog() noexcept {
    return std::chrono::milliseconds(state().watchdogMs.load());
}

void Runtime::reportFatal(std::exception_ptr error) noexcept {
    if (!error) return;
    auto& s = state();
    {
        std::lock_guard lock(s.fatalMutex);
        if (error == s.lastReported) return;
        s.lastReported = error;
        if (!s.fatal) s.fatal = error;
        s.fatalPending.store(true);
    }
    if (mode() == Mode::live) {
        console::log(console::Level::fault, "Fatal error in a job: " + fatalText(error));
    }
    detail::notifyActivity();
}

void Runtime::rethrowReportedFatal() {
    auto& s = state();
    if (!s.fatalPending.load()) return;
    std::exception_ptr e;
    {
        std::lock_guard lock(s.fatalMutex);
        e = std::exchange(s.fatal, nullptr);
        s.fatalPending.store(false);
    }
    if (e) std::rethrow_exception(e);
}

}  // namespace platform
