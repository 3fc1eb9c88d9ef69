#pragma once
// The AppsFlyer SDK's shared tracker, a recording fake: the developer key
// and the store's application id it was given, launches it tracked and URLs
// it was handed. Calls also go to the SDK call log ("AppsFlyer"). Its state
// belongs to the current world.
#include <optional>
#include <string>
#include <vector>

namespace platform::services {

class AppsFlyerLib {
public:
    static AppsFlyerLib& shared();

    void setAppsFlyerDevKey(const std::string& key);
    void setAppleAppID(const std::string& appID);
    /// Tracks the launch (`start()`).
    void start();
    void handleOpen(const std::string& url);

    std::optional<std::string> appsFlyerDevKey() const;
    std::optional<std::string> appleAppID() const;
    int launches() const;
    std::vector<std::string> openedURLs() const;

private:
    AppsFlyerLib() = default;
};

}  // namespace platform::services
