#pragma once
// Keeps the banner configuration the app API serves at "/v3/banner": loads
// the last one from user defaults at creation, fetches a fresh one right
// after creation and whenever the user logs in or out, stores every fresh
// one and announces it with "QuorvoSDK.NotificationConfigUpdated".
#include <expected>
#include <functional>
#include <memory>
#include <string_view>

#include "QuorvoSDK/ConfigObject.hpp"
#include "QuorvoSDK/Request.hpp"
#include "QuorvoSDK/Service.hpp"

namespace quorvo::sdk {

class ConfigService : public Service, public std::enable_shared_from_this<ConfigService> {
public:
    static constexpr std::string_view typeName = "ConfigService";
    static constexpr std::string_view configKey = "QuorvoSDK.ConfigService.config";
    static constexpr std::string_view noStatusMessage = "We did not get a status of pass, or an error message";
    static constexpr std::string_view loadFailedLine = "[QuorvoSDK.ConfigService] Failed to load the config file from disk";
    static constexpr std::string_view refreshFailedPrefix = "[QuorvoSDK.ConfigService] Failed to refresh config: ";

    using SuccessCallback = std::function<void(std::shared_ptr<const ConfigObject>)>;

    /// Loads the stored configuration; `start` schedules the first refresh.
    explicit ConfigService(std::weak_ptr<SDKContext> root);
    /// Schedules one refresh on the main queue (with the logging callbacks).
    void start();

    static platform::Error makeError(long code, std::string message);

    /// The current configuration; empty until one was loaded or fetched.
    std::shared_ptr<const ConfigObject> config;

    void refresh(SuccessCallback onSuccess, Request::CancelledCallback onCancelled,
                 Request::FailureCallback onFailure);
    /// The refresh every caller uses: failures are logged, nothing else.
    void refreshLoggingFailures();
    static std::shared_ptr<const ConfigObject> loadStoredConfig();

    /// The reply handling: the new configuration or the error.
    static std::expected<std::shared_ptr<ConfigObject>, platform::Error> parseReply(const platform::Data& body);
};

}  // namespace quorvo::sdk
