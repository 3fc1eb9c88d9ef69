#pragma once
// What the developer menu's clean-up removes besides the standard user
// defaults, the keychain and the top-level items of Documents and Library:
// further files, user-defaults suites, and custom steps run one after the
// other at the end (a step that throws stops the clean-up). The live client
// only passes it on to its developer-menu items.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/concurrency/Task.hpp"
#include "platform/foundation/URL.hpp"

namespace vantor {

struct CleanupParameters {
    std::vector<platform::URL> files;
    std::set<std::string> suiteNames;
    std::vector<std::function<platform::Task<void>()>> custom;
};

}  // namespace vantor
