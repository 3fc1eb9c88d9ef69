// The rolling file logger: one open file between lines, and what happens when
// the file at its path is deleted, moved away or replaced; and the log file
// under it, which the frameworks' file logger writes through too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/services/Logging.hpp"
#include "platform/testing/World.hpp"

using namespace platform;
using namespace platform::services;
namespace fs = std::filesystem;

namespace {

// Tests the logger from outside: log lines are read back from disk, and the links under
// /proc/self/fd show which files the process still holds open. The fixture gives each test its own
// World, with the log directory under that World's container root. Its tests send messages through
// FileLogger and ask it for the current path, while the LogFile test works one layer lower, with
// two objects on the same path that differ in whether they may create the file.
std::vector<std::string> fileLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

/// How many of this process's descriptors are open on `path`.
int descriptorsOn(const fs::path& path) {
    int count = 0;
    std::error_code error;
    // With an error_code, a directory that cannot be opened yields an empty range, so the count is
    // 0 and nothing is thrown.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code ignored;
        // Link targets are compared as whole paths, so `path` must be absolute. Linux adds "
        // (deleted)" to the link of an unlinked file, so a descriptor left on a removed or
        // replaced file is not counted for the path.
        if (fs::read_symlink(entry.path(), ignored) == path) ++count;
    }
    return count;
}

class FileLoggerTest : public ::testing::Test {
protected:
    void log(const std::string& text) {
        LogMessage message;
        message.message = text;
        logger->logMessage(message);
    }
    fs::path current() const { return *logger->currentLogFilePath(); }

    test::World world;
    // The order of these members matters: the directory needs the world's container root, the
    // logger needs the directory, and destruction in reverse lets the logger go before the world.
    std::string directory = (world.containerRoot() / "logs").string();
    std::shared_ptr<FileLogger> logger =
        std::make_shared<FileLogger>(std::make_shared<LogFileManagerDefault>(directory, std::nullopt));
};

TEST_F(FileLoggerTest, KeepsOneFileOpenAcrossLines) {
    log("first");
    const auto path = current();
    for (int i = 0; i < 50; ++i) log("line " + std::to_string(i));
    EXPECT_EQ(current(), path);
    const auto lines = fileLines(path);
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines.front(), "first");
    EXPECT_EQ(lines.back(), "line 49");
    EXPECT_EQ(descriptorsOn(path), 1);

    logger.reset();
    EXPECT_EQ(descriptorsOn(path), 0) << "the file is closed with its logger";
}

TEST_F(FileLoggerTest, ADeletedOrMovedFileStartsANewOneAndAReplacedOneIsWrittenAtItsPath) {
    log("one");
    const auto first = current();

    fs::remove(first);
    // The clock moves on before a new file is expected, so that the two files are not made at the
    // same instant. The replacement case below keeps its path and needs no step.
    world.advance(std::chrono::seconds(1));
    log("after delete");
    const auto second = current();
    EXPECT_NE(second, first);
    EXPECT_EQ(fileLines(second), std::vector<std::string>{"after delete"});

    const auto moved = fs::path(directory) / "moved.txt";
    // A rename keeps the same file behind an open descriptor, so a logger that trusted its
    // descriptor would go on writing into moved.txt.
    fs::rename(second, moved);
    world.advance(std::chrono::seconds(1));
    log("after move");
    const auto third = current();
    EXPECT_NE(third, second);
    EXPECT_EQ(fileLines(moved), std::vector<std::string>{"after delete"}) << "a moved file gets no more lines";
    EXPECT_EQ(fileLines(third), std::vector<std::string>{"after move"});

    const auto replacement = fs::path(directory) / "replacement.txt";
    std::ofstream(replacement) << "kept\n";
    // The path exists before and after this rename but names another file, so checking for
    // existence alone would not notice the change.
    fs::rename(replacement, third);
    log("after replace");
    EXPECT_EQ(current(), third);
    EXPECT_EQ(fileLines(third), (std::vector<std::string>{"kept", "after replace"}));
    EXPECT_EQ(descriptorsOn(third), 1);
    EXPECT_EQ(descriptorsOn(moved), 0);
}

TEST(LogFile, CreatesOnlyWhenAskedKeepsOneDescriptorAndFollowsItsPath) {
    test::World world;
    const auto path = world.containerRoot() / "plain.log";
    LogFile existingOnly(path.string(), false);
    EXPECT_FALSE(existingOnly.append("lost\n"));
    EXPECT_FALSE(fs::exists(path)) << "a file that does not create itself stays missing";

    LogFile file(path.string(), true);
    EXPECT_TRUE(file.append("one\n"));
    EXPECT_TRUE(file.append("two\n"));
    EXPECT_EQ(fileLines(path), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(descriptorsOn(path), 1);
    EXPECT_TRUE(existingOnly.append("three\n")) << "the other one writes once the file exists";

    fs::remove(path);
    // The creating object has to append first: with the file removed, existingOnly would fail here
    // as it did at the start.
    EXPECT_TRUE(file.append("again\n"));
    EXPECT_TRUE(existingOnly.append("also\n")) << "each follows the file now at the path";
    EXPECT_EQ(fileLines(path), (std::vector<std::string>{"again", "also"}));
    const auto replacement = world.containerRoot() / "replacement.log";
    std::ofstream(replacement) << "kept\n";
    fs::rename(replacement, path);
    EXPECT_TRUE(file.append("after\n"));
    EXPECT_EQ(fileLines(path), (std::vector<std::string>{"kept", "after"}));
}

}  // namespace
