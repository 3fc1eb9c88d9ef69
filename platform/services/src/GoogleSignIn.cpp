/*
 * Runs the Google sign-in flow: signIn presents a sheet with the authorisation page, the sheet
 * catches the redirect and passes its code to finishAuthorization, and that trades the code for
 * tokens, stores them in the keychain and tells the delegate. restorePreviousSignIn rebuilds the
 * user from the keychain without a request, and disconnect deletes the stored grant and then asks
 * the provider to revoke the token. The endpoint and the presenting view controller must be set
 * before signIn. Results reach the delegate on the main queue, and the callbacks go through the
 * shared instance.
 */
#include "platform/services/GoogleSignIn.hpp"

#include "platform/foundation/NlohmannJSON.hpp"

#include <mutex>
#include <utility>

#include "KeychainJSON.hpp"
#include "ProviderPost.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/net/URLSession.hpp"
#include "platform/security/SecConstants.hpp"
#include "platform/security/SecItem.hpp"
#include "platform/security/SecRandom.hpp"
#include "platform/security/SecValue.hpp"
#include "platform/services/SDKCallLog.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/webkit/WebView.hpp"

namespace platform::services {
namespace {

namespace sec = platform::security;

constexpr const char* kSignInSDK = "GoogleSignIn";
constexpr std::string_view kKeychainAccount = GIDSignIn::keychainItem;

std::mutex& signInEndpointMutex() {
    static std::mutex mutex;
    return mutex;
}
// Used only by setEndpoint and endpoint, both of which hold signInEndpointMutex while they touch
// it.
std::string& signInEndpointValue() {
    static std::string value;
    return value;
}

const char* describeSignInCode(SignInErrorCode code) {
    switch (code) {
        case SignInErrorCode::keychain: return "A keychain error occurred.";
        case SignInErrorCode::hasNoAuthInKeychain: return "The user has not signed in before or they have since signed out.";
        case SignInErrorCode::canceled: return "The user canceled the sign-in flow.";
        case SignInErrorCode::unknown: break;
    }
    return "An unknown error occurred.";
}

void signInOnMain(std::function<void()> job) { DispatchQueue::main().async(std::move(job)); }

// Turns 16 random bytes into 32 lower-case hex digits, high half first: 0xA7 becomes "a7". Such
// text needs no escaping in the authorisation address.
std::string randomState() {
    unsigned char bytes[16];
    if (sec::SecRandomCopyBytes(sec::kSecRandomDefault, sizeof bytes, bytes) != sec::errSecSuccess) return {};
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 0xF]);
    }
    return text;
}

/// "a=b&c=d" with each name and value percent-encoded.
std::string formBody(std::vector<URLQueryItem> items) {
    URLComponents components;
    components.setQueryItems(std::move(items));
    auto text = components.percentEncodedQuery().value_or("");
    // A form body reads "+" as a blank.
    std::string out;
    // The query text is already percent-encoded apart from "+", so a value "a+b" leaves here as
    // "a%2Bb" and other characters pass through unchanged.
    for (char c : text) out += c == '+' ? std::string("%2B") : std::string(1, c);
    return out;
}

using FormReply = std::function<void(std::optional<nlohmann::json>, std::optional<Error>)>;

/// One form POST of the provider's protocol; the reply's JSON object or an
/// error (the protocol's error name as detail). Answers on the main queue.
void postForm(std::string_view path, std::vector<URLQueryItem> fields, FormReply reply) {
    const auto base = GIDSignIn::endpoint();
    // Without an endpoint the URL is nullopt and postToProvider is still called, so the caller
    // hears of it through reply.
    auto url = base.empty() ? std::nullopt : URL::make(base + std::string(path));
    detail::postToProvider(url, "application/x-www-form-urlencoded", Data::fromString(formBody(std::move(fields))),
                           [reply = std::move(reply)](detail::ProviderReply answer) {
                               if (answer.transportError) {
                                   return reply(std::nullopt, makeSignInError(SignInErrorCode::unknown,
                                                                              answer.transportError->localizedDescription()));
                               }
                               // This comes before the status check, so a reply needs a JSON
                               // object even to count as a success. That holds for the revoke
                               // request too, although its caller ignores the object.
                               if (!answer.object) {
                                   return reply(std::nullopt, makeSignInError(SignInErrorCode::unknown,
                                                                              "The provider's reply is not a JSON object"));
                               }
                               if (answer.status != 200) {
                                   const auto& parsed = *answer.object;
                                   // Here the error name is a plain text at the top level, not
                                   // nested as in the Firebase replies. parsed is const, and
                                   // nlohmann's operator[] on a const object requires the key to
                                   // exist, so contains has to come first.
                                   auto name = parsed.contains("error") && parsed["error"].is_string()
                                                   ? parsed["error"].get<std::string>()
                                                   : std::string("server_error");
                                   return reply(std::nullopt, makeSignInError(SignInErrorCode::unknown, name));
                               }
                               reply(std::move(answer.object), std::nullopt);
                           });
}

std::optional<std::string> signInText(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    // A value of another type is treated as absent, so callers need only one fallback for both
    // cases.
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::vector<std::string> splitScopes(const std::string& scope) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < scope.size()) {
        auto end = scope.find(' ', start);
        if (end == std::string::npos) end = scope.size();
        // Skips the empty pieces left by repeated blanks. For "email  profile" the ends found are
        // 5, 6 and 14; the piece at 6 is empty, and the result is "email" and "profile".
        if (end > start) out.push_back(scope.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Reading, writing and deleting the grant all use this query, so they must keep naming the same
// item. A changed account name would leave earlier grants unread and undeleted.
sec::SecDictionary itemQuery() {
    return sec::SecDictionary{{sec::kSecClass, sec::kSecClassGenericPassword},
                              {sec::kSecAttrAccount, std::string(kKeychainAccount)}};
}

std::optional<nlohmann::json> storedGrant() { return detail::readKeychainJSON(itemQuery()); }

void forgetGrant() { sec::SecItemDelete(itemQuery()); }

/// The sheet: the authorisation page in a web view, and a cancel button.
/// It listens for the redirect address and hands the outcome back.
class SignInSheet : public ui::ViewController, public web::WebViewNavigationDelegate {
public:
    SignInSheet(URL page, std::string state) : page_(std::move(page)), state_(std::move(state)) {}

    void viewDidLoad() override {
        auto root = view();
        root->setAccessibilityIdentifier(std::string(GIDSignIn::sheetIdentifier));
        auto cancel = std::make_shared<ui::Button>(ui::Rect{16, 44, 80, 44});
        cancel->setTitle("Cancel");
        cancel->setAccessibilityIdentifier(std::string(GIDSignIn::cancelIdentifier));
        // The button's handler holds the sheet weakly. A strong pointer would tie the sheet to a
        // button inside its own view, and neither would be released.
        std::weak_ptr<SignInSheet> weak = weakAs<SignInSheet>();
        cancel->addTarget(
            [weak](ui::Control&) {
                if (auto self = weak.lock()) self->finish(std::nullopt, makeSignInError(SignInErrorCode::canceled));
            },
            ui::ControlEvent::touchUpInside);
        root->addSubview(cancel);
        const auto bounds = root->bounds();
        // The button ends at 44 + 44 = 88, so a web view starting at 96 leaves a gap of 8. With a
        // root 800 high the web view gets 800 - 96 = 704.
        web_ = std::make_shared<web::WebView>(ui::Rect{0, 96, bounds.size.width, bounds.size.height - 96},
                                              web::WebViewConfiguration{});
        web_->setAccessibilityIdentifier(std::string(GIDSignIn::webViewIdentifier));
        // shared_from_this needs the sheet to be owned by a shared_ptr already, which is why
        // signIn creates it with make_shared. The cast goes across from the controller base to the
        // delegate base.
        web_->navigationDelegate = std::dynamic_pointer_cast<web::WebViewNavigationDelegate>(shared_from_this());
        root->addSubview(web_);
        web_->load(URLRequest(page_));
    }

    void decidePolicyForNavigationAction(web::WebView&, const web::NavigationAction& action,
                                         std::function<void(web::NavigationActionPolicy)> decide) override {
        const auto& url = action.request.url();
        const bool isRedirect =
            url && url->absoluteString().rfind(std::string(GIDSignIn::redirectURI), 0) == 0;
        if (!isRedirect) return decide(web::NavigationActionPolicy::allow);
        // The redirect only carries the answer and is not a page to show. decide is called once on
        // either path, and here before finish begins to take the sheet down.
        decide(web::NavigationActionPolicy::cancel);
        auto components = URLComponents::make(*url);
        std::optional<std::string> code, error, state;
        for (const auto& item : components ? components->queryItems().value_or(std::vector<URLQueryItem>{})
                                           : std::vector<URLQueryItem>{}) {
            // If a name is repeated, the last value is the one kept.
            if (item.name == "code") code = item.value;
            if (item.name == "error") error = item.value;
            if (item.name == "state") state = item.value;
        }
        // The state ties the answer to the request this sheet sent. It is checked before anything
        // else is believed, so even "access_denied" with the wrong state is a mismatch, and a
        // redirect without a state does not match either.
        if (state != state_) return finish(std::nullopt, makeSignInError(SignInErrorCode::unknown, "state mismatch"));
        // A refusal on the provider's page is reported just like a tap on Cancel.
        if (error == std::optional<std::string>("access_denied")) {
            return finish(std::nullopt, makeSignInError(SignInErrorCode::canceled));
        }
        // An empty code is treated as a missing one. The provider's error name, if there is one,
        // becomes the detail.
        if (error || !code || code->empty()) {
            return finish(std::nullopt, makeSignInError(SignInErrorCode::unknown, error.value_or("no code")));
        }
        finish(code, std::nullopt);
    }

    void didFailNavigation(web::WebView&, const Error& error) override {
        finish(std::nullopt, makeSignInError(SignInErrorCode::unknown, error.localizedDescription()));
    }

private:
    void finish(std::optional<std::string> code, std::optional<Error> error) {
        // Only the first outcome counts. A tap on Cancel or a failed navigation that follows the
        // redirect is ignored, so the shared instance hears from a sheet once.
        if (done_) return;
        done_ = true;
        // Keeps the sheet alive until the dismissal has ended. The result is passed on only then,
        // so the delegate is not called while the sheet is still closing.
        auto keep = shared_from_this();
        dismiss(true, [code = std::move(code), error = std::move(error), keep] {
            GIDSignIn::sharedInstance().finishAuthorization(code, error);
        });
    }

    URL page_;
    std::string state_;
    std::shared_ptr<web::WebView> web_;
    bool done_ = false;
};

}  // namespace

Error makeSignInError(SignInErrorCode code, std::string detail) {
    Error::UserInfo info{{std::string(NSLocalizedDescriptionKey), JSONNode(describeSignInCode(code))}};
    // The detail key is present only when there is a text for it; the localized description
    // depends on the code alone.
    if (!detail.empty()) info.emplace("GIDSignInErrorDetail", JSONNode(std::move(detail)));
    return Error(std::string(SignInErrorDomain), static_cast<long>(code), std::move(info));
}

GIDSignIn& GIDSignIn::sharedInstance() {
    static GIDSignIn* instance = [] {
        // A reset assigns a fresh object over the old one. References to the shared instance stay
        // valid, but the delegate, scopes, presenter and current user all have to be set again.
        registerResetHook("platform.services.GoogleSignIn", [] { sharedInstance() = GIDSignIn(); });
        return new GIDSignIn();
    }();
    return *instance;
}

void GIDSignIn::setEndpoint(std::string baseURL) {
    std::lock_guard lock(signInEndpointMutex());
    signInEndpointValue() = std::move(baseURL);
}

std::string GIDSignIn::endpoint() {
    std::lock_guard lock(signInEndpointMutex());
    return signInEndpointValue();
}

void GIDSignIn::tellSignIn(std::shared_ptr<GIDGoogleUser> user, std::optional<Error> error) {
    signInOnMain([user = std::move(user), error = std::move(error)] {
        // The delegate is looked up when the job runs, not when it is queued, so one released in
        // between is not called.
        if (auto target = sharedInstance().delegate.lock()) target->didSignIn(user, error);
    });
}

void GIDSignIn::signIn() {
    SDKCallLog::record(kSignInSDK, "signIn", scopes);
    auto presenter = presentingViewController.lock();
    const auto base = endpoint();
    auto components = base.empty() ? std::nullopt : URLComponents::make(base + std::string(authorizePath));
    // Without a presenter there is nowhere to show the sheet, and without an endpoint no page to
    // load. Both end in the same error, still delivered through the main queue.
    if (!presenter || !components) {
        return tellSignIn(nullptr, makeSignInError(SignInErrorCode::unknown, "no presenter or no provider"));
    }
    std::string scope;
    // Joins with single blanks and none in front: "email" and "profile" give "email profile", the
    // form splitScopes takes apart again.
    for (const auto& s : scopes) scope += (scope.empty() ? "" : " ") + s;
    // The same value goes into the address and into the sheet, which compares it with the one that
    // comes back. Making a second value for either would fail every redirect.
    pendingState_ = randomState();
    components->setQueryItems(std::vector<URLQueryItem>{{"client_id", clientID},
                                                        {"redirect_uri", std::string(redirectURI)},
                                                        {"response_type", "code"},
                                                        {"scope", scope},
                                                        {"state", pendingState_},
                                                        {"access_type", "offline"}});
    auto url = components->url();
    if (!url) return tellSignIn(nullptr, makeSignInError(SignInErrorCode::unknown, "bad authorisation address"));
    auto sheet = std::make_shared<SignInSheet>(*url, pendingState_);
    sheet->modalPresentationStyle = ui::ModalPresentationStyle::fullScreen;
    presenter->present(sheet, true);
}

void GIDSignIn::finishAuthorization(std::optional<std::string> code, std::optional<Error> error) {
    // An error wins over a code. If both are missing, the delegate gets the unknown error, so it
    // always has a reason when there is no user.
    if (error || !code) return tellSignIn(nullptr, error.value_or(makeSignInError(SignInErrorCode::unknown)));
    std::vector<URLQueryItem> fields{{"grant_type", "authorization_code"},
                                     {"code", *code},
                                     {"client_id", clientID},
                                     {"redirect_uri", std::string(redirectURI)}};
    // The audience is sent only when a server client ID has been set.
    if (!serverClientID.empty()) fields.push_back({"audience", serverClientID});
    postForm(tokenPath, std::move(fields), [](std::optional<nlohmann::json> reply, std::optional<Error> error) {
        auto& self = sharedInstance();
        auto access = reply ? signInText(*reply, "access_token") : std::nullopt;
        // A 200 reply without an access token also ends here. In that case postForm gave no error,
        // so an unknown one is made.
        if (error || !access) return self.tellSignIn(nullptr, error.value_or(makeSignInError(SignInErrorCode::unknown)));
        auto user = std::make_shared<GIDGoogleUser>();
        user->accessToken = *access;
        // The refresh token may be missing; the empty text left in its place makes disconnect fall
        // back to the access token.
        user->refreshToken = signInText(*reply, "refresh_token").value_or("");
        user->grantedScopes = splitScopes(signInText(*reply, "scope").value_or(""));
        user->serverAuthCode = signInText(*reply, "server_code");
        const auto idToken = signInText(*reply, "id_token").value_or("");
        const auto lastDot = idToken.rfind('.');
        user->email = lastDot == std::string::npos ? std::string() : idToken.substr(lastDot + 1);
        // The grant is stored and the current user set before the delegate is called, so the
        // delegate already finds both in place.
        self.store(*user);
        self.currentUser_ = user;
        // Called directly and not through tellSignIn, because postForm already answers on the main
        // queue.
        if (auto target = self.delegate.lock()) target->didSignIn(user, std::nullopt);
    });
}

void GIDSignIn::store(const GIDGoogleUser& user) {
    // restorePreviousSignIn reads these same four keys, so a renamed key must change in both
    // places. The server auth code is not stored, and a restored user does not get one.
    nlohmann::json grant{{"email", user.email},
                         {"scopes", user.grantedScopes},
                         {"access_token", user.accessToken},
                         {"refresh_token", user.refreshToken}};
    detail::writeKeychainJSON(itemQuery(), grant);
}

void GIDSignIn::restorePreviousSignIn() {
    SDKCallLog::record(kSignInSDK, "restorePreviousSignIn");
    auto grant = storedGrant();
    // No grant is the normal case for someone who has not signed in or has disconnected, and it
    // has its own code to tell it from real failures.
    if (!grant) return tellSignIn(nullptr, makeSignInError(SignInErrorCode::hasNoAuthInKeychain));
    auto user = std::make_shared<GIDGoogleUser>();
    // Missing or mistyped fields become empty texts and do not stop the restore. The tokens are
    // taken as stored, with no request to see whether they still work.
    user->email = signInText(*grant, "email").value_or("");
    user->accessToken = signInText(*grant, "access_token").value_or("");
    user->refreshToken = signInText(*grant, "refresh_token").value_or("");
    if (auto it = grant->find("scopes"); it != grant->end() && it->is_array()) {
        for (const auto& s : *it) {
            // Entries that are not text are skipped, because get<std::string> would throw on them.
            if (s.is_string()) user->grantedScopes.push_back(s.get<std::string>());
        }
    }
    // Set at once, while the delegate is told later on the main queue.
    currentUser_ = user;
    tellSignIn(user, std::nullopt);
}

void GIDSignIn::disconnect() {
    SDKCallLog::record(kSignInSDK, "disconnect");
    // The user and the stored grant are removed before the request, so the app is signed out
    // locally even if the revocation fails. The old user lives on in the callbacks for the
    // delegate.
    auto user = std::exchange(currentUser_, nullptr);
    forgetGrant();
    // The refresh token is preferred and the access token used when it is empty. Without a current
    // user the text is empty, and the delegate is told of success with a null user and no request.
    const auto revokeToken = user ? (user->refreshToken.empty() ? user->accessToken : user->refreshToken) : "";
    if (revokeToken.empty()) {
        signInOnMain([user] {
            if (auto target = sharedInstance().delegate.lock()) target->didDisconnect(user, std::nullopt);
        });
        return;
    }
    postForm(revokePath, {{"token", revokeToken}}, [user](std::optional<nlohmann::json>, std::optional<Error> error) {
        // An error here concerns only the request to the provider; the local sign-out has already
        // taken place.
        if (auto target = sharedInstance().delegate.lock()) target->didDisconnect(user, error);
    });
}

}  // namespace platform::services
