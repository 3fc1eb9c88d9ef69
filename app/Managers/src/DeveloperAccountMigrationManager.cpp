/*
 * Runs the keychain to user defaults synchronizer, remembers what the last run did and reports it
 * to analytics. One process-wide state behind one mutex holds the synchronizer, the last result
 * and the flag that a session came back into the keychain. A run fills that state, the getters
 * copy from it, and tracking reads it and clears the flag, so there is nothing to track until a
 * run has finished. The encryption key is a separate resettable setting.
 */
#include "QuorvoManagers/DeveloperAccountMigrationManager.hpp"

#include <array>
#include <memory>
#include <mutex>

#include "Brasko/KeychainToUserDefaultsSynchronizer.hpp"
#include "Cryptalis/ObfuscatedSymbol.hpp"
#include "QuorvoApp/AppLaunchSource.hpp"
#include "QuorvoApp/PushNotificationsManager.hpp"
#include "QuorvoManagers/TambloAnalyticsManager.hpp"
#include "QuorvoSDK/KeychainWrapper.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/core/ResettableSetting.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace quorvo::managers {
namespace {

struct MigrationState {
    std::unique_ptr<brasko::KeychainToUserDefaultsSynchronizer> synchronizer;
    std::optional<brasko::SynchronizationResult> lastResult;
    bool isKeychainDataRestored = false;
};

std::mutex& stateMutex() {
    static std::mutex m;
    return m;
}

MigrationState& state() {
    static MigrationState s = [] {
        // The hook is registered once, on first use of the state. It takes the mutex itself, so a
        // reset must not be fired by code already holding it. Replacing the whole struct also
        // drops the synchronizer, and the next run builds one with the key current then.
        platform::registerResetHook("quorvo.managers.DeveloperAccountMigrationManager", [] {
            std::lock_guard lock(stateMutex());
            state() = MigrationState{};
        });
        return MigrationState{};
    }();
    return s;
}

platform::ResettableSetting<MirrorEncryptionKeySettings>& keySetting() {
    static platform::ResettableSetting<MirrorEncryptionKeySettings> setting(
        "quorvo.managers.MirrorEncryptionKeySettings", [] { return MirrorEncryptionKeySettings::defaults(); });
    return setting;
}

using S = cryptalis::ObfuscatedSymbol;
constexpr std::array<S, 32> kDefaultKeySymbols{
    S::s41, S::s7,  S::s62, S::s19, S::s88, S::s3,  S::s50, S::s71, S::s12, S::s29, S::s93,
    S::s36, S::s4,  S::s58, S::s80, S::s15, S::s47, S::s66, S::s21, S::s90, S::s9,  S::s53,
    S::s33, S::s77, S::s1,  S::s64, S::s25, S::s86, S::s40, S::s11, S::s69, S::s57,
};

// Call with the state mutex held. The key is read when the synchronizer is built, so a key set
// later is not picked up until the state has been reset.
brasko::KeychainToUserDefaultsSynchronizer& synchronizer(MigrationState& s) {
    if (!s.synchronizer) {
        s.synchronizer = std::make_unique<brasko::KeychainToUserDefaultsSynchronizer>(
            MirrorEncryptionKeySettings::current().key, platform::UserDefaults::standard(), std::set<std::string>{});
    }
    return *s.synchronizer;
}

std::optional<std::string> pushToken() {
    const auto token = app::PushNotificationsManager::shared()->token;
    if (!token) return std::nullopt;
    return token->hexString();
}

}  // namespace

MirrorEncryptionKeySettings MirrorEncryptionKeySettings::defaults() {
    return {cryptalis::stringFromObfuscatedSymbols(kDefaultKeySymbols)};
}
MirrorEncryptionKeySettings MirrorEncryptionKeySettings::current() { return keySetting().current(); }
void MirrorEncryptionKeySettings::setCurrent(MirrorEncryptionKeySettings settings) { keySetting().set(std::move(settings)); }

void DeveloperAccountMigrationManager::synchronize() {
    std::lock_guard lock(stateMutex());
    auto& s = state();
    s.lastResult = synchronizer(s).synchronize();
}

// The flag means the session entry was absent before the run and present after it. Absent then
// present gives true; present both times gives false, which also overwrites an earlier true. The
// lock is taken after synchronize() returns, because that call locks the same non-recursive mutex.
void DeveloperAccountMigrationManager::synchronizeKeychainSession() {
    const auto account = sdk::SessionService::keychainSessionKey;
    const bool before = keychainData(account).has_value();
    synchronize();
    const bool after = keychainData(account).has_value();
    std::lock_guard lock(stateMutex());
    state().isKeychainDataRestored = !before && after;
}

std::optional<platform::Data> DeveloperAccountMigrationManager::keychainData(std::string_view account) {
    return sdk::KeychainWrapper::data(account);
}

bool DeveloperAccountMigrationManager::isSynchronizationPush(const platform::services::UserNotification& notification) {
    if (!notification.userInfo.isObject()) return false;
    // A payload without the key, or whose value has no integer form, does not equal 1 and so reads
    // as an ordinary push.
    const auto* value = notification.userInfo.find(synchronizationPushKey);
    return value && value->integerValue() == 1;
}

KeychainSynchronizationSource DeveloperAccountMigrationManager::launchSource() {
    KeychainSynchronizationSource source;
    source.kind = KeychainSynchronizationSource::Kind::appLaunch;
    // With no push opened the field is left untouched; undefined marks a launch from some other
    // kind of push.
    if (auto opened = app::AppLaunchSource::pushNotificationOpened()) {
        source.launchPushNotification = *opened == app::AppLaunchSource::PushKind::keychainToUserDefaultsSynchronization
                                            ? KeychainSynchronizationSource::PushNotificationKind::keychainToUserDefaultsSynchronization
                                            : KeychainSynchronizationSource::PushNotificationKind::undefined;
    }
    return source;
}

std::optional<brasko::SynchronizationResult> DeveloperAccountMigrationManager::lastSynchronizationResult() {
    std::lock_guard lock(stateMutex());
    return state().lastResult;
}

bool DeveloperAccountMigrationManager::isKeychainDataRestored() {
    std::lock_guard lock(stateMutex());
    return state().isKeychainDataRestored;
}

void DeveloperAccountMigrationManager::trackSynchronization(const KeychainSynchronizationSource& source) {
    std::optional<brasko::SynchronizationResult> result;
    bool restored = false;
    {
        // Result and flag are copied under one lock, and the lock ends before the analytics calls.
        // Clearing the flag sends the restored event once per restoring run, while the result
        // stays, so a second call reports it again. With no result yet the function leaves early
        // and the flag is kept.
        std::lock_guard lock(stateMutex());
        result = state().lastResult;
        if (!result) return;
        restored = state().isKeychainDataRestored;
        state().isKeychainDataRestored = false;
    }
    const auto token = pushToken();
    auto analytics = TambloAnalyticsManager::shared();
    using Migration = TrackingEvent::DeveloperAccountMigration;
    analytics->track(TrackingEvent::developerAccountMigration(Migration::synchronizationResult(*result, source, token)));
    if (restored) analytics->track(TrackingEvent::developerAccountMigration(Migration::keychainDataRestored(source, token)));
    // The critical debug event is for failed runs, and needs the analytics client to be set.
    if (result->isSuccess() || !analytics->analytics) return;
    tinglet::DebugEvent event(tinglet::DebugEvent::Severity::critical, {std::string(failedDebugCategory)}, std::nullopt,
                              std::nullopt,
                              {{"source", brasko::JSONValue(source.name())},
                               {"push_token", brasko::JSONValue(token.value_or("undefined"))},
                               {"account_id", brasko::JSONValue(analytics->cachedAccountId().value_or("undefined"))}});
    analytics->trackDebugEvent(event);
}

}  // namespace quorvo::managers
