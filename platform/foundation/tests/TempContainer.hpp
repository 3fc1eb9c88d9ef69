#pragma once
// A fresh container and keychain root in a temporary folder for the length
// of a test, with every process-wide instance reset before and after.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/core/ResetHooks.hpp"
#include "platform/core/WorldPaths.hpp"

namespace platform::testsupport {

class TempContainer {
public:
    TempContainer() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvo-world-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        setWorldPaths({root_ / "container", root_ / "keychain"});
        runResetHooks();
    }
    ~TempContainer() {
        setWorldPaths({});
        runResetHooks();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempContainer(const TempContainer&) = delete;
    TempContainer& operator=(const TempContainer&) = delete;

    std::filesystem::path root() const { return root_; }
    std::filesystem::path container() const { return root_ / "container"; }
    /// A reinstall: a new, empty container; the keychain stays.
    void reinstall(const std::string& name = "container-reinstalled") {
        setWorldPaths({root_ / name, root_ / "keychain"});
        runResetHooks();
    }
    /// The same device and container after the process ended and started again.
    void relaunch() { runResetHooks(); }

private:
    std::filesystem::path root_;
};

}  // namespace platform::testsupport
