/*
 * Finds out whether this version of the app is locked down and tells the rest of the app. start()
 * uses the answer stored for the current version, or asks the lockdown service if there is none. A
 * successful answer is kept in memory, stored and announced by notification; a cancelled or failed
 * request is tried again after a delay. AccountManager can also trigger a check through the hook
 * that attach() installs.
 */
#include "QuorvoApp/LockdownManager.hpp"

#include <string>

#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSDK/LockdownService.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/core/SharedInstance.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace quorvo::app {
namespace {

platform::SharedInstance<LockdownManager> sharedManager("LockdownManager.shared");

std::optional<std::string> appVersion() {
    const auto* value = platform::Bundle::main()->object("CFBundleShortVersionString");
    if (!value) return std::nullopt;
    if (const auto* text = value->get_if<std::string>()) return *text;
    return std::nullopt;
}

void log(std::string_view line) { platform::console::print("[LockdownManager] " + std::string(line)); }

}  // namespace

LockdownManager::LockdownManager(Private, std::shared_ptr<sdk::QuorvoSDK> root) : root_(std::move(root)) {}

std::shared_ptr<LockdownManager> LockdownManager::shared() {
    // start() runs after construction because checkLockdown() needs weak_from_this(), which stays
    // empty until a shared_ptr owns the manager.
    return sharedManager.get([] { return std::make_shared<LockdownManager>(Private{}, sdk::QuorvoSDK::shared()); },
                             [](LockdownManager& manager) { manager.start(); });
}

std::shared_ptr<LockdownManager> LockdownManager::make(std::shared_ptr<sdk::QuorvoSDK> root) {
    auto manager = std::make_shared<LockdownManager>(Private{}, std::move(root));
    manager->start();
    return manager;
}

void LockdownManager::start() {
    if (hasInitialized) return;
    hasInitialized = true;
    isLockedDown = storedLockdownState();
    // This tests whether an answer exists, not what it is: a stored false counts as known and
    // causes no request.
    if (!isLockedDown) checkLockdown();
}

std::optional<bool> LockdownManager::storedLockdownState() {
    const auto version = appVersion();
    if (!version) return std::nullopt;
    auto defaults = platform::UserDefaults::standard();
    // An answer counts only for the version it was stored with. If "2.0" was stored and the app is
    // now "2.1", the result is empty and start() asks again.
    if (defaults->string(versionKey) != version) return std::nullopt;
    return defaults->boolValue(isLockedDownKey);
}

void LockdownManager::checkLockdown() {
    // A check that starts during the waiting time replaces the planned retry, so the two don't
    // both run.
    if (pendingRetry_) {
        pendingRetry_->cancel();
        pendingRetry_.reset();
    }
    auto root = root_.lock();
    // Running without the service is treated as a programming error and ends the app, so the root
    // object must still be alive at each check, retries included.
    if (!root || !root->lockdown) platform::fatalError("LockdownManager: the lockdown service is missing");
    std::weak_ptr<LockdownManager> weak = weak_from_this();
    root->lockdown->fetchLockdownState(
        [weak](bool lockedDown) {
            auto self = weak.lock();
            if (!self) return;
            log(lockedDown ? "App is locked down" : "App is not locked down");
            self->storeLockdownState(lockedDown);
        },
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            log("Cancelled checking if the app should lockdown");
            self->scheduleRetry();
        },
        [weak](const platform::Error& error, bool) {
            auto self = weak.lock();
            if (!self) return;
            log("Failed to check if the app should lockdown: " + error.localizedDescription());
            self->scheduleRetry();
        });
}

void LockdownManager::scheduleRetry() {
    std::weak_ptr<LockdownManager> weak = weak_from_this();
    platform::DispatchWorkItem retry([weak] {
        if (auto self = weak.lock()) {
            // Cleared first, so that checkLockdown() doesn't try to cancel the very item that is
            // running.
            self->pendingRetry_.reset();
            self->checkLockdown();
        }
    });
    // Kept so that a later checkLockdown() can cancel the wait.
    pendingRetry_ = retry;
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + retryDelaySeconds, retry);
}

void LockdownManager::storeLockdownState(bool lockedDown) {
    isLockedDown = lockedDown;
    if (const auto version = appVersion()) {
        auto defaults = platform::UserDefaults::standard();
        defaults->set(platform::PropertyList(*version), versionKey);
        defaults->set(platform::PropertyList(lockedDown), isLockedDownKey);
    } else {
        log("Failed to store lockdown state because the app version could not be found");
    }
    // Posted last, so observers find the new state in memory and, if the version is known, in the
    // defaults. It is sent even when the state hasn't changed or couldn't be stored.
    platform::NotificationCenter::defaultCenter()->post(std::string(NotificationLockdownStateChanged));
}

void LockdownManager::attach(sdk::AccountManager& accounts) {
    // The hook doesn't keep the manager alive; after the manager is gone, calling it does nothing.
    std::weak_ptr<LockdownManager> weak = weak_from_this();
    accounts.lockdownCheck = [weak] {
        if (auto self = weak.lock()) self->checkLockdown();
    };
}

}  // namespace quorvo::app
