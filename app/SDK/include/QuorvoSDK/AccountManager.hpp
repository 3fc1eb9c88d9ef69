#pragma once
// The account store: keeps the last known account record in memory and in
// the keychain, refreshes it from the app API when a session starts, forgets
// it when the session ends, and signs the user out when the backend refuses
// the account refresh as unauthenticated (401). Main thread only.
//
// A refresh that was started for one session and answers after that session
// ended (logout, or another user signed in) is not applied.
//
// It also tells the recordings service whose recordings on the device are
// seen (`RecordingsService::setLocalOwner`): the record's id while a session
// is current and its record known; none from a new session until its record
// arrives, and none after the session ended.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QuorvoSDK/AccountInfoObject.hpp"
#include "QuorvoSDK/Request.hpp"

namespace quorvo::sdk {

class QuorvoSDK;

class AccountManager : public std::enable_shared_from_this<AccountManager> {
    struct Private {};

public:
    static constexpr std::string_view keychainAccountKey = "QuorvoSDK.AccountService.Account";
    static constexpr std::string_view refreshFailedPrefix = "[QuorvoSDK.AccountService] Failed to refresh account: ";
    static constexpr std::string_view loadFailedLine = "[QuorvoSDK.AccountService] Failed to load the account from disk";

    using AccountCallback = std::function<void(std::shared_ptr<AccountInfoObject>)>;

    /// The process-wide store over the shared root (a reset hook drops it).
    static std::shared_ptr<AccountManager> shared();
    /// A store over `root`: loads the stored record, refreshes when a session
    /// is current and installs the root's session hooks.
    static std::shared_ptr<AccountManager> make(std::shared_ptr<QuorvoSDK> root);
    AccountManager(Private, std::shared_ptr<QuorvoSDK> root);

    /// The record known to this process; empty when unknown or signed out.
    std::shared_ptr<AccountInfoObject> info;

    /// Asked after every successful refresh of a new session (the lockdown
    /// manager's check).
    std::function<void()> lockdownCheck;
    /// Receives the refreshed record's id (the analytics bridge).
    std::function<void(const std::optional<std::string>&)> accountIdSink;

    /// The keychain's record, read anew on every call; `info` is untouched.
    static std::shared_ptr<AccountInfoObject> loadStoredInfo();
    static void storeInfo(const std::shared_ptr<const AccountInfoObject>& info);
    static void deleteStoredInfo();

    void refresh(AccountCallback onSuccess, Request::CancelledCallback onCancelled, Request::FailureCallback onFailure);

private:
    void start();
    void handleRefreshFailure(const platform::Error& error);
    void publishLocalOwner() const;

    std::weak_ptr<QuorvoSDK> root_;
};

}  // namespace quorvo::sdk
