#include "platform/services/AppsFlyerLib.hpp"

#include <mutex>

#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/services/SDKCallLog.hpp"

namespace platform::services {
namespace {

struct AppsFlyerState {
    std::optional<std::string> devKey, appID;
    int launches = 0;
    std::vector<std::string> urls;
};

std::mutex& stateMutex() {
    static std::mutex m;
    return m;
}

AppsFlyerState& state() {
    static AppsFlyerState s = [] {
        registerResetHook("platform.services.AppsFlyer", [] {
            std::lock_guard lock(stateMutex());
            state() = AppsFlyerState{};
        });
        return AppsFlyerState{};
    }();
    return s;
}

void log(std::string method, std::vector<std::string> arguments = {}) {
    SDKCallLog::record("AppsFlyer", std::move(method), std::move(arguments));
}

}  // namespace

AppsFlyerLib& AppsFlyerLib::shared() {
    static AppsFlyerLib instance;
    return instance;
}

void AppsFlyerLib::setAppsFlyerDevKey(const std::string& key) {
    log("setAppsFlyerDevKey", {SDKCallLog::secret(key)});
    std::lock_guard lock(stateMutex());
    state().devKey = key;
}

void AppsFlyerLib::setAppleAppID(const std::string& appID) {
    log("setAppleAppID", {SDKCallLog::describe(PropertyList(appID))});
    std::lock_guard lock(stateMutex());
    state().appID = appID;
}

void AppsFlyerLib::start() {
    log("start");
    std::lock_guard lock(stateMutex());
    ++state().launches;
}

void AppsFlyerLib::handleOpen(const std::string& url) {
    log("handleOpen", {SDKCallLog::describe(PropertyList(url))});
    std::lock_guard lock(stateMutex());
    state().urls.push_back(url);
}

std::optional<std::string> AppsFlyerLib::appsFlyerDevKey() const {
    std::lock_guard lock(stateMutex());
    return state().devKey;
}

std::optional<std::string> AppsFlyerLib::appleAppID() const {
    std::lock_guard lock(stateMutex());
    return state().appID;
}

int AppsFlyerLib::launches() const {
    std::lock_guard lock(stateMutex());
    return state().launches;
}

std::vector<std::string> AppsFlyerLib::openedURLs() const {
    std::lock_guard lock(stateMutex());
    return state().urls;
}

}  // namespace platform::services
