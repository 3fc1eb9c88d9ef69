#pragma once
// The app API's account operations: consent to the current legal documents
// for a phone number, reading the account, setting the e-mail address (after
// a format check) and deleting the account. It also holds the two hooks the
// root runs when a session is created or deleted (the account store installs
// them). Handlers run on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QuorvoSDK/AccountInfoObject.hpp"
#include "QuorvoSDK/Request.hpp"
#include "QuorvoSDK/Service.hpp"
#include "platform/services/ADJAttribution.hpp"

namespace quorvo::sdk {

class AccountService : public Service {
public:
    static constexpr std::string_view typeName = "AccountService";
    static constexpr std::string_view accountAttributionKey = "QuorvoSDK.AccountService.Account.Attribution";
    static constexpr std::string_view emailPattern = "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,64}";
    static constexpr std::string_view noEmailReplyMessage = "We did not get a 200, or an error message";
    /// Characters of a query value that are percent-encoded.
    static constexpr std::string_view queryValueReserved = "!*'();:@&=+$,/?%#[] ";

    using SuccessCallback = std::function<void()>;
    using AccountCallback = std::function<void(std::shared_ptr<AccountInfoObject>)>;

    explicit AccountService(std::weak_ptr<SDKContext> root) : Service(std::move(root)) {}

    /// An error of domain "QuorvoSDK.AccountService".
    static platform::Error makeError(long code, std::string message);
    /// A phone number as a query value: the reserved characters above, and
    /// anything that is not printable ASCII, percent-encoded.
    static std::string escapeQueryValue(std::string_view value);
    /// The whole-string e-mail check on the address as typed.
    static bool isValidEmail(std::string_view address);

    /// The install's attribution record, kept archived in the standard user
    /// defaults under "quorvosdk::" + accountAttributionKey. Reading gives
    /// nothing for a missing key, a value that is not data, data that does
    /// not unarchive, or an archived null; writing nothing stores the archive
    /// of a null object (the key stays).
    static std::shared_ptr<const platform::services::ADJAttribution> attribution();
    static void setAttribution(const std::shared_ptr<const platform::services::ADJAttribution>& attribution);

    /// Run by the root first after a session was created / deleted.
    std::function<void()> onSessionCreated;
    std::function<void()> onSessionDeleted;

    /// PUT "/v3/consent?phone_number=..." {"pp_hash", "tos_hash"}.
    void updateConsent(const std::string& privacyPolicyHash, const std::string& termsOfServiceHash,
                       const std::string& phoneNumber, SuccessCallback onSuccess,
                       Request::CancelledCallback onCancelled, Request::FailureCallback onFailure) const;
    /// GET "/v3/account" (session required).
    void fetchAccount(AccountCallback onSuccess, Request::CancelledCallback onCancelled,
                      Request::FailureCallback onFailure) const;
    /// PUT "/v3/email" {"email": trimmed address} or {} without an address.
    void updateEmail(const std::optional<std::string>& email, SuccessCallback onSuccess, SuccessCallback onInvalidEmail,
                     Request::CancelledCallback onCancelled, Request::FailureCallback onFailure) const;
    /// The engagement service's base URL (scheme and host), a deployment
    /// setting; empty until the application sets it.
    static std::string& engagementServiceBaseURL();
    /// Counts at the engagement service that the invalid-number notice was
    /// shown to the stored account's user. Fire and forget: the outcome only
    /// reaches the console.
    void trackInvalidCallShown() const;

    /// DELETE "/v3/account" (session required); only 200 succeeds.
    void deleteAccount(SuccessCallback onSuccess, Request::CancelledCallback onCancelled,
                       Request::FailureCallback onFailure) const;

private:
    void send(std::string_view path, Request::Method method, std::optional<std::string> body, bool requiresSession,
              Request::SuccessCallback reply, Request::CancelledCallback onCancelled,
              Request::FailureCallback onFailure) const;
};

}  // namespace quorvo::sdk
