/*
 * Keeps the signed-in user's account record in step with the session, both in memory as `info` and
 * in the keychain. It begins with the stored copy, refreshes it through the account service when a
 * session is current or newly created, and clears both copies when the session is deleted. Along
 * the way it tells the recordings service whose recordings are local. The callbacks hold the
 * manager weakly, and a reply that belongs to an ended session is passed on as a cancellation.
 */
#include "QuorvoSDK/AccountManager.hpp"


#include "QuorvoSDK/AccountService.hpp"
#include "QuorvoSDK/KeychainWrapper.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/core/SharedInstance.hpp"
#include "platform/foundation/NSKeyedArchiver.hpp"
#include "platform/foundation/NSKeyedUnarchiver.hpp"

namespace quorvo::sdk {
namespace {

platform::SharedInstance<AccountManager> sharedManager("QuorvoSDK.AccountManager");

}  // namespace

std::shared_ptr<AccountManager> AccountManager::shared() {
    return sharedManager.get([] { return make(QuorvoSDK::shared()); });
}

std::shared_ptr<AccountManager> AccountManager::make(std::shared_ptr<QuorvoSDK> root) {
    auto manager = std::make_shared<AccountManager>(Private{}, std::move(root));
    // This cannot move into the constructor: until make_shared has finished, `weak_from_this`
    // gives an empty pointer, and the session handlers would never find the manager.
    manager->start();
    return manager;
}

AccountManager::AccountManager(Private, std::shared_ptr<QuorvoSDK> root) : info(loadStoredInfo()), root_(root) {}

void AccountManager::start() {
    auto root = root_.lock();
    if (!root) return;
    auto weak = weak_from_this();
    if (root->currentSession()) {
        refresh(nullptr, nullptr, [weak](const platform::Error& error, bool) {
            if (auto self = weak.lock()) self->handleRefreshFailure(error);
        });
    }
    if (!root->account) platform::fatalError("QuorvoSDK: the account service is missing");
    // Uses the id loaded from the keychain, so the recordings service need not wait for the
    // refresh to learn the owner.
    publishLocalOwner();
    root->account->onSessionDeleted = [weak] {
        if (auto self = weak.lock()) {
            // Must be cleared before `publishLocalOwner`, which reads `info` and would otherwise
            // still see the old id.
            self->info.reset();
            deleteStoredInfo();
            self->publishLocalOwner();
        }
    };
    root->account->onSessionCreated = [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto owner = self->root_.lock();
        // Whose session this is stays unknown until its account arrives: a
        // record kept from a session this one replaced is another user's, and
        // the next launch would otherwise take it for this session's.
        self->info.reset();
        deleteStoredInfo();
        if (owner && owner->recordings) owner->recordings->setLocalOwner(std::nullopt);
        if (!owner || !owner->currentSession()) return;
        self->refresh(
            [weak](const std::shared_ptr<AccountInfoObject>&) {
                // The check waits for the new account: `refresh` has already set `info` and stored
                // it when this runs.
                if (auto manager = weak.lock(); manager && manager->lockdownCheck) manager->lockdownCheck();
            },
            nullptr,
            [weak](const platform::Error& error, bool) {
                if (auto manager = weak.lock()) manager->handleRefreshFailure(error);
            });
    };
}

void AccountManager::publishLocalOwner() const {
    auto root = root_.lock();
    if (!root || !root->recordings) return;
    // All three are required. A stored record with id "42" but no current session publishes no
    // owner; with a session it publishes "42".
    const bool known = root->currentSession() && info && info->id;
    root->recordings->setLocalOwner(known ? info->id : std::nullopt);
}

// A 401 ends the session; any other error leaves the session and the stored record as they are.
// Only the refreshes started in this class come here, so a caller of `refresh` with its own
// `onFailure` has to deal with a 401 itself.
void AccountManager::handleRefreshFailure(const platform::Error& error) {
    platform::console::print(std::string(refreshFailedPrefix) + error.localizedDescription());
    if (error.code() != 401) return;
    if (auto root = root_.lock()) root->deleteSession();
}

void AccountManager::refresh(AccountCallback onSuccess, Request::CancelledCallback onCancelled,
                             Request::FailureCallback onFailure) {
    auto root = root_.lock();
    if (!root || !root->account) {
        if (onCancelled) onCancelled();
        return;
    }
    // The session this refresh belongs to; a reply that arrives after that
    // session ended is dropped as cancelled, so that it can neither fill nor
    // sign out the next user's state.
    const bool hadSession = root->currentSession() != nullptr;
    // Held weakly so that a pending refresh does not keep an ended session alive. The later
    // comparison is by object, so a new session counts as different even if its contents are
    // equal.
    std::weak_ptr<const SessionObject> session = root->currentSession();
    auto weak = weak_from_this();
    // The id reaches the analytics bridge even when the store is gone by the
    // time the reply arrives.
    auto sinkAtStart = accountIdSink;
    // If session A was current at the start and B is current now, the reply is stale, whether or
    // not A still exists. A refresh begun without a session is never stale, nor is one whose
    // manager is gone, so those replies still reach the callbacks.
    auto isStale = [weak, session, hadSession] {
        auto self = weak.lock();
        if (!self || !hadSession) return false;
        auto owner = self->root_.lock();
        auto still = session.lock();
        return !owner || !still || owner->currentSession() != still;
    };
    root->account->fetchAccount(
        [weak, isStale, sinkAtStart, onSuccess = std::move(onSuccess), onCancelled](
            std::shared_ptr<AccountInfoObject> record) {
            if (isStale()) {
                if (onCancelled) onCancelled();
                return;
            }
            auto self = weak.lock();
            if (self) {
                // Memory, keychain and local owner are updated before the sink and `onSuccess`
                // run, so both see the new state.
                self->info = record;
                storeInfo(record);
                self->publishLocalOwner();
            }
            // While the manager lives its present sink is used, even if it was replaced after the
            // request began.
            const auto& sink = self ? self->accountIdSink : sinkAtStart;
            if (sink) sink(record->id);
            if (onSuccess) onSuccess(record);
        },
        onCancelled,
        [isStale, onCancelled, onFailure](const platform::Error& error, bool timedOut) {
            if (isStale()) {
                if (onCancelled) onCancelled();
                return;
            }
            if (onFailure) onFailure(error, timedOut);
        });
}

std::shared_ptr<AccountInfoObject> AccountManager::loadStoredInfo() {
    auto data = KeychainWrapper::data(keychainAccountKey);
    if (!data) return nullptr;
    // The class has to be registered before the archive is read; a repeated call has no effect.
    AccountInfoObject::registerArchiveClass();
    if (auto stored = platform::NSKeyedUnarchiver::unarchivedObject<AccountInfoObject>(*data)) {
        return std::make_shared<AccountInfoObject>(*stored);
    }
    platform::console::print(loadFailedLine);
    // Unreadable bytes are removed, so the next launch starts without a record instead of failing
    // on them again.
    deleteStoredInfo();
    return nullptr;
}

void AccountManager::storeInfo(const std::shared_ptr<const AccountInfoObject>& info) {
    // A null record removes the stored copy instead of leaving an earlier one behind.
    if (!info) return deleteStoredInfo();
    try {
        KeychainWrapper::set(platform::NSKeyedArchiver::archivedData(std::make_shared<AccountInfoObject>(*info)),
                             keychainAccountKey);
    } catch (const platform::Error&) {
        // Keychain write failures are ignored.
    }
}

void AccountManager::deleteStoredInfo() { KeychainWrapper::remove(keychainAccountKey); }

}  // namespace quorvo::sdk
