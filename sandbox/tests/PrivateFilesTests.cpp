// The sandbox's folders and files are the user's alone (0700, 0600)
// whatever the program's umask: its database and journal, its keys and
// certificates, the calls' audio.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "ScratchSandbox.hpp"
#include "routes/AppApi.hpp"
#include "sandbox/PhoneLine.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;

namespace {

TEST(SandboxPrivateFiles, FoldersAre0700AndFiles0600WhateverTheUmask) {
    const auto root = test::freshTestDirectory();
    const auto data = root / "data" / "nested";
    struct Restore {
        mode_t mask;
        std::filesystem::path root;
        ~Restore() {
            ::umask(mask);
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    } restore{::umask(0), root};
    // A folder that was there before the sandbox keeps its mode (a home
    // folder, /tmp): only what the sandbox makes is made private.
    std::filesystem::permissions(root, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
    const auto before = std::filesystem::status(root).permissions();
    {
        Sandbox sandbox(Options{data, 0, true});
        sandbox.start();
        // A call on the line writes its audio; the database its journal.
        auto line = placeCall(sandbox, std::string(appapi::demoPhoneNumber), "+18885550142");
        ASSERT_TRUE(line) << line.error();
        ASSERT_TRUE(endCall(sandbox, *line, 1.0));
        ASSERT_EQ(test::handleInProcess(sandbox, "GET", "/v3/activate/15555550123/sms").status, 200);
    }
    EXPECT_EQ(std::filesystem::status(root).permissions(), before) << "the folder the data folder was made in";
    int files = 0;
    for (const auto& path : {root / "data", data}) {
        EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all)
            << path;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        const auto mode = entry.status().permissions() & std::filesystem::perms::all;
        if (entry.is_directory()) {
            EXPECT_EQ(mode, std::filesystem::perms::owner_all) << entry.path();
        } else {
            ++files;
            EXPECT_EQ(mode, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write) << entry.path();
        }
    }
    EXPECT_GE(files, 6) << "the database, the CA's and the server's keys and certificates, the audio";
}

}  // namespace
