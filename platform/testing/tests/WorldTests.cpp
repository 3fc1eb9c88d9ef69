/*
 * Exercises the test world through its effects on process globals: paths, runtime mode, device
 * profile, reset hooks, fatal handler, console, clock and bundle texts. Several tests put the
 * world in an inner block, so that its destructor runs before the final checks compare the globals
 * with their earlier or default state.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/BundleStrings.hpp"
#include "platform/testing/World.hpp"

using namespace platform;
using namespace std::chrono_literals;

TEST(World, GivesAFreshDeviceAndPutsEverythingBack) {
    auto pathsBefore = worldPaths();
    std::filesystem::path root;
    {
        test::World world;
        EXPECT_EQ(test::World::current(), &world);
        // Copied out because the world's own paths are gone by the time the removal is checked.
        root = world.containerRoot().parent_path();
        EXPECT_TRUE(std::filesystem::is_directory(world.containerRoot()));
        EXPECT_TRUE(std::filesystem::is_directory(world.keychainRoot()));
        EXPECT_EQ(worldPaths().containerRoot, world.containerRoot());
        EXPECT_EQ(worldPaths().keychainRoot, world.keychainRoot());
        EXPECT_NE(world.containerRoot(), world.keychainRoot());
        world.updateProfile([](DeviceProfile& p) { p.systemVersion = "15.0"; });
        EXPECT_EQ(world.profile().systemVersion, "15.0");
        EXPECT_EQ(Runtime::mode(), Runtime::Mode::deterministic);
    }
    EXPECT_EQ(test::World::current(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(root));
    EXPECT_EQ(worldPaths().containerRoot, pathsBefore.containerRoot);
    EXPECT_EQ(deviceProfile().systemVersion, DeviceProfile{}.systemVersion);
    EXPECT_EQ(Runtime::mode(), Runtime::Mode::live);
}

TEST(World, RunsResetHooksAtStartAndEnd) {
    // Static, because the registered hook refers to them and may run after this test function has
    // returned.
    static int resets = 0;
    static std::vector<std::string> cache;
    registerResetHook("test.worldTests.cache", [] {
        ++resets;
        cache.clear();
    });
    // Counting starts here: the constructor makes it 1 and the destructor 2.
    resets = 0;
    {
        test::World world;
        EXPECT_EQ(resets, 1);
        cache.push_back("stale");
    }
    EXPECT_EQ(resets, 2);
    EXPECT_TRUE(cache.empty());
    registerResetHook("test.worldTests.cache", [] {});
}

TEST(World, CapturesTheConsoleAndKeepsTheThrowingFatalHandler) {
    test::World world;
    console::print("hello");
    EXPECT_TRUE(world.console().contains("hello"));
    EXPECT_THROW(fatalError("stop"), FatalError);
}

TEST(World, OnlyOneAtATime) {
    test::World world;
    // The throw comes from the constructor, so no second destructor runs to clear current().
    EXPECT_THROW(test::World second, FatalError);
    EXPECT_EQ(test::World::current(), &world);
}

TEST(World, ReinstallKeepsTheKeychainAndEmptiesTheContainer) {
    test::World world;
    // Each temporary stream closes at the end of its statement, so both files are on disk before
    // the reinstall.
    std::ofstream(world.containerRoot() / "file") << "x";
    std::ofstream(world.keychainRoot() / "item") << "y";
    world.reinstall();
    EXPECT_FALSE(std::filesystem::exists(world.containerRoot() / "file"));
    EXPECT_TRUE(std::filesystem::exists(world.keychainRoot() / "item"));
}

TEST(World, AdvanceRunsWorkStartedByEarlierDeadlinesBeforeLaterOnes) {
    test::World world;
    std::vector<std::string> log;
    auto start = world.now();
    Clock::scheduleAfter(1s, [&] {
        // The timer enqueues a job instead of logging directly. The job must run before the clock
        // reaches the 2s timer, which holds only if advance settles after each deadline.
        globalExecutor().enqueue([&] { log.push_back("job started at 1s"); });
    });
    Clock::scheduleAfter(2s, [&] { log.push_back("timer at 2s"); });
    world.advance(3s);
    EXPECT_EQ(log, (std::vector<std::string>{"job started at 1s", "timer at 2s"}));
    // The clock moves the full 3s, past the last timer at 2s.
    EXPECT_EQ(world.now() - start, 3s);
    auto wall = Clock::wallNow();
    world.setWallTime(std::chrono::system_clock::time_point(std::chrono::hours(24)));
    EXPECT_NE(Clock::wallNow(), wall);
    EXPECT_EQ(Clock::wallNow().time_since_epoch(), std::chrono::hours(24));
}

TEST(World, LoadsAStringsTableTheMainBundleAnswersFromUntilItEnds) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("quorvo-world-strings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "App.app" / "en.lproj");
    std::ofstream(folder / "app.strings") << "\"label.save\" = \"Save\";\n\"label.cancel\" = \"Cancel\";\n";
    // The value is missing, so this file opens but does not parse.
    std::ofstream(folder / "bad.strings") << "\"label.save\" = ;\n";
    // The test's own bundle answers first; the loaded table fills the rest.
    std::ofstream(folder / "App.app" / "en.lproj" / "Localizable.strings") << "\"label.cancel\" = \"Not now\";\n";
    auto text = [](std::string_view key) { return BundleStrings::localizedString(*Bundle::main(), key, ""); };
    {
        test::World world;
        // Set after the world exists, because construction runs the reset hooks; the second world
        // below sets it again.
        Bundle::setMainBundlePath(folder / "App.app");
        EXPECT_EQ(text("label.save"), "label.save");
        world.loadStringsTable(folder / "app.strings");
        EXPECT_EQ(text("label.save"), "Save");
        // Both tables hold this key, and the bundle's own "Not now" wins over the loaded "Cancel".
        EXPECT_EQ(text("label.cancel"), "Not now");
        EXPECT_EQ(text("label.missing"), "label.missing");  // a missing key shows as itself
        // The loaded table stands in only for the default table, so a lookup in "Other" still
        // gives the key.
        EXPECT_EQ(BundleStrings::localizedString(*Bundle::main(), "label.save", "", "Other"), "label.save");
        world.reinstall();
        EXPECT_EQ(text("label.save"), "Save");
        // One file fails in parsing and the other in opening; both end in the throwing fatal
        // handler.
        EXPECT_THROW(world.loadStringsTable(folder / "bad.strings"), FatalError);
        EXPECT_THROW(world.loadStringsTable(folder / "none.strings"), FatalError);
    }
    {
        test::World world;
        Bundle::setMainBundlePath(folder / "App.app");
        // The key shows as itself again, so the first world's table did not outlive it.
        EXPECT_EQ(text("label.save"), "label.save");
    }
    std::filesystem::remove_all(folder);
}
