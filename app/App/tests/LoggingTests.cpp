// Application logging: the line format and its flag letters, the loggers
// and levels of the set-up, the version line, the log directories, the
// 48-hour rolling with at most five files on the virtual clock, and the
// reporting of handled errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "QuorvoApp/Logging.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/services/Crashlytics.hpp"
#include "platform/testing/World.hpp"

using namespace quorvo::app;
namespace svc = platform::services;
using namespace std::chrono_literals;

namespace {

// Reads a log file as lines without their newlines. The newline at the end of the file adds no
// empty entry, so the size equals the number of logged lines. A file that cannot be opened gives
// an empty list.
std::vector<std::string> logLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Works on the process-wide log, to which setupLogging adds its loggers. A test writes the bundle
// first, then sets up, logs, flushes and reads the files back.
class LoggingTest : public ::testing::Test {
protected:
    // The loggers belong to the static log and would otherwise stay for the next test. The
    // destructor body runs before the members go, so they are removed while world still exists.
    ~LoggingTest() override { svc::Log::removeAllLoggers(); }
    // Takes the JSON as it stands, so a test can leave out a version or give it the wrong type.
    // The temporary stream closes at the end of its statement, before the bundle path is set.
    void writeBundle(const std::string& json) {
        const auto dir = world.containerRoot().parent_path() / "bundle";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "Info.json") << json;
        platform::Bundle::setMainBundlePath(dir);
    }
    // Gives a fixed source position, which the log lines show as [RecordingsManager:120] without
    // the directory and extension. Callers flush before they look at the files or the crash log.
    static void logAt(unsigned flag, const std::string& text) {
        svc::Log::log(false, svc::LogLevel::all, flag, "/src/Recordings/RecordingsManager.swift", "refresh()", 120, text);
    }
    // Makes a new file manager over the same directory, so the result reflects what is on disk and
    // not the state of the logger. The newest file comes first.
    static std::vector<std::string> logFiles() {
        return std::make_shared<svc::LogFileManagerDefault>(AppDirectories::logsDirectoryPath(), std::nullopt)
            ->sortedLogFilePaths();
    }

    platform::test::World world;
};

// The date is dropped and the milliseconds follow a colon: 2026-03-04 13:07:02.500 becomes
// 13:07:02:500. The letter is chosen by an exact match on the flag, so the values 3, 32 and 0,
// which equal no single flag, give a question mark.
TEST_F(LoggingTest, LinesCarryTimeFlagLetterFileAndLine) {
    LogFormatter formatter;
    platform::DateFormatter parser;
    parser.setDateFormat("yyyy-MM-dd HH:mm:ss.SSS");
    svc::LogMessage message;
    message.timestamp = parser.date("2026-03-04 13:07:02.500").value();
    message.fileName = "RecordingsManager";
    message.line = 120;
    message.message = "done";
    const std::vector<std::pair<unsigned, std::string_view>> letters{
        {svc::LogFlag::error, "E"}, {svc::LogFlag::warning, "W"}, {svc::LogFlag::info, "I"},
        {svc::LogFlag::debug, "D"}, {svc::LogFlag::verbose, "V"}, {3, "?"}, {32, "?"}, {0, "?"}};
    for (const auto& [flag, letter] : letters) {
        message.flag = flag;
        EXPECT_EQ(formatter.formatLogMessage(message),
                  "13:07:02:500 " + std::string(letter) + " [RecordingsManager:120] done") << flag;
    }
}

// Three lines are logged: the version line by the set-up, then a debug and a verbose one. The file
// keeps two of them and the crash log all three, which shows that the level is set per logger and
// not for the log as a whole.
TEST_F(LoggingTest, SetupWritesTheVersionLineFirstAndDropsVerboseOnlyFromOSLogAndFiles) {
    writeBundle(R"({"CFBundleShortVersionString":"3.1.0","CFBundleVersion":"812"})");
    platform::console::Capture console;
    setupLogging();
    logAt(svc::LogFlag::debug, "debug line");
    logAt(svc::LogFlag::verbose, "verbose line");
    svc::Log::flush();

    const auto files = logFiles();
    ASSERT_EQ(files.size(), 1u);
    const auto lines = logLines(files[0]);
    ASSERT_EQ(lines.size(), 2u);
    // The version and build are joined with a dot and the build goes in parentheses, so 3.1.0 and
    // 812 give v3.1.0.(812).
    EXPECT_TRUE(lines[0].ends_with(" I [AppDelegate:262] Quorvo v3.1.0.(812)")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" D [RecordingsManager:120] debug line")) << lines[1];
    EXPECT_EQ(platform::FileManager::defaultManager()->attributesOfItem(files[0]).protectionKey,
              std::string(AppDirectories::fileProtection));

    const auto crashLog = svc::Crashlytics::crashlytics().logs();
    // Index 2 is the verbose line, after the version line and the debug line.
    ASSERT_EQ(crashLog.size(), 3u);
    EXPECT_TRUE(crashLog[2].ends_with(" V [RecordingsManager:120] verbose line")) << crashLog[2];

    std::string osLog;
    for (const auto& text : console.texts()) osLog += text + "\n";
    EXPECT_NE(osLog.find("debug line"), std::string::npos);
    EXPECT_EQ(osLog.find("verbose line"), std::string::npos);
}

// The first bundle lacks the build, the second has it as the number 812 instead of text. In both
// cases the whole line is left out rather than written with a gap.
TEST_F(LoggingTest, VersionLineNeedsBothVersionTexts) {
    for (const auto* json : {R"({"CFBundleShortVersionString":"3.1.0"})",
                             R"({"CFBundleShortVersionString":"3.1.0","CFBundleVersion":812})"}) {
        // Loggers and crash log are static and outlast a round of the loop. Without this reset the
        // second set-up would add its loggers to those of the first.
        svc::Log::removeAllLoggers();
        svc::Crashlytics::crashlytics().clear();
        writeBundle(json);
        setupLogging();
        svc::Log::flush();
        // The crash log is the one to check because it takes lines of all levels, so an empty one
        // means that the set-up wrote nothing.
        EXPECT_TRUE(svc::Crashlytics::crashlytics().logs().empty()) << json;
    }
}

// The first call creates the directory and the second must find it and leave it alone. Its
// contents and its creation date both have to survive.
TEST_F(LoggingTest, DirectoriesAreMadeOnceWithTheirProtection) {
    auto files = platform::FileManager::defaultManager();
    const auto background = AppDirectories::backgroundDirectoryURL().path();
    bool isDirectory = false;
    ASSERT_TRUE(files->fileExists(background, isDirectory));
    EXPECT_TRUE(isDirectory);
    EXPECT_EQ(files->attributesOfItem(background).protectionKey, std::string(AppDirectories::fileProtection));
    EXPECT_TRUE(background.ends_with("/Application Support/background")) << background;
    EXPECT_TRUE(AppDirectories::logsDirectoryPath().ends_with("/background/logs"));

    std::ofstream(background + "/kept.txt") << "x";
    const auto created = files->attributesOfItem(background).creationDate;
    // Moves the clock so that a directory made anew would carry a later creation date than the one
    // noted above.
    world.advance(10s);
    EXPECT_EQ(AppDirectories::backgroundDirectoryURL().path(), background);
    EXPECT_TRUE(files->fileExists(background + "/kept.txt"));
    EXPECT_EQ(files->attributesOfItem(background).creationDate, created);
}

TEST_F(LoggingTest, FilesRollEveryFortyEightHoursAndAtMostFiveAreKept) {
    // A bundle without versions gives no version line, so the line counts below include just what
    // the test logs.
    writeBundle("{}");
    setupLogging();
    logAt(svc::LogFlag::info, "first");
    svc::Log::flush();
    ASSERT_EQ(logFiles().size(), 1u);

    // 48 hours are 172800 seconds, so this is one second short and the line still goes to the
    // first file. The single second added afterwards reaches the limit exactly, and that is enough
    // to roll.
    world.advance(std::chrono::seconds(172799));
    logAt(svc::LogFlag::info, "same file");
    svc::Log::flush();
    ASSERT_EQ(logFiles().size(), 1u);
    EXPECT_EQ(logLines(logFiles()[0]).size(), 2u);

    world.advance(1s);
    logAt(svc::LogFlag::info, "second file");
    svc::Log::flush();
    auto paths = logFiles();
    ASSERT_EQ(paths.size(), 2u);
    ASSERT_EQ(logLines(paths[0]).size(), 1u);
    EXPECT_TRUE(logLines(paths[0])[0].ends_with("second file"));

    // The list runs from newest to oldest, so with two files index 1 is the very first one.
    const auto oldest = paths[1];
    // Five more rolls make seven files in all. The limit of five removes the first file and the
    // one that holds "second file", which leaves roll 4 at the front and roll 0 at the end.
    for (int roll = 0; roll < 5; ++roll) {
        world.advance(48h);
        logAt(svc::LogFlag::info, "roll " + std::to_string(roll));
        svc::Log::flush();
    }
    paths = logFiles();
    ASSERT_EQ(paths.size(), 5u);
    EXPECT_FALSE(std::filesystem::exists(oldest));
    EXPECT_TRUE(logLines(paths[0])[0].ends_with("roll 4"));
    EXPECT_TRUE(logLines(paths[4])[0].ends_with("roll 0"));
}

// The location text keeps the last part of the path. It is used twice: as the message of the log
// line, and as the domain of the recorded error, where it takes the place of the original domain.
TEST_F(LoggingTest, HandledErrorsAreLoggedAtOnceAndRecordedWithTheirLocation) {
    writeBundle("{}");
    setupLogging();
    // With an empty path the text starts at the comma, so the rest keeps its form.
    EXPECT_EQ(ReportError::locationText("/a/b/LoginView", "send()", 7), "LoginView, - line: 7, Function: send()");
    EXPECT_EQ(ReportError::locationText("", "f()", 1), ", - line: 1, Function: f()");

    const platform::Error error("QuorvoSDK.SessionService", 401, {{"reason", platform::JSONNode("expired")}});
    ReportError::log(error, "/a/b/LoginView", "send()", 7, 3);
    // Logged synchronously: in the file before the call returned.
    const auto lines = logLines(logFiles().at(0));
    ASSERT_EQ(lines.size(), 1u);
    // The bracketed position is that of the reporting code; the place where the error was handled
    // appears in the message after the arrow.
    EXPECT_TRUE(lines[0].ends_with(" E [ReportError:26]  ❌ Error ----> LoginView, - line: 7, Function: send()"))
        << lines[0];

    const auto recorded = svc::Crashlytics::crashlytics().recordedErrors();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].domain(), "LoginView, - line: 7, Function: send()");
    // Code and user info are carried over from the original error, and its localized description
    // is added under the standard key, so replacing the domain does not lose what went wrong.
    EXPECT_EQ(recorded[0].code(), 401);
    EXPECT_EQ(recorded[0].userInfo().at("reason"), platform::JSONNode("expired"));
    EXPECT_EQ(recorded[0].userInfo().at(std::string(platform::NSLocalizedDescriptionKey)),
              platform::JSONNode(error.localizedDescription()));

    // Without a location, the caller's own is taken.
    const auto line = __LINE__ + 1;
    ReportError::log(error);
    // The expected line number is taken as __LINE__ + 1, so the call without a location must stay
    // directly below that declaration. Even a comment between the two would make the check fail.
    const auto here = svc::Crashlytics::crashlytics().recordedErrors().back().domain();
    EXPECT_TRUE(here.starts_with("LoggingTests.cpp, - line: " + std::to_string(line) + ", Function: ")) << here;
    EXPECT_NE(here.find("TestBody"), std::string::npos) << here;

    // With error logging off globally, the error is still recorded.
    svc::Log::setGlobalLogLevel(svc::LogLevel::off);
    ReportError::log(error, "X", "y()", 1, 0);
    // The level is global and would silence later tests if it stayed off. Three errors have been
    // recorded by now, but the file has two lines, since the last one was logged while the level
    // was off.
    svc::Log::setGlobalLogLevel(svc::LogLevel::all);
    EXPECT_EQ(svc::Crashlytics::crashlytics().recordedErrors().size(), 3u);
    EXPECT_EQ(logLines(logFiles().at(0)).size(), 2u);
}

// setupLogging is not called, so this logger is the sole one and has no formatter. The flush makes
// sure that the empty crash log is the result of handling the line and not of reading too early.
TEST_F(LoggingTest, CrashReportingLoggerWithoutFormatterForwardsNothing) {
    auto logger = std::make_shared<CrashlyticsLogger>();
    svc::Log::add(logger);
    logAt(svc::LogFlag::error, "lost");
    svc::Log::flush();
    EXPECT_TRUE(svc::Crashlytics::crashlytics().logs().empty());
}

}  // namespace
