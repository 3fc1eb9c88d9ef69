#pragma once
// The analytics part of the Firebase SDK, a recording fake: logged events
// with their optional parameters, and the app instance id (settable). Every
// event also goes to the SDK call log ("FirebaseAnalytics"). Its state
// belongs to the current world.
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/PropertyList.hpp"

namespace platform::services {

class FirebaseAnalytics {
public:
    struct Event {
        std::string name;
        std::optional<PropertyList::Dictionary> parameters;
        friend bool operator==(const Event&, const Event&) = default;
    };

    /// `Analytics.logEvent(_:parameters:)`.
    static void logEvent(const std::string& name, const std::optional<PropertyList::Dictionary>& parameters);
    /// `Analytics.appInstanceID()`: nothing until set.
    static std::optional<std::string> appInstanceID();

    static std::vector<Event> loggedEvents();
    static void setAppInstanceID(std::optional<std::string> id);

    FirebaseAnalytics() = delete;
};

}  // namespace platform::services
