#pragma once
// The settable state of the system stand-ins (what the profile does not
// hold), with its reset hook. One lock guards it all.
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ResettableState.hpp"
#include "platform/foundation/KeptPermission.hpp"
#include "platform/system/AdNetworkAttribution.hpp"
#include "platform/system/TrackingAuthorizationStatus.hpp"

namespace platform::system::detail {

inline constexpr const char* kDefaultAttributionToken = "sandbox-attribution-token";

inline constexpr KeptNames<TrackingAuthorizationStatus, 4> kTrackingStatusNames{{
    {TrackingAuthorizationStatus::notDetermined, "notDetermined"},
    {TrackingAuthorizationStatus::restricted, "restricted"},
    {TrackingAuthorizationStatus::denied, "denied"},
    {TrackingAuthorizationStatus::authorized, "authorized"},
}};

struct SystemState {
    /// The user's answer, kept in the container for the next launch.
    KeptStatus<TrackingAuthorizationStatus, 4> trackingStatus{"ATTrackingManager", kTrackingStatusNames,
                                                              TrackingAuthorizationStatus::notDetermined,
                                                              TrackingAuthorizationStatus::notDetermined};
    bool limitAdTracking = false;
    // The tracking prompt: scripted answers first, then the default answer.
    std::deque<TrackingAuthorizationStatus> promptAnswers;
    TrackingAuthorizationStatus defaultPromptAnswer = TrackingAuthorizationStatus::denied;
    double promptAnswerDelaySeconds = 0;
    int promptsShown = 0;
    // The search-ads attribution token source.
    std::optional<std::string> attributionToken = std::string(kDefaultAttributionToken);
    long attributionErrorCode = 0;
    int attributionTokenRequests = 0;
    // Ad-network attribution calls, in order.
    std::vector<AdNetworkCall> adNetworkCalls;
    std::map<std::string, std::optional<std::string>, std::less<>> sysctlOverrides;
    /// The store front of the payment queue; its country code is the profile's.
    bool hasStorefront = true;
    std::string storefrontIdentifier = "143441";
};

ResettableState<SystemState>& systemState();

/// Runs `f` with the state under its lock.
template <class F>
auto withSystemState(F&& f) {
    return systemState().with(std::forward<F>(f));
}

/// Whether the profile's system version is at least major.minor.
bool systemVersionAtLeast(int major, int minor = 0);

}  // namespace platform::system::detail
