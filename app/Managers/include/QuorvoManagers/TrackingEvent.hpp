#pragma once
// The application's own first-party tracking events, sent through the
// setup-library bridge. Today: the outcome of copying the account data from
// the keychain into user defaults, and its restoring of keychain data.
//
//   TambloAnalyticsManager::shared()->track(TrackingEvent::developerAccountMigration(
//       TrackingEvent::DeveloperAccountMigration::synchronizationResult(result, source, token)));
#include <optional>
#include <string>
#include <variant>

#include "Brasko/SynchronizationResult.hpp"
#include "Tamblo/TrackingValue.hpp"

namespace quorvo::managers {

using tamblo::TrackingParameters;
using tamblo::TrackingValue;

/// What triggered a keychain-to-defaults copy, and the name it is reported
/// under ("source").
struct KeychainSynchronizationSource {
    enum class Kind { appLaunch, appMovedToBackground, appMovedToForeground };
    /// The kind of push notification whose opening launched the app.
    enum class PushNotificationKind { keychainToUserDefaultsSynchronization, undefined };

    Kind kind = Kind::appLaunch;
    /// For a launch: the opened push notification that caused it, if any.
    std::optional<PushNotificationKind> launchPushNotification;

    /// "app_launch", "app_moved_to_background", "app_moved_to_foreground", or
    /// "app_launch_after_" + the push kind's name ("keychain_to_userdefaults_synchronization",
    /// "undefined") + "_push_notification_opened".
    std::string name() const;

    friend bool operator==(const KeychainSynchronizationSource&, const KeychainSynchronizationSource&) = default;
};

class TrackingEvent {
public:
    class DeveloperAccountMigration {
    public:
        struct SynchronizationResult {
            brasko::SynchronizationResult result;
            KeychainSynchronizationSource source;
            std::optional<std::string> pushToken;
        };
        struct DataRestored {
            KeychainSynchronizationSource source;
            std::optional<std::string> pushToken;
        };

        static DeveloperAccountMigration synchronizationResult(brasko::SynchronizationResult result,
                                                               KeychainSynchronizationSource source,
                                                               std::optional<std::string> pushToken);
        static DeveloperAccountMigration keychainDataRestored(KeychainSynchronizationSource source,
                                                              std::optional<std::string> pushToken);

        std::variant<SynchronizationResult, DataRestored> value;
    };

    static TrackingEvent developerAccountMigration(DeveloperAccountMigration event) { return TrackingEvent{std::move(event)}; }

    std::string name() const;
    TrackingParameters parameters() const;

    DeveloperAccountMigration value;
};

}  // namespace quorvo::managers
