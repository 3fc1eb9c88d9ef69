#pragma once
// The settable state of the system stand-ins (what the profile does not
// hold), with its reset hook. One lock guards it all.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/system/TrackingAuthorizationStatus.hpp"

namespace platform::system::detail {

struct SystemState {
    TrackingAuthorizationStatus trackingStatus = TrackingAuthorizationStatus::notDetermined;
    bool limitAdTracking = false;
    std::map<std::string, std::optional<std::string>, std::less<>> sysctlOverrides;
    /// The store front of the payment queue; its country code is the profile's.
    bool hasStorefront = true;
    std::string storefrontIdentifier = "143441";
};

std::mutex& systemStateMutex();
SystemState& systemStateUnlocked();

/// Runs `f` with the state under its lock.
template <class F>
auto withSystemState(F&& f) {
    std::lock_guard lock(systemStateMutex());
    return f(systemStateUnlocked());
}

/// Whether the profile's system version is at least major.minor.
bool systemVersionAtLeast(int major, int minor = 0);

}  // namespace platform::system::detail
