#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/core/PrivateFiles.hpp"

namespace {

namespace fs = std::filesystem;

unsigned modeOf(const fs::path& path) {
    return static_cast<unsigned>(fs::symlink_status(path).permissions()) & 0777u;
}

class PrivateFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("quorvo-private-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        ::umask(savedUmask);
        fs::remove_all(root);
        fs::remove_all(outside);
    }
    fs::path root, outside = fs::temp_directory_path() / ("quorvo-outside-" + std::to_string(::getpid()));
    mode_t savedUmask = [] {
        const auto current = ::umask(0);
        ::umask(current);
        return current;
    }();
};

// What an earlier run under a wide umask left (folders 0755 and 0777, files
// 0644, 0666 and an executable 0755) loses the group's and others' bits and
// keeps the owner's; a link is not followed, so what it points to outside
// stays as it was.
TEST_F(PrivateFiles, EverythingBelowTheRootLosesTheGroupsAndOthersBitsButLinksAreNotFollowed) {
    struct Entry {
        fs::path relative;
        unsigned before, after;
        bool folder;
    };
    const std::vector<Entry> entries{
        {"container", 0755, 0700, true},         {"container/Library", 0777, 0700, true},
        {"container/Library/db.sqlite", 0644, 0600, false}, {"container/Library/db.sqlite-wal", 0666, 0600, false},
        {"app.log", 0644, 0600, false},          {"tool", 0755, 0700, false},
        {"keychain/keychain.key", 0600, 0600, false},
    };
    fs::create_directories(outside);
    std::ofstream(outside / "shared.txt") << "not ours to change";
    fs::permissions(outside / "shared.txt", fs::perms(0644));
    fs::create_directories(root / "keychain");
    for (const auto& e : entries) {
        if (e.folder) fs::create_directories(root / e.relative);
        else std::ofstream(root / e.relative) << "x";
    }
    for (const auto& e : entries) fs::permissions(root / e.relative, fs::perms(e.before));
    fs::permissions(root, fs::perms(0755));
    fs::create_symlink(outside / "shared.txt", root / "link");

    EXPECT_TRUE(platform::makePrivate(root).empty());
    EXPECT_EQ(modeOf(root), 0700u);
    for (const auto& e : entries) EXPECT_EQ(modeOf(root / e.relative), e.after) << e.relative;
    EXPECT_EQ(modeOf(outside / "shared.txt"), 0644u);
    EXPECT_TRUE(platform::makePrivate(root / "missing").empty());

    // Once the root is private, nothing below it is reachable by others: a
    // later start does not walk it again.
    std::ofstream(root / "later.txt") << "x";
    fs::permissions(root / "later.txt", fs::perms(0644));
    EXPECT_TRUE(platform::makePrivate(root).empty());
    EXPECT_EQ(modeOf(root / "later.txt"), 0644u);
}

// Under a umask that lets everyone read and write, what is made after the
// call is the user's alone.
TEST_F(PrivateFiles, WhatIsMadeAfterwardsIsTheUsersAloneWhateverTheUmask) {
    ::umask(022);
    EXPECT_EQ(platform::keepNewFilesPrivate(), 022u);
    fs::create_directories(root / "new" / "folder");
    std::ofstream(root / "new" / "file") << "x";
    EXPECT_EQ(modeOf(root / "new"), 0700u);
    EXPECT_EQ(modeOf(root / "new" / "folder"), 0700u);
    EXPECT_EQ(modeOf(root / "new" / "file"), 0600u);
}

}  // namespace
