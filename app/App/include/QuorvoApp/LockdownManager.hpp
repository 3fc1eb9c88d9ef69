#pragma once
// Keeps the app API's lockdown answer for the installed application version.
// It asks once per version, retries every 5 seconds until it has an answer,
// stores the answer in user defaults with the version it belongs to, and
// posts "LockdownManager.NotificationLockdownStateChanged" for every answer.
// An application update asks again. Main thread only.
#include <memory>
#include <optional>
#include <string_view>

#include "platform/concurrency/DispatchWorkItem.hpp"

namespace quorvo::sdk {
class AccountManager;
class QuorvoSDK;
}  // namespace quorvo::sdk

namespace quorvo::app {

class LockdownManager : public std::enable_shared_from_this<LockdownManager> {
    struct Private {};

public:
    static constexpr std::string_view versionKey = "LockdownManager.Version";
    static constexpr std::string_view isLockedDownKey = "LockdownManager.IsLockedDown";
    static constexpr std::string_view NotificationLockdownStateChanged = "LockdownManager.NotificationLockdownStateChanged";
    static constexpr double retryDelaySeconds = 5.0;

    /// The process-wide manager over the shared root; its creation starts it
    /// (a reset hook drops it).
    static std::shared_ptr<LockdownManager> shared();
    /// A started manager over `root`.
    static std::shared_ptr<LockdownManager> make(std::shared_ptr<sdk::QuorvoSDK> root);
    LockdownManager(Private, std::shared_ptr<sdk::QuorvoSDK> root);

    /// The current answer; nothing while unknown (read as not locked down).
    std::optional<bool> isLockedDown;
    bool hasInitialized = false;

    /// Runs once: takes the answer stored for this version, or asks.
    void start();
    /// The answer stored for the running version; nothing when none is, or
    /// when the version cannot be read.
    static std::optional<bool> storedLockdownState();
    /// Asks the lockdown service; a cancelled or failed check retries after
    /// 5 seconds, without limit. A new check replaces a pending retry.
    void checkLockdown();
    void storeLockdownState(bool lockedDown);
    void scheduleRetry();

    /// Makes the account store ask this manager to check again after every
    /// successful account refresh of a new session.
    void attach(sdk::AccountManager& accounts);

private:
    std::weak_ptr<sdk::QuorvoSDK> root_;
    std::optional<platform::DispatchWorkItem> pendingRetry_;
};

}  // namespace quorvo::app
