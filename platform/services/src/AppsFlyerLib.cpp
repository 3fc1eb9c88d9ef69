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

std::mutex& appsFlyerMutex() {
    static std::mutex m;
    return m;
}

AppsFlyerState& appsFlyerState() {
    static AppsFlyerState s = [] {
        registerResetHook("platform.services.AppsFlyer", [] {
            std::lock_guard lock(appsFlyerMutex());
            appsFlyerState() = AppsFlyerState{};
        });
        return AppsFlyerState{};
    }();
    return s;
}

void appsFlyerLog(std::string method, std::vector<std::string> arguments = {}) {
    SDKCallLog::record("AppsFlyer", std::move(method), std::move(arguments));
}

}  // namespace

AppsFlyerLib& AppsFlyerLib::shared() {
    static AppsFlyerLib instance;
    return instance;
}

void AppsFlyerLib::setAppsFlyerDevKey(const std::string& key) {
    appsFlyerLog("setAppsFlyerDevKey", {SDKCallLog::secret(key)});
    std::lock_guard lock(appsFlyerMutex());
    appsFlyerState().devKey = key;
}

void AppsFlyerLib::setAppleAppID(const std::string& appID) {
    appsFlyerLog("setAppleAppID", {SDKCallLog::describe(PropertyList(appID))});
    std::lock_guard lock(appsFlyerMutex());
    appsFlyerState().appID = appID;
}

void AppsFlyerLib::start() {
    appsFlyerLog("start");
    std::lock_guard lock(appsFlyerMutex());
    ++appsFlyerState().launches;
}

void AppsFlyerLib::handleOpen(const std::string& url) {
    appsFlyerLog("handleOpen", {SDKCallLog::describe(PropertyList(url))});
    std::lock_guard lock(appsFlyerMutex());
    appsFlyerState().urls.push_back(url);
}

std::optional<std::string> AppsFlyerLib::appsFlyerDevKey() const {
    std::lock_guard lock(appsFlyerMutex());
    return appsFlyerState().devKey;
}

std::optional<std::string> AppsFlyerLib::appleAppID() const {
    std::lock_guard lock(appsFlyerMutex());
    return appsFlyerState().appID;
}

int AppsFlyerLib::launches() const {
    std::lock_guard lock(appsFlyerMutex());
    return appsFlyerState().launches;
}

std::vector<std::string> AppsFlyerLib::openedURLs() const {
    std::lock_guard lock(appsFlyerMutex());
    return appsFlyerState().urls;
}

}  // namespace platform::services
