#pragma once
// The attribution SDK's shared entry point (a recording fake). Its state
// belongs to the current world: a reset forgets the parameters and calls.
#include <map>
#include <memory>
#include <string>
#include <vector>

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

class Adjust {
public:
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
    /// Records an event (token and callback parameters).
    static void trackEvent(const ADJEvent& event);
    /// Every event tracked, in order.
    static std::vector<ADJEvent> trackedEvents();

    // Steering for tests and the host.

    /// The attribution arriving from the SDK's backend (nothing: none yet).
    static void setAttribution(std::shared_ptr<const ADJAttribution> attribution);
};

}  // namespace platform::services
