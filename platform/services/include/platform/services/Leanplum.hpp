#pragma once
// The engagement SDK (Leanplum), a recording fake: device and app ids, the
// start with or without a user id, user ids and attributes, named events,
// state changes and content updates. Every call also goes to the SDK call
// log (SDKCallLog, "Leanplum"). Its state belongs to the current world.
//
// A start answers on the pool (as the SDK's network reply does): it counts
// as started and calls the start-response handlers with true, unless a test
// made starts fail or no app id was given, which answers false and leaves
// it not started. A content update completes on the pool, the same way.
//
//   Leanplum::setAppId("app", "prod-key");
//   Leanplum::onStartResponse([](bool ok) { ... });
//   Leanplum::start("+15555550123", {{"email", "a@b.c"}});
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/services/UserNotifications.hpp"

namespace platform::services {

class Leanplum {
public:
    using Attributes = PropertyList::Dictionary;

    struct Event {
        std::string name;
        Attributes parameters;
        friend bool operator==(const Event&, const Event&) = default;
    };

    static void setDeviceId(const std::string& deviceId);
    static void setAppId(const std::string& appId, const std::string& productionKey);
    static void onStartResponse(std::function<void(bool success)> handler);
    /// `start(withUserId:userAttributes:)`, or `start(userAttributes:)` without a user id.
    static void start(const std::optional<std::string>& userId, const Attributes& userAttributes);
    static bool hasStarted();
    static void setUserId(const std::string& userId);
    static void setUserAttributes(const Attributes& attributes);
    /// `track(_:withParameters:)`.
    static void track(const std::string& event, const Attributes& parameters);
    /// `advance(to:withParameters:)`.
    static void advanceTo(const std::string& state, const Attributes& parameters);
    static void forceContentUpdate(std::function<void()> completion);

    // Push notifications the app hands on (recorded in the call log only).
    static void didRegisterForRemoteNotifications(const Data& deviceToken);
    static void didFailToRegisterForRemoteNotifications(const Error& error);
    /// The completion gets "no data" on the main queue.
    static void didReceiveRemoteNotification(const JSONNode& userInfo,
                                             std::function<void(BackgroundFetchResult)> completion);
    /// The completion runs at once.
    static void didReceiveNotificationResponse(const UserNotification& notification,
                                               const std::optional<std::string>& actionIdentifier,
                                               std::function<void()> completion);

    // What the app told it.

    static std::optional<std::string> deviceId();
    static std::optional<std::string> appId();
    static std::optional<std::string> productionKey();
    static std::optional<std::string> userId();
    static Attributes userAttributes();
    /// How many starts were asked for.
    static int startCount();
    static std::vector<Event> trackedEvents();
    static std::vector<Event> advancedStates();
    static int contentUpdateRequests();

    // Steering.

    /// Whether starts succeed (true after a reset).
    static void setStartSucceeds(bool succeeds);

    Leanplum() = delete;
};

}  // namespace platform::services
