#include "platform/services/Adjust.hpp"

#include <mutex>

#include "platform/core/ResetHooks.hpp"

namespace platform::services {
namespace {

struct AdjustState {
    std::map<std::string, std::string> sessionCallbackParameters;
    std::vector<Adjust::Call> calls;
};

std::mutex& stateMutex() {
    static std::mutex m;
    return m;
}

AdjustState& state() {
    static AdjustState s = [] {
        registerResetHook("platform.services.adjust", [] {
            std::lock_guard lock(stateMutex());
            state() = AdjustState{};
        });
        return AdjustState{};
    }();
    return s;
}

}  // namespace

void Adjust::addSessionCallbackParameter(const std::string& key, const std::string& value) {
    std::lock_guard lock(stateMutex());
    auto& s = state();
    s.calls.push_back({"addSessionCallbackParameter", {key, value}});
    s.sessionCallbackParameters.insert_or_assign(key, value);
}

std::map<std::string, std::string> Adjust::sessionCallbackParameters() {
    std::lock_guard lock(stateMutex());
    return state().sessionCallbackParameters;
}

std::vector<Adjust::Call> Adjust::calls() {
    std::lock_guard lock(stateMutex());
    return state().calls;
}

}  // namespace platform::services
