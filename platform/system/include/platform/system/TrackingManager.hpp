#pragma once
// App tracking authorisation (ATTrackingManager): the current status, which
// tests set. A reset returns it to not determined.
#include "platform/system/TrackingAuthorizationStatus.hpp"

namespace platform::system {

class TrackingManager {
public:
    static TrackingAuthorizationStatus trackingAuthorizationStatus();
    static void setTrackingAuthorizationStatus(TrackingAuthorizationStatus status);
};

}  // namespace platform::system
