#pragma once
// What the developer menu's clean-up removes besides the backend client's
// own state: files, user-defaults suites and custom steps. The live client
// only passes it on to its developer-menu items.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/URL.hpp"

namespace vantor {

struct CleanupParameters {
    std::vector<platform::URL> files;
    std::set<std::string> suiteNames;
    std::vector<std::function<void()>> custom;
};

}  // namespace vantor
