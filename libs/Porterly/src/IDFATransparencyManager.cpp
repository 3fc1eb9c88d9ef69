/*
 * Answers the tracking status and permission request through a replaceable pair of functions. The
 * pair either asks the platform or, on systems below 14, answers authorized at once. start()
 * stores the pair and has to come before the two operations, which fetch it through
 * dependencies().
 */
#include "Porterly/IDFATransparencyManager.hpp"

#include "platform/core/Fatal.hpp"
#include "platform/system/OperatingSystemVersion.hpp"
#include "platform/system/TrackingManager.hpp"

namespace porterly {

// Values 0 to 3 are cast straight to the enum, so its raw values must match the platform's.
// Anything above becomes denied: 3 gives authorized, 4 gives denied.
IDFAAuthorizationStatus idfaAuthorizationStatus(unsigned platformRawValue) noexcept {
    return platformRawValue <= 3 ? static_cast<IDFAAuthorizationStatus>(platformRawValue)
                                 : IDFAAuthorizationStatus::denied;
}

// The system version is tested when this runs; the returned pair does not test it again.
IDFATransparencyManager::Dependencies IDFATransparencyManager::Dependencies::platform() {
    return platform::system::isOperatingSystemAtLeast(14) ? trackingTransparency() : alwaysAuthorized();
}

IDFATransparencyManager::Dependencies IDFATransparencyManager::Dependencies::trackingTransparency() {
    using platform::system::TrackingManager;
    return Dependencies{
        [] { return idfaAuthorizationStatus(platform::system::rawValue(TrackingManager::trackingAuthorizationStatus())); },
        [](Completion completion) {
            // The completion moves into the platform's callback, which keeps it alive until the
            // answer arrives.
            TrackingManager::requestTrackingAuthorization(
                [completion = std::move(completion)](platform::system::TrackingAuthorizationStatus status) {
                    completion(idfaAuthorizationStatus(platform::system::rawValue(status)));
                });
        },
    };
}

IDFATransparencyManager::Dependencies IDFATransparencyManager::Dependencies::alwaysAuthorized() {
    // The completion runs inside the request, before it returns.
    return Dependencies{[] { return IDFAAuthorizationStatus::authorized; },
                        [](Completion completion) { completion(IDFAAuthorizationStatus::authorized); }};
}

void IDFATransparencyManager::start(Dependencies dependencies) { optionalDependencies = std::move(dependencies); }

const IDFATransparencyManager::Dependencies& IDFATransparencyManager::dependencies() const {
    if (!optionalDependencies) platform::fatalError("Invoke start(_:) before using the manager.");
    return *optionalDependencies;
}

IDFAAuthorizationStatus IDFATransparencyManager::trackingAuthorizationStatus() const {
    return dependencies().trackingAuthorizationStatus();
}

void IDFATransparencyManager::requestTrackingAuthorization(Completion completion) const {
    dependencies().requestTrackingAuthorization(std::move(completion));
}

}  // namespace porterly
