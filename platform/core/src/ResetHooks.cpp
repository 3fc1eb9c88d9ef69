/*
 * Keeps reset functions by name and runs them on request, in the order their names were first
 * registered.
 */
#include "platform/core/ResetHooks.hpp"

#include <mutex>
#include <utility>
#include <vector>

namespace platform {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::function<void()>>> hooks;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void registerResetHook(const std::string& name, std::function<void()> hook) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto& [n, h] : r.hooks) {
        if (n == name) {
            // The new hook takes over the old one's place in the order.
            h = std::move(hook);
            return;
        }
    }
    r.hooks.emplace_back(name, std::move(hook));
}

void runResetHooks() {
    std::vector<std::function<void()>> hooks;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        // Copied so that hooks run unlocked and may register others, which wait for the next run.
        for (auto& [n, h] : r.hooks) hooks.push_back(h);
    }
    for (auto& h : hooks) h();
}

}  // namespace platform
