/*
 * Records what an app tells the AppsFlyer SDK and lets it be read back. The setters, start and
 * handleOpen first write to SDKCallLog and then change one shared ResettableState. The getters
 * read that state, not fields of the AppsFlyerLib object, so a reset of the state is enough to
 * clear everything they report.
 */
#include "platform/services/AppsFlyerLib.hpp"

#include "platform/core/ResettableState.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/services/SDKCallLog.hpp"

namespace platform::services {
namespace {

struct AppsFlyerState {
    // Both stay nullopt until set, which keeps "not set" apart from an empty text.
    std::optional<std::string> devKey, appID;
    int launches = 0;
    std::vector<std::string> urls;
};

ResettableState<AppsFlyerState>& appsFlyerState() {
    static ResettableState<AppsFlyerState> s("platform.services.AppsFlyer");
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
    // The key goes through SDKCallLog::secret, where the app ID and URLs use describe; keep that
    // difference when adding calls.
    appsFlyerLog("setAppsFlyerDevKey", {SDKCallLog::secret(key)});
    appsFlyerState().with([&](AppsFlyerState& s) { s.devKey = key; });
}

void AppsFlyerLib::setAppleAppID(const std::string& appID) {
    appsFlyerLog("setAppleAppID", {SDKCallLog::describe(PropertyList(appID))});
    appsFlyerState().with([&](AppsFlyerState& s) { s.appID = appID; });
}

void AppsFlyerLib::start() {
    appsFlyerLog("start");
    // Repeated starts add up; they are not merged into one launch.
    appsFlyerState().with([](AppsFlyerState& s) { ++s.launches; });
}

void AppsFlyerLib::handleOpen(const std::string& url) {
    appsFlyerLog("handleOpen", {SDKCallLog::describe(PropertyList(url))});
    appsFlyerState().with([&](AppsFlyerState& s) { s.urls.push_back(url); });
}

std::optional<std::string> AppsFlyerLib::appsFlyerDevKey() const {
    return appsFlyerState().read(&AppsFlyerState::devKey);
}

std::optional<std::string> AppsFlyerLib::appleAppID() const {
    return appsFlyerState().read(&AppsFlyerState::appID);
}

int AppsFlyerLib::launches() const {
    return appsFlyerState().read(&AppsFlyerState::launches);
}

std::vector<std::string> AppsFlyerLib::openedURLs() const {
    return appsFlyerState().read(&AppsFlyerState::urls);
}

}  // namespace platform::services
