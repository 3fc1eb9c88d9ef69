/*
 * Checks that a Logger passes messages on with their type and call site, and that fault stops the
 * program as well. A Logger is built from two closures, one for messages and one for level
 * changes; RecordingLogger supplies closures that append to its vectors, which the tests then
 * read. The live and console loggers are watched through a console capture instead, which has to
 * exist before anything is logged.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Brasko/Logger.hpp"
#include "platform/testing/FatalStop.hpp"

namespace brasko {
namespace {

// Owns its strings, because the logger's closure receives string views that need not outlast the
// call.
struct Record {
    std::string message;
    std::optional<std::string> category;
    OSLogType type;
    std::string file;
    std::string function;
    std::int64_t line;
};

struct RecordingLogger {
    std::vector<Record> records;
    std::vector<LogLevel> levels;

    // Both closures capture this, so the recorder must outlive the Logger and stay at the same
    // address.
    Logger make() {
        return Logger(
            [this](std::string_view message, const std::optional<std::string>& category,
                   OSLogType type, std::string_view file, std::string_view function,
                   std::int64_t line) {
                records.push_back({std::string(message), category, type, std::string(file),
                                   std::string(function), line});
            },
            [this](LogLevel level) { levels.push_back(level); });
    }
};

TEST(Logger, ConveniencesPassArgumentsThroughWithTheirType) {
    RecordingLogger recorder;
    const Logger logger = recorder.make();
    logger.info("hello", std::nullopt, "File.cpp", "run()", 7);
    logger.debug("d", std::string("net"), "A.cpp", "f", 1);
    logger.error("e", std::nullopt, "B.cpp", "g", 2);

    // An assertion and not an expectation, since the lines below index into records.
    ASSERT_EQ(recorder.records.size(), 3U);
    const Record& info = recorder.records[0];
    EXPECT_EQ(info.message, "hello");
    EXPECT_EQ(info.category, std::nullopt);
    EXPECT_EQ(info.type, OSLogType::info);
    EXPECT_EQ(info.file, "File.cpp");
    EXPECT_EQ(info.function, "run()");
    EXPECT_EQ(info.line, 7);
    EXPECT_EQ(recorder.records[1].type, OSLogType::debug);
    EXPECT_EQ(recorder.records[1].category, "net");
    EXPECT_EQ(recorder.records[2].type, OSLogType::error);
}

TEST(Logger, CallSiteFormFillsInFileFunctionAndLine) {
    RecordingLogger recorder;
    // Keep this call directly above the expectedLine statement, with nothing between them: the
    // expected number is that statement's own line minus 1.
    recorder.make().error("boom");
    const int expectedLine = __LINE__ - 1;
    ASSERT_EQ(recorder.records.size(), 1U);
    // Searches for the name within the path, since the compiler may report the file with its
    // directories.
    EXPECT_NE(recorder.records[0].file.find("LoggerTests.cpp"), std::string::npos);
    EXPECT_EQ(recorder.records[0].line, expectedLine);
}

TEST(Logger, FaultRecordsOnceThenStopsWithTheMessage) {
    RecordingLogger recorder;
    const Logger logger = recorder.make();
    EXPECT_EQ(platform::test::stopMessage([&] { logger.fault("disk gone", std::string("io"), "C.cpp", "h", 9); }),
              "disk gone");
    // The record is there although the call stopped, so fault writes its message before it stops,
    // and writes it once.
    ASSERT_EQ(recorder.records.size(), 1U);
    EXPECT_EQ(recorder.records[0].type, OSLogType::fault);
    EXPECT_EQ(recorder.records[0].message, "disk gone");
    EXPECT_EQ(recorder.records[0].category, "io");
    EXPECT_EQ(recorder.records[0].file, "C.cpp");
    EXPECT_EQ(recorder.records[0].function, "h");
    EXPECT_EQ(recorder.records[0].line, 9);
}

TEST(Logger, SetLogLevelForwardsTheLevel) {
    RecordingLogger recorder;
    recorder.make().setLogLevel(LogLevel::debug);
    EXPECT_EQ(recorder.levels, std::vector<LogLevel>{LogLevel::debug});
}

TEST(Logger, LiveRecordsNothingAtAnyLevel) {
    platform::console::Capture console;
    const Logger logger = Logger::live("Legal", LogLevel::error);
    // The level is changed through a copy while messages go through the original, so neither
    // object may print after a change.
    const Logger copy = logger;
    // Goes through the levels in turn, so the silence does not depend on the one given at
    // creation.
    for (LogLevel level : {LogLevel::info, LogLevel::debug, LogLevel::error}) {
        copy.setLogLevel(level);
        logger.debug("d");
        logger.info("i");
        logger.error("e");
    }
    EXPECT_TRUE(console.lines().empty());
}

TEST(Logger, LiveFaultStopsWithTheMessage) {
    platform::console::Capture console;
    // A live logger is silent but not inert: fault still stops with its message, and the console
    // stays empty.
    EXPECT_EQ(platform::test::stopMessage([] { Logger::live("SecretMenu", LogLevel::error).fault("bad state"); }),
              "bad state");
    EXPECT_TRUE(console.lines().empty());
}

TEST(Logger, ConsoleLoggerWritesToTheSink) {
    platform::console::Capture console;
    // The name given to console() comes back as the line's subsystem, while the category belongs
    // to the single message.
    Logger::console("Vantor").error("request failed", std::string("http"));
    const auto lines = console.lines();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].level, platform::console::Level::error);
    EXPECT_EQ(lines[0].subsystem, "Vantor");
    EXPECT_EQ(lines[0].category, "http");
    EXPECT_EQ(lines[0].text, "request failed");
}

}  // namespace
}  // namespace brasko
