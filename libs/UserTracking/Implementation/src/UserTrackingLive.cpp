/*
 * Assembles the client from the storage, the state actor and the token delivery, choosing by
 * system version what takes part. Both closures of the client share one StateManager, so a status
 * seen by either is compared with the same record. Recording and token delivery run as separate
 * tasks, and neither live nor the request waits for them.
 */
#include "UserTrackingImplementation/UserTrackingLive.hpp"

#include "UserTrackingImplementation/ASAAttribution.hpp"
#include "UserTrackingImplementation/StateManager.hpp"
#include "UserTrackingImplementation/UserTrackingStorage.hpp"
#include "platform/concurrency/CheckedContinuation.hpp"
#include "platform/system/OperatingSystemVersion.hpp"
#include "platform/system/TrackingManager.hpp"

namespace usertracking {
namespace {

using platform::system::TrackingManager;
using Updater = std::function<platform::Task<void>(ASAAttribution::Trigger)>;

// Stands in as the updater on 14.0 to 14.2, so startUpdate and requestFlow need no version check
// of their own.
platform::Task<void> nothingToDo(ASAAttribution::Trigger) { co_return; }

platform::Task<AuthorizationStatus> ready(AuthorizationStatus status) { co_return status; }

AuthorizationStatus platformStatus() {
    return authorizationStatus(platform::system::rawValue(TrackingManager::trackingAuthorizationStatus()));
}

/// Runs the updater in a task of its own; its error is dropped (the next
/// launch tries again).
void startUpdate(const Updater& updater, ASAAttribution::Trigger trigger) {
    // The updater is captured by copy because the task can outlive the caller's reference.
    static_cast<void>(platform::startTask([updater, trigger]() -> platform::Task<void> {
        try {
            co_await updater(trigger);
        } catch (...) {
        }
    }));
}

platform::Task<AuthorizationStatus> requestFlow(std::shared_ptr<nimbl::NimblManager> nimbl,
                                                std::shared_ptr<StateManager> stateManager, Updater updater) {
    // A settled status is returned as it is: no prompt, no event and no call to the state manager.
    if (const auto current = platformStatus(); current != AuthorizationStatus::notDetermined) co_return current;
    nimbl->trackUserAction("tracking_popup_shown", {});
    const auto raw = co_await platform::withCheckedContinuation<platform::system::TrackingAuthorizationStatus>(
        [](platform::CheckedContinuation<platform::system::TrackingAuthorizationStatus> continuation) {
            // The prompt answers through a callback; the continuation is copied into it and
            // resumes this coroutine with the user's choice.
            TrackingManager::requestTrackingAuthorization(
                [continuation](platform::system::TrackingAuthorizationStatus status) { continuation.resume(status); });
        });
    const auto status = authorizationStatus(platform::system::rawValue(raw));
    stateManager->updateAuthorizationStatus(status);
    // The delivery is started, not awaited, so the caller gets the answer without waiting for a
    // token fetch.
    if (status == AuthorizationStatus::authorized) startUpdate(updater, ASAAttribution::Trigger::afterTrackingAuthorized);
    co_return status;
}

}  // namespace

ZNTUserTracking live(const std::string& persistenceKey, std::shared_ptr<nimbl::NimblManager> nimbl,
                     const tinglet::Tinglet& tinglet) {
    const tinglet::Tinglet scoped = tinglet.pullback({"user_tracking"});
    // This branch returns before the storage is built, so the persistence key isn't checked here.
    if (!platform::system::isOperatingSystemAtLeast(14)) {
        return ZNTUserTracking{[] { return AuthorizationStatus::authorized; },
                               [] { return ready(AuthorizationStatus::authorized); }};
    }

    auto storage = userTrackingStorage(persistenceKey);
    // Read before the manager exists, so that its first comparison is against the last launch.
    // Stored denied and a platform status of authorized give one report; a new installation
    // compares notDetermined with notDetermined and gives none.
    const State state = getState(storage, scoped);
    auto stateManager = std::make_shared<StateManager>(nimbl, scoped, std::move(storage), state);

    Updater updater = &nothingToDo;
    if (platform::system::isOperatingSystemAtLeast(14, 3)) {
        updater = ASAAttribution::live(ASAAttribution::platformTokenFetcher(), nimbl,
                                       scoped.pullback({"asa_attribution"}), stateManager)
                      .updateAndTrackToken;
    }

    stateManager->updateAuthorizationStatus(platformStatus());
    startUpdate(updater, ASAAttribution::Trigger::appStartUp);

    return ZNTUserTracking{
        [stateManager] {
            // Asking for the status also records it, so a change made while the app runs is
            // noticed at the next question.
            const auto status = platformStatus();
            stateManager->updateAuthorizationStatus(status);
            return status;
        },
        [nimbl, stateManager, updater] { return requestFlow(nimbl, stateManager, updater); },
    };
}

}  // namespace usertracking
