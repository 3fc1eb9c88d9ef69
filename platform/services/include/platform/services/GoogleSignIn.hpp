#pragma once
// The calendar provider's sign-in SDK (GIDSignIn): one process-wide client
// with its client identifiers, the requested scopes (read and appended by
// the app), the view controller it presents its sign-in sheet from, a
// delegate told of each sign-in and disconnect, and the current user with
// the scopes granted and the server authorisation code.
//
// It speaks the provider's OAuth protocol to the endpoint the host or a
// test sets (the sandbox plays the provider): `signIn` presents a sheet
// whose web view loads the authorisation page ("/o/oauth2/v2/auth"); the
// page's "Allow" link returns to the redirect address with a code, which
// is exchanged at "/o/oauth2/token" (with the server client id as
// audience, so the reply carries the server code); "Cancel", the sheet's
// own cancel button or a redirect with an error end in the SDK's errors.
// The grant is kept in the keychain (item "GIDSignIn.previousSignIn"), so
// `restorePreviousSignIn` finds it after a restart (a restored user has no
// server code, as on the device); `disconnect` revokes it at
// "/o/oauth2/revoke" and forgets it. Delegate callbacks run on the main
// queue. Each call goes to the SDK call log ("GoogleSignIn"); codes and
// tokens never do. Main thread only.
//
//   auto& signIn = GIDSignIn::sharedInstance();
//   signIn.scopes.push_back("https://www.googleapis.com/auth/calendar.readonly");
//   signIn.delegate = manager;                  // weak
//   signIn.presentingViewController = root;     // weak
//   signIn.signIn();                            // -> delegate->didSignIn(user, error)
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.hpp"

namespace platform::ui {
class ViewController;
}

namespace platform::services {

inline constexpr std::string_view SignInErrorDomain = "com.google.GIDSignIn";

/// The SDK's published error codes.
enum class SignInErrorCode : long {
    unknown = -1,
    keychain = -2,
    hasNoAuthInKeychain = -4,
    canceled = -5,
};

/// An error of the SDK's domain with its description for the code.
Error makeSignInError(SignInErrorCode code, std::string detail = {});

/// GIDGoogleUser: the signed-in account.
struct GIDGoogleUser {
    std::string email;
    /// The scopes the provider granted, in its order.
    std::vector<std::string> grantedScopes;
    /// The code for the app's own server; only right after an interactive
    /// sign-in with a server client id.
    std::optional<std::string> serverAuthCode;
    std::string accessToken;
    std::string refreshToken;
};

class GIDSignInDelegate {
public:
    virtual ~GIDSignInDelegate() = default;
    /// A user, or an error and no user.
    virtual void didSignIn(std::shared_ptr<GIDGoogleUser> user, std::optional<Error> error) = 0;
    /// After `disconnect`; the error tells a failed revocation (the local
    /// sign-in is gone all the same).
    virtual void didDisconnect(std::shared_ptr<GIDGoogleUser> user, std::optional<Error> error) = 0;
};

class GIDSignIn {
public:
    /// The redirect address the sheet listens for.
    static constexpr std::string_view redirectURI = "com.quorvo.calendar:/oauth2redirect";
    static constexpr std::string_view authorizePath = "/o/oauth2/v2/auth";
    static constexpr std::string_view tokenPath = "/o/oauth2/token";
    static constexpr std::string_view revokePath = "/o/oauth2/revoke";
    /// Accessibility identifiers of the sheet.
    static constexpr std::string_view sheetIdentifier = "GIDSignInSheet";
    static constexpr std::string_view webViewIdentifier = "GIDSignInWebView";
    static constexpr std::string_view cancelIdentifier = "GIDSignInCancel";
    /// The account attribute of the keychain item that keeps the grant.
    static constexpr std::string_view keychainItem = "GIDSignIn.previousSignIn";

    /// The client of the current world (a world reset makes a new one).
    static GIDSignIn& sharedInstance();
    /// The provider's base address ("https://127.0.0.1:8443"); empty: every
    /// network step fails with `unknown`.
    static void setEndpoint(std::string baseURL);
    static std::string endpoint();

    std::string clientID;
    std::string serverClientID;
    std::vector<std::string> scopes;
    std::weak_ptr<ui::ViewController> presentingViewController;
    std::weak_ptr<GIDSignInDelegate> delegate;

    /// Presents the sign-in sheet from `presentingViewController` (an
    /// `unknown` error without one).
    void signIn();
    /// The keychain's grant becomes the current user (`hasNoAuthInKeychain`
    /// without one).
    void restorePreviousSignIn();
    /// Forgets the user and the keychain's grant, revokes the grant at the
    /// provider, then tells the delegate.
    void disconnect();
    std::shared_ptr<GIDGoogleUser> currentUser() const { return currentUser_; }

    // Used by the sheet.
    void finishAuthorization(std::optional<std::string> code, std::optional<Error> error);

private:
    void tellSignIn(std::shared_ptr<GIDGoogleUser> user, std::optional<Error> error);
    void store(const GIDGoogleUser& user);

    std::shared_ptr<GIDGoogleUser> currentUser_;
    std::string pendingState_;
};

}  // namespace platform::services
