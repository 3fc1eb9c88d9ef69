#include "platform/system/TrackingManager.hpp"

#include "SystemState.hpp"

namespace platform::system {

TrackingAuthorizationStatus TrackingManager::trackingAuthorizationStatus() {
    return detail::withSystemState([](detail::SystemState& s) { return s.trackingStatus; });
}

void TrackingManager::setTrackingAuthorizationStatus(TrackingAuthorizationStatus status) {
    detail::withSystemState([&](detail::SystemState& s) { s.trackingStatus = status; });
}

}  // namespace platform::system
