#pragma once
// How the process runs its executors and clock, and the controls that drive
// them under test.
//
//  - live: a thread pool, the main run loop on the host's main thread, the
//    steady clock with a timer thread. The default.
//  - deterministic: one thread. Every executor's jobs go to one FIFO test loop
//    that runs on the test's thread when the test settles; a ManualClock
//    moves only when advanced. Runs are reproducible.
//  - threaded: real pool threads with a ManualClock; the test's thread runs
//    the main executor while it settles. For the few tests of blocking waits.
//
// In the test modes a blocking wait (semaphore, DispatchQueue::sync, runSync
// inside a job) never hangs: the deterministic mode runs other ready work on
// the waiting thread and stops with a fatal error when nothing can make
// progress; the threaded mode stops with a fatal error after the watchdog
// time-out (real time, 10 s by default).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/concurrency/Clock.hpp"

#include <utility>

namespace platform {

class ManualClock;

class Runtime {
public:
    enum class Mode { live, deterministic, threaded };

    static Mode mode() noexcept;
    /// Switches mode. Pending jobs and timers of the previous mode are
    /// dropped (in threaded mode after waiting, within the watchdog, for the
    /// pool to go idle). The test modes install a fresh ManualClock; live
    /// restores the live clock. The test world calls this; so may the host.
    static void configure(Mode mode);
    /// The manual clock of a test mode (nullptr when live).
    static ManualClock* manualClock() noexcept;
    /// Bumped by every configure(); executors use it to notice dropped work.
    static unsigned long long generation() noexcept;

    /// Runs until nothing is ready: jobs of every executor and callbacks due
    /// by now(). Returns the number of jobs run. Rethrows a FatalError raised
    /// in a job or task. Live mode: runs the main executor's queue only.
    static std::size_t settle();
    /// One turn: due timer callbacks, then the jobs ready when the turn began.
    /// Returns how many jobs ran.
    static std::size_t runOneTurn();
    /// Moves the manual clock forward by `d`: settles, then repeatedly fires
    /// the next callback due by the target (time set to its deadline) and
    /// settles again; ends at now() + d, settled. Test modes only.
    static void advance(Clock::duration d);
    /// Settles, and while `done()` is false and a timer is pending, advances
    /// to the next deadline. Returns done(). Test modes only.
    static bool runUntil(const std::function<bool()>& done, bool advanceTime);

    /// Blocks the calling thread until `ready()` holds, `lock` held around
    /// each check (and released while waiting). `cv` is notified by whoever
    /// makes `ready()` true. In the deterministic mode the wait runs other
    /// ready jobs instead of sleeping (never jobs of executors this thread is
    /// inside of, nor main when waiting on main) and reports a deadlock
    /// through fatalError when nothing can run; in threaded mode it reports
    /// one after the watchdog time-out. `what` names the wait in messages.
    static void blockUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                           const std::function<bool()>& ready, std::string_view what);

    /// Real-time limit of a blocking wait or a settle in threaded mode.
    static void setWatchdog(std::chrono::milliseconds limit) noexcept;
    static std::chrono::milliseconds watchdog() noexcept;

    /// Records a FatalError raised where it cannot propagate (a pool thread,
    /// an unstructured task); the next settle/advance on the test's thread
    /// rethrows it. In live mode there is nothing to record: fatalError has
    /// already stopped the process.
    static void reportFatal(std::exception_ptr error) noexcept;
    /// Rethrows and clears a recorded FatalError.
    static void rethrowReportedFatal();

    /// Unstructured tasks started and not yet finished (suspended for ever
    /// ones included).
    static std::size_t liveTaskCount() noexcept;

    /// Work that runs on a thread of its own outside the runtime (the network
    /// thread, a server) and will post its result to an executor. While a
    /// token is alive, settle and blocking waits of the test modes wait for
    /// that result (up to the watchdog time-out) instead of calling the loop
    /// idle or deadlocked. Release the token after posting the result.
    ///
    /// Work with limits of its own (a transfer that fails once nothing has
    /// come for its time-out) says how long it may still take with
    /// `expectWithin`: a wait gives up only once the watchdog time-out and
    /// every such promise have passed, so slow work that keeps moving, or
    /// that ends by its own time-out, is never taken for a stuck one.
    class ExternalWork {
    public:
        ExternalWork() = default;
        ExternalWork(ExternalWork&& other) noexcept : active_(std::exchange(other.active_, false)) {}
        ExternalWork& operator=(ExternalWork&& other) noexcept;
        ExternalWork(const ExternalWork&) = delete;
        ExternalWork& operator=(const ExternalWork&) = delete;
        ~ExternalWork() { end(); }
        /// Ends the work (idempotent).
        void end() noexcept;
        /// The work ends, or shows life again, within `d` of now (real time).
        void expectWithin(std::chrono::steady_clock::duration d) const noexcept;

    private:
        friend class Runtime;
        bool active_ = false;
    };
    static ExternalWork beginExternalWork() noexcept;
    static std::size_t externalWorkCount() noexcept;
};

}  // namespace platform
