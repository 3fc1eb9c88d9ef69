#pragma once
// The attribution SDK's shared entry point (a recording fake). Its state
// belongs to the current world: a reset forgets the parameters and calls.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Data.hpp"
#include "platform/services/ADJAttribution.hpp"

namespace platform::services {

/// An event to track: a token issued by the attribution service and the
/// callback parameters sent with it.
class ADJEvent {
public:
    /// `eventWithEventToken:`; the SDK refuses an empty token (nothing).
    static std::shared_ptr<ADJEvent> eventWithEventToken(const std::string& eventToken);
    explicit ADJEvent(std::string eventToken) : eventToken_(std::move(eventToken)) {}

    void addCallbackParameter(const std::string& key, const std::string& value) {
        callbackParameters_.insert_or_assign(key, value);
    }
    const std::string& eventToken() const noexcept { return eventToken_; }
    const std::map<std::string, std::string>& callbackParameters() const noexcept { return callbackParameters_; }

private:
    std::string eventToken_;
    std::map<std::string, std::string> callbackParameters_;
};

/// The SDK's environments.
inline constexpr std::string_view ADJEnvironmentSandbox = "sandbox";
inline constexpr std::string_view ADJEnvironmentProduction = "production";

/// The SDK's log levels (ADJLogLevel): verbose 1 ... assert 6, suppress 7.
enum class ADJLogLevel { verbose = 1, debug = 2, info = 3, warn = 4, error = 5, assert_ = 6, suppress = 7 };

/// Told by the SDK when the attribution of the install changes.
class AdjustDelegate {
public:
    virtual ~AdjustDelegate() = default;
    virtual void adjustAttributionChanged(std::shared_ptr<const ADJAttribution> attribution) = 0;
};

/// What the SDK is started with.
class ADJConfig {
public:
    /// `configWithAppToken:environment:`: nothing for an empty token or an
    /// environment other than sandbox or production (the SDK logs and
    /// refuses it).
    static std::shared_ptr<ADJConfig> configWithAppToken(const std::string& appToken, std::string_view environment);
    ADJConfig(std::string appToken, std::string environment)
        : appToken(std::move(appToken)), environment(std::move(environment)) {}

    std::string appToken;
    std::string environment;
    ADJLogLevel logLevel = ADJLogLevel::info;
    std::weak_ptr<AdjustDelegate> delegate;
};

/// The running SDK's persisted activity: the install's identifier and the
/// sessions counted so far.
struct ADJActivityState {
    std::string uuid;
    int sessionCount = 0;
    bool enabled = true;
};

class Adjust {
public:
    /// The SDK's client version text, sent along with reports that name it.
    static constexpr std::string_view sdkVersionText = "ios4.38.2";

    /// The started SDK: its configuration and its activity state.
    struct Instance {
        std::shared_ptr<const ADJConfig> config;
        std::shared_ptr<const ADJActivityState> activityState;
    };

    /// `appDidLaunch:`: starts the SDK with the configuration (a fresh
    /// activity state with one session); a second start, or no
    /// configuration, is ignored as the SDK does.
    static void appDidLaunch(std::shared_ptr<ADJConfig> config);
    /// The running instance; nothing before `appDidLaunch`.
    static std::optional<Instance> runningInstance();
    /// `sdkVersion`.
    static std::string sdkVersion() { return std::string(sdkVersionText); }

    struct Call {
        std::string method;
        std::vector<std::string> arguments;
        friend bool operator==(const Call&, const Call&) = default;
    };

    /// Attaches a key and value to every session the SDK reports, replacing
    /// an earlier value of the key.
    static void addSessionCallbackParameter(const std::string& key, const std::string& value);

    /// The session callback parameters in effect.
    static std::map<std::string, std::string> sessionCallbackParameters();
    /// Every call made to the SDK, in order.
    static std::vector<Call> calls();

    /// The attribution the SDK has received from its backend; nothing until
    /// then.
    static std::shared_ptr<const ADJAttribution> attribution();
    /// `setDeviceToken:`: the push token the app registered with.
    static void setDeviceToken(const Data& deviceToken);
    /// The last push token given; nothing before.
    static std::optional<Data> deviceToken();
    /// Records an event (token and callback parameters).
    static void trackEvent(const ADJEvent& event);
    /// Every event tracked, in order.
    static std::vector<ADJEvent> trackedEvents();

    // Steering for tests and the host.

    /// The attribution arriving from the SDK's backend (nothing: none yet);
    /// a started SDK tells its configuration's delegate on the main queue.
    static void setAttribution(std::shared_ptr<const ADJAttribution> attribution);
    /// Replaces the running instance's activity state (nothing: the SDK has
    /// none, as before its first session is stored). Ignored before start.
    static void setActivityState(std::shared_ptr<const ADJActivityState> state);
};

}  // namespace platform::services
