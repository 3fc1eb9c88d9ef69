#pragma once
// Keeps the account's keychain items mirrored into user defaults (encrypted)
// and restores from there any item the keychain lost, at launch, on entering
// the background and on returning to the foreground; remembers the last
// outcome and whether the launch run brought the app API's session back;
// and reports outcomes as analytics events ("keychain_to_userdefaults_
// synchronization_completed" / "..._failed", "keychain_data_restored") and a
// failure also as a critical debug event. Events before the analytics are
// connected are dropped. Whether a notification opened the app, and whether
// the launch was reported, are kept by `app::AppLaunchSource`.
//
// Process-wide state, main thread only; the synchronisation is synchronous.
//
//   DeveloperAccountMigrationManager::synchronizeKeychainSession();      // first step of launching
//   DeveloperAccountMigrationManager::trackSynchronization(DeveloperAccountMigrationManager::launchSource());
//   DeveloperAccountMigrationManager::synchronize();                     // background, foreground
#include <optional>
#include <string>
#include <string_view>

#include "Brasko/SynchronizationResult.hpp"
#include "QuorvoManagers/TrackingEvent.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/services/UserNotifications.hpp"

namespace quorvo::managers {

/// The key the mirrored items are encrypted with: 32 characters that must
/// never change between releases. Its default is assembled at run time from
/// a symbol-coded table; a deployment may set another. A reset restores the
/// default.
struct MirrorEncryptionKeySettings {
    std::string key;
    static MirrorEncryptionKeySettings defaults();
    static MirrorEncryptionKeySettings current();
    static void setCurrent(MirrorEncryptionKeySettings settings);
};

class DeveloperAccountMigrationManager {
public:
    /// The user-information key of a keychain-synchronisation push.
    static constexpr std::string_view synchronizationPushKey = "keychain_to_userdefaults_synchronization";
    static constexpr std::string_view failedDebugCategory = "keychain_to_userdefaults_synchronization_failed";

    /// One run of the synchroniser; its outcome replaces the last one.
    static void synchronize();
    /// The launch run: notes whether the app API's session item is missing
    /// before and present after it.
    static void synchronizeKeychainSession();
    /// The data of the generic-password item with this account, or nothing
    /// (any read failure counts as nothing).
    static std::optional<platform::Data> keychainData(std::string_view account);
    /// The notification's user information holds
    /// "keychain_to_userdefaults_synchronization" with the integer 1.
    static bool isSynchronizationPush(const platform::services::UserNotification& notification);
    /// Reports the last outcome (nothing when there is none) for the source,
    /// then a pending restore, then for a failure the debug event.
    static void trackSynchronization(const KeychainSynchronizationSource& source);
    /// The launch's source: `appLaunch`, with the kind of the opened
    /// notification when one opened the app before the report.
    static KeychainSynchronizationSource launchSource();

    static std::optional<brasko::SynchronizationResult> lastSynchronizationResult();
    static bool isKeychainDataRestored();

    DeveloperAccountMigrationManager() = delete;
};

}  // namespace quorvo::managers
