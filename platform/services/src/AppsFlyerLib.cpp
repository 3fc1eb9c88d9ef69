#include "platform/services/AppsFlyerLib.hpp"

#include "platform/core/ResettableState.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/services/SDKCallLog.hpp"

namespace platform::services {
namespace {

struct AppsFlyerState {
    std::optional<std::string> devKey, appID;
    int launches = 0;
    std::vector<std::string> urls;
};

ResettableState<AppsFlyerState>& state() {
    static ResettableState<AppsFlyerState> s("platform.services.AppsFlyer");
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
    state().with([&](AppsFlyerState& s) { s.devKey = key; });
}

void AppsFlyerLib::setAppleAppID(const std::string& appID) {
    log("setAppleAppID", {SDKCallLog::describe(PropertyList(appID))});
    state().with([&](AppsFlyerState& s) { s.appID = appID; });
}

void AppsFlyerLib::start() {
    log("start");
    state().with([](AppsFlyerState& s) { ++s.launches; });
}

void AppsFlyerLib::handleOpen(const std::string& url) {
    log("handleOpen", {SDKCallLog::describe(PropertyList(url))});
    state().with([&](AppsFlyerState& s) { s.urls.push_back(url); });
}

std::optional<std::string> AppsFlyerLib::appsFlyerDevKey() const {
    return state().read(&AppsFlyerState::devKey);
}

std::optional<std::string> AppsFlyerLib::appleAppID() const {
    return state().read(&AppsFlyerState::appID);
}

int AppsFlyerLib::launches() const {
    return state().read(&AppsFlyerState::launches);
}

std::vector<std::string> AppsFlyerLib::openedURLs() const {
    return state().read(&AppsFlyerState::urls);
}

}  // namespace platform::services
