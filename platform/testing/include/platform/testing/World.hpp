#pragma once
// The test world: one object, created at the top of a test, that gives the
// test a fresh device and control of time.
//
//   TEST(Feature, Case) {
//       platform::test::World world;                 // deterministic by default
//       auto task = startTask([&]() -> Task<int> { co_await Task<>::sleep(2s); co_return 1; });
//       world.advance(2s);                           // runs what falls due
//       EXPECT_EQ(world.run(task), 1);
//   }
//
// While it lives:
//  - the runtime is in its deterministic mode (or threaded, on request) with a
//    fresh ManualClock: nothing runs until the test runs ready work or advances;
//  - WorldPaths point at fresh temporary container and keychain directories
//    (removed at the end);
//  - the device profile is the default one, every reset hook has run (stand-ins
//    and shared instances register hooks with platform::registerResetHook, so
//    the world needs no knowledge of them), the throwing fatal handler is in
//    place, and the console is captured.
// On destruction pending work is dropped, the reset hooks run again, and the
// live runtime, the previous paths, fatal handler and console sink are back.
// One world at a time.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/ManualClock.hpp"
#include "platform/concurrency/Runtime.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/core/WorldPaths.hpp"

namespace platform::test {

class World {
public:
    enum class Mode {
        /// Every executor on the test's thread; reproducible order.
        deterministic,
        /// Real pool threads and a manual clock; for tests of blocking waits.
        threaded,
    };

    explicit World(Mode mode = Mode::deterministic);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The world of the running test, or nullptr.
    static World* current() noexcept;
    Mode mode() const noexcept { return mode_; }

    // Time and work, with the UI driver's verbs (the driver adds settle(),
    // which also moves the clock to the end of animations).
    /// Runs until nothing is ready (jobs, and timers due by now), without
    /// moving the clock. Returns the number of jobs run.
    std::size_t runUntilIdle() { return Runtime::settle(); }
    /// One turn: due timers, then the jobs ready when the turn began.
    std::size_t runOneTurn() { return Runtime::runOneTurn(); }
    /// Moves the clock forward, running what falls due in deadline order
    /// (equal deadlines first-in first-out), settling after each.
    void advance(Clock::duration d) { Runtime::advance(d); }
    /// Settles, then advances timer by timer until `done()` or nothing is
    /// pending; returns done().
    bool runUntil(const std::function<bool()>& done) { return Runtime::runUntil(done, true); }

    /// Runs a task to completion without moving the clock and returns its
    /// value (rethrowing its error). A task that is still suspended when
    /// nothing is left to run is a fatal error.
    template <class T>
    T run(Task<T> task) {
        return runSync(std::move(task));
    }
    /// Like run(), advancing the clock timer by timer while the task waits.
    template <class T>
    T runAdvancing(Task<T> task) {
        if (!task.isStarted()) task = std::move(task).start();
        auto state = task.state();
        if (!Runtime::runUntil([&] { return state->isDone(); }, true)) {
            fatalError("World::runAdvancing: the task is still suspended and no timer is pending");
        }
        return state->result.get();
    }

    ManualClock& clock() noexcept { return *clock_; }
    Clock::time_point now() const noexcept { return clock_->now(); }
    /// The wall-clock time now (what the system's dates read).
    void setWallTime(std::chrono::system_clock::time_point wall) { clock_->setWallTime(wall); }

    // Device.
    const std::filesystem::path& containerRoot() const noexcept { return paths_.containerRoot; }
    const std::filesystem::path& keychainRoot() const noexcept { return paths_.keychainRoot; }
    /// A reinstall: a fresh, empty container; the keychain stays. Reset hooks
    /// run, so shared instances forget what they had loaded.
    void reinstall();
    DeviceProfile profile() const { return deviceProfile(); }
    template <class F>
    void updateProfile(F&& change) {
        updateDeviceProfile(std::forward<F>(change));
    }

    // Console.
    console::Capture& console() noexcept { return capture_; }

    // Texts.
    /// Loads a strings file (such as the app's "en.lproj/Localizable.strings")
    /// whose texts the main bundle answers for the keys its own tables lack,
    /// while the world lives: a screen shows its real texts, and a key the
    /// app's table lacks shows as the key. A file that cannot be read or
    /// parsed is a fatal error.
    void loadStringsTable(const std::filesystem::path& file);

private:
    Mode mode_;
    std::filesystem::path root_;
    WorldPaths paths_;
    WorldPaths previousPaths_;
    ScopedFatalHandler fatal_;
    console::Capture capture_;
    ManualClock* clock_ = nullptr;
    std::shared_ptr<const std::map<std::string, std::string, std::less<>>> strings_;
};

}  // namespace platform::test
