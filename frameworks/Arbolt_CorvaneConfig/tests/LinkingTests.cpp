// The frameworks are shared libraries over the platform's libraries: each
// takes the platform's functions from the one copy the program holds (or
// its shared platform libraries), never from a copy of its own, so that a
// singleton such as the standard defaults stays one object for the app and
// every framework.
#include <dlfcn.h>
#include <link.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Arbolt_AdjustConfig/ARBAdjustConfig.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/testing/World.hpp"

namespace {

std::vector<std::string> loadedFrameworks() {
    std::vector<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            const std::string path = info->dlpi_name ? info->dlpi_name : "";
            if (path.find("/libArbolt_") != std::string::npos) static_cast<std::vector<std::string>*>(data)->push_back(path);
            return 0;
        },
        &paths);
    return paths;
}

// The file that defines the function `symbol` as seen from `framework`'s
// own scope (itself and its dependencies), or "" when none does.
std::string definingFile(const std::string& framework, const char* symbol) {
    void* handle = dlopen(framework.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return "not loaded";
    void* address = dlsym(handle, symbol);
    Dl_info info{};
    std::string file = address && dladdr(address, &info) && info.dli_fname ? info.dli_fname : "";
    dlclose(handle);
    return file;
}

}  // namespace

TEST(FrameworkLinking, NoFrameworkHoldsACopyOfThePlatformsSingletons) {
    const auto frameworks = loadedFrameworks();
    // This program links the remote-configuration framework and, through it,
    // the device, log, attribution, signature, cipher and swizzling ones.
    ASSERT_GE(frameworks.size(), 6u);
    const char* platformFunctions[] = {
        "_ZN8platform12UserDefaults8standardEv",  // platform::UserDefaults::standard()
        "_ZN8platform6Locale7currentEv",          // platform::Locale::current()
        "_ZN8platform7console5printESt17basic_string_viewIcSt11char_traitsIcEE",
    };
    for (const auto& framework : frameworks) {
        for (const char* symbol : platformFunctions) {
            EXPECT_NE(definingFile(framework, symbol), framework) << symbol;
        }
    }
}

TEST(FrameworkLinking, WhatAFrameworkStoresInTheStandardDefaultsTheProgramReads) {
    platform::test::World world;
    arbolt::ARBAdjustConfig::setupAndSave("SHARED1");
    EXPECT_EQ(platform::UserDefaults::standard()->string("ldtrackid_storage"), "SHARED1");
    platform::UserDefaults::standard()->set(platform::PropertyList("SHARED2"), "ldtrackid_storage");
    EXPECT_EQ(arbolt::ARBAdjustConfig::currentTrackId(), "SHARED2");
}
