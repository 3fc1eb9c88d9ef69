/*
 * Decides whether the app may see the advertising identifier and answers the zero identifier when
 * it may not. From system version 14 the tracking authorisation status decides; before that, the
 * limit flag in the shared system state does.
 */
#include "platform/system/AdIdentifierManager.hpp"

#include "SystemState.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/system/TrackingManager.hpp"

namespace platform::system {

AdIdentifierManager& AdIdentifierManager::shared() {
    static AdIdentifierManager manager;
    return manager;
}

bool AdIdentifierManager::isAdvertisingTrackingEnabled() const {
    if (detail::systemVersionAtLeast(14)) {
        return TrackingManager::trackingAuthorizationStatus() == TrackingAuthorizationStatus::authorized;
    }
    return !detail::withSystemState([](detail::SystemState& s) { return s.limitAdTracking; });
}

std::string AdIdentifierManager::advertisingIdentifier() const {
    return isAdvertisingTrackingEnabled() ? readDeviceProfile([](const DeviceProfile& p) { return p.advertisingIdentifier; }) : std::string(zeroIdentifier);
}

// The flag is stored on every system version, but isAdvertisingTrackingEnabled reads it only
// before 14.
void AdIdentifierManager::setLimitAdTracking(bool limited) {
    detail::withSystemState([&](detail::SystemState& s) { s.limitAdTracking = limited; });
}

}  // namespace platform::system
