#pragma once
// The legal-update consent: when the app API refuses a request because the
// signed-in user has not accepted the current privacy policy and terms of
// service ("QuorvoSDK.NotificationConsentNeeded", a 451), the manager puts
// the consent flow (the "Consent" storyboard) over the whole application
// 0.3 s later, one flow at a time; the consent screen hands it the hashes of
// the two documents, and the manager sends them with the user's phone number
// (PUT /v3/consent) and dismisses the flow on success. The refused request
// is not repeated.
//
// It also owns the document hash every consent path sends as "pp_hash" and
// "tos_hash": SHA-256 of the document's text exactly as served, as 64
// upper-case hexadecimal characters.
//
//   ConsentManager::shared()->start();      // at launch: observes the 451s
//   auto hash = ConsentManager::sha256Hash(document.body);
//
// Console lines go to standard output, not to the log files. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.hpp"

namespace quorvo::onboarding {

class ConsentRootViewController;

class ConsentManager : public std::enable_shared_from_this<ConsentManager> {
public:
    static constexpr std::string_view notificationConsentWillBegin = "ConsentManager.NotificationConsentWillBegin";
    static constexpr std::string_view storyboardName = "Consent";
    static constexpr double presentDelay = 0.3;
    static constexpr std::string_view missingControllerLine =
        "[ConsentManager] Unable to display the consent view controller because the view controller is nil";
    static constexpr std::string_view missingAppDelegateLine =
        "[ConsentManager] Failed to present view controller because the AppDelegate is nil";
    static constexpr std::string_view hashFailedLine = "[ConsentManager] Failed to generate sha256 hash for the document";
    /// The phone prompt's identifiers (its text field, its one action).
    static constexpr std::string_view phonePromptIdentifier = "consentPhoneNumberAlert";
    static constexpr std::string_view phoneFieldIdentifier = "consentPhoneNumberField";

    using Success = std::function<void()>;
    using Cancelled = std::function<void()>;
    using Failure = std::function<void(const platform::Error&, bool timedOut)>;

    /// The one manager; making it registers the observer (`start`).
    static std::shared_ptr<ConsentManager> shared();

    std::optional<std::string> sha256PrivacyPolicy;
    std::optional<std::string> sha256TermsOfService;
    bool isGettingConsent = false;
    std::shared_ptr<ConsentRootViewController> rootViewController;
    bool hasInitialized = false;

    /// Observes the consent-needed notification, once per process.
    void start();
    /// The document hash, or nothing (with the console line) for a text
    /// that is not UTF-8.
    static std::optional<std::string> sha256Hash(std::string_view document);
    /// Records the hashes and sends the acceptance for the signed-in user:
    /// without a session, success at once, nothing sent, and a flow on screen
    /// ends; with one, the stored account's number, else
    /// the one the user types (normalised); an empty number is cancelled.
    /// At most one callback, on the main queue.
    void submitConsent(const std::string& privacyPolicyHash, const std::string& termsOfServiceHash,
                       Success onSuccess, Cancelled onCancelled, Failure onFailure);
    /// Sends an acceptance for `phoneNumber` without touching the flow.
    void updateConsent(const std::string& phoneNumber, const std::string& privacyPolicyHash,
                       const std::string& termsOfServiceHash, Success onSuccess, Cancelled onCancelled,
                       Failure onFailure);
    /// Starts a flow unless one is running.
    void notificationConsentNeeded();
    /// Presents over the application delegate's window.
    void present(const std::shared_ptr<ConsentRootViewController>& controller, bool animated);

    /// What a typed number becomes: E.164 in the default region, else
    /// international, else the text as typed.
    static std::string normalizedPhoneNumber(const std::string& typed);

private:
    void askForPhoneNumber(const std::string& privacyPolicyHash, const std::string& termsOfServiceHash,
                           Success onSuccess, Cancelled onCancelled, Failure onFailure);
    void sendConsent(const std::string& phoneNumber, const std::string& privacyPolicyHash,
                     const std::string& termsOfServiceHash, Success onSuccess, Cancelled onCancelled,
                     Failure onFailure);
};

}  // namespace quorvo::onboarding
