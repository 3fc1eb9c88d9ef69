/*
 * Exercises the file logger against a test world with its own container directory, a captured
 * console and a fixed clock. Messages enter through ARBLog, through _Log and print, or through the
 * object runtime, and the tests compare the resulting file text and console lines. The switch is
 * shared by the whole process and starts off, so a test that expects log() to write turns it on
 * first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "Arbolt_Log/ARBLog.hpp"
#include "Arbolt_Log/ARBLogSettings.hpp"
#include "Arbolt_Log/Log.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/testing/World.hpp"

using namespace arbolt;
namespace fs = std::filesystem;

namespace {

// 2024-01-01 00:00 UTC, in en_US and UTC (the default profile).
constexpr const char* kStamp = "1/1/24, 12:00\u202FAM";

class FileLogger : public ::testing::Test {
protected:
    void SetUp() override {
        platform::FileManager::prepareContainer();
        // With the clock pinned, each stamp equals kStamp and the file can be compared as a whole.
        platform::Date::setNowProvider([] { return platform::Date::withTimeIntervalSince1970(1704067200); });
    }
    std::vector<std::string> consoleTexts() { return world.console().texts(); }

    platform::test::World world;
};

}  // namespace

TEST_F(FileLogger, IsOffByDefaultAndThenLogsNothingAtAll) {
    EXPECT_FALSE(ARBLogSettings::sharedIsEnabled());
    ARBLog::log("hidden");
    _Log("[X]", __FILE__, __LINE__, __func__, "hidden %@", "too");
    print({"hidden"});
    EXPECT_TRUE(consoleTexts().empty());
    // The switch is checked before anything is written, so the file is not even created.
    EXPECT_FALSE(fs::exists(ARBLog::logPath()));
    EXPECT_EQ(ARBLog::fullLog(), "Empty");
}

TEST_F(FileLogger, WriteToLogFileCreatesThenAppendsWhateverTheSwitch) {
    EXPECT_EQ(fs::path(ARBLog::logPath()), world.containerRoot() / "Library" / "Caches" / "ARBLog.txt");
    ARBLog::writeToLogFile("first");
    ARBLog::writeToLogFile("second");
    EXPECT_EQ(ARBLog::fullLog(), "first\nsecond\n");
    // writeToLogFile() goes to the file alone and leaves the console untouched.
    EXPECT_TRUE(consoleTexts().empty());
}

TEST_F(FileLogger, LogWritesTheSystemLogAndAStampedLine) {
    ARBLogSettings::setSharedIsEnabled(true);
    ARBLog::log("Grüße 👋");
    ASSERT_EQ(world.console().lines().size(), 1u);
    EXPECT_EQ(world.console().lines()[0].text, "Grüße 👋");
    EXPECT_EQ(world.console().lines()[0].level, platform::console::Level::info);
    EXPECT_EQ(ARBLog::fullLog(), std::string(kStamp) + ": Grüße 👋\n");
}

TEST_F(FileLogger, LogMacroMessagesAreFollowedByAnEmptyLine) {
    ARBLogSettings::setSharedIsEnabled(true);
    _Log("[RC]", __FILE__, __LINE__, __func__, "Fetched %@ items for %@", 7, std::string("abc"));
    print({"plain", 2}, "-", "ignored");
    // _Log adds a line feed to the format and the file writer adds another, hence two in a row.
    // print adds none, and its terminator does not appear.
    EXPECT_EQ(ARBLog::fullLog(), std::string(kStamp) + ": Fetched 7 items for abc\n\n" + kStamp + ": plain-2\n");
}

TEST_F(FileLogger, PrintRendersValuesLikeTheStandardPrint) {
    ARBLogSettings::setSharedIsEnabled(true);
    // Each element becomes a PrintValue of its own. The text "x" gains quotes because it sits
    // inside an optional, while "a" stays bare.
    print({"a", 1, -3L, 2.0, 0.5, true, std::optional<std::string>("x"), std::optional<int>()}, ", ");
    EXPECT_EQ(consoleTexts().at(0), "a, 1, -3, 2.0, 0.5, true, Optional(\"x\"), nil");
}

TEST_F(FileLogger, WithoutACachesDirectoryLinesAreLostSilently) {
    // Removing Library takes the caches directory with it, so the append has nowhere to go. It
    // must return without throwing, and the read then finds no file.
    fs::remove_all(world.containerRoot() / "Library");
    ARBLog::writeToLogFile("lost");
    EXPECT_EQ(ARBLog::fullLog(), "Empty");
}

TEST_F(FileLogger, ConcurrentWritersKeepLinesWhole) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < 50; ++i) ARBLog::writeToLogFile("writer " + std::to_string(t) + " line " + std::to_string(i));
        });
    }
    for (auto& w : writers) w.join();
    std::istringstream in(ARBLog::fullLog());
    std::set<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.insert(line);
    // Each line names its writer and index, so 4 writers with 50 lines each must read back as 200
    // distinct lines; a lost line would lower the count.
    EXPECT_EQ(lines.size(), 200u);
    EXPECT_TRUE(lines.contains("writer 3 line 49"));
}

TEST_F(FileLogger, TheSwitchIsSharedPublishedAndForgottenWithTheProcess) {
    namespace objc = platform::objc;
    EXPECT_EQ(&ARBLogSettings::sharedInstance(), &ARBLogSettings::sharedInstance());
    objc::Class settings = objc::objc_getClass("ARBLogSettings");
    ASSERT_NE(settings, nullptr);
    // Turns the switch on through the class method and off through the instance method, showing
    // that both reach the same flag.
    objc::msgSend<void(bool)>(*settings, "setIsEnabled:", true);
    EXPECT_TRUE(ARBLogSettings::sharedInstance().isEnabled());
    ARBLogSettings* shared = objc::msgSend<ARBLogSettings*()>(*settings, "sharedInstance");
    objc::msgSend<void(bool)>(*shared, "setIsEnabled:", false);
    EXPECT_FALSE(objc::msgSend<bool()>(*settings, "isEnabled"));
    objc::msgSend<void(std::string_view)>(*objc::objc_getClass("ARBLog"), "writeToLogFile:", std::string_view("via runtime"));
    EXPECT_EQ(objc::msgSend<std::string()>(*objc::objc_getClass("ARBLog"), "fullLog"), "via runtime\n");

    ARBLogSettings::setSharedIsEnabled(true);
    // Runs the hook that sharedInstance() registered, which sets the flag back to false as in a
    // new process.
    platform::runResetHooks();
    EXPECT_FALSE(ARBLogSettings::sharedIsEnabled());
}
