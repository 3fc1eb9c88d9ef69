/*
 * Models the device's notification centre and its push registration. UserNotificationCenter keeps
 * the user's permission and takes notifications through receive, which asks the delegate, or
 * addDelivered, which does not; present then sets the badge, records the sound, draws the banner
 * and lists the notification until a tap or removal. PushRegistration gives the app a token that
 * is scripted, kept in the keychain, made here or issued by the push service, and signs proofs
 * with its key. Each class guards its state with its own lock_ and releases it before calling the
 * app; functions ending in Locked need it held.
 */
#include "platform/services/UserNotifications.hpp"

#include <array>
#include <filesystem>
#include <fstream>
#include <utility>

#include <fmt/core.h>

#include "platform/app/Application.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/PermissionPrompts.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/KeptPermission.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/core/WorldPaths.hpp"
#include "platform/foundation/AtomicFile.hpp"
#include "platform/foundation/NlohmannJSON.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/security/SecConstants.hpp"
#include "platform/security/SecItem.hpp"
#include "platform/security/SecRandom.hpp"
#include "platform/uikit/NotificationBanners.hpp"
#include "platform/uikit/UIEffectLog.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/services/RemoteNotifications.hpp"
#include "KeychainJSON.hpp"
#include "ProviderPost.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace platform::services {
namespace {

namespace sec = platform::security;

// The kept status is stored under these names; after a change to one, a record with the old name
// no longer reads as an answer and the user is asked again.
constexpr KeptNames<AuthorizationStatus, 5> statusNames{{
    {AuthorizationStatus::notDetermined, "notDetermined"},
    {AuthorizationStatus::denied, "denied"},
    {AuthorizationStatus::authorized, "authorized"},
    {AuthorizationStatus::provisional, "provisional"},
    {AuthorizationStatus::ephemeral, "ephemeral"},
}};

// The system's notification alert, titled with the application's name.
PermissionPrompt notificationsPrompt() {
    // Used without quotation marks when CFBundleName is missing or not a text; the name Notes
    // gives “Notes” Would Like to Send You Notifications.
    std::string app = "The app";
    if (const auto* name = Bundle::main()->object("CFBundleName")) {
        if (const auto* text = name->get_if<std::string>()) app = "\u201C" + *text + "\u201D";
    }
    return {"notifications", app + " Would Like to Send You Notifications",
            "Notifications may include alerts, sounds, and icon badges. These can be configured in Settings.",
            {{"Don\u2019t Allow", PermissionAnswer::deny}, {"Allow", PermissionAnswer::allow}}};
}

Data randomBytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    // Stops the program instead of going on, as a token or key from bytes that were not filled
    // could be all zeros.
    if (sec::SecRandomCopyBytes(sec::kSecRandomDefault, bytes.size(), bytes.data()) != sec::errSecSuccess) {
        fatalError("PushRegistration: no secure random bytes for the device token");
    }
    return Data(std::move(bytes));
}

// Part of the lookup of every kept item: changing it would leave stored tokens unfound, and
// registration would start anew.
constexpr std::string_view keychainService = "platform.PushRegistration";

// The installation's name: the keychain account its token and key are kept
// under. The name alone (not a secret) is kept in the container, so a
// reinstall (a new container) gets a new token while the keychain stays:
// Library/PushRegistration/installation.
std::string installationName(const std::filesystem::path& root) {
    // Without a container nothing is read, written or deleted here, and all such runs share one
    // account name.
    if (root.empty()) return "no-container";
    const auto file = root / "Library" / "PushRegistration" / "installation";
    std::error_code ec;
    // Earlier builds kept the token and its key in the clear here; the
    // installation registers anew.
    std::filesystem::remove(file.parent_path() / "device-token.json", ec);
    if (std::ifstream in(file); in) {
        std::string kept;
        std::getline(in, kept);
        // Takes only what is written below, 32 lowercase hex digits; a cut or edited file counts
        // as a new installation, and the old keychain item is deleted.
        if (kept.size() == 32 && kept.find_first_not_of("0123456789abcdef") == std::string::npos) return kept;
    }
    // A new installation: the token and key an earlier one (this phone's
    // app before a reinstall) left in the keychain go.
    (void)sec::SecItemDelete(sec::SecDictionary{{sec::kSecClass, sec::kSecClassGenericPassword},
                                                {sec::kSecAttrService, std::string(keychainService)}});
    const auto made = randomBytes(16).hexString();
    std::filesystem::create_directories(file.parent_path(), ec);
    // A failed write is only logged: the name still serves this run through installationAccount_,
    // but the next start finds no valid name, makes another and deletes the token kept under this
    // one.
    if (auto error = writeFileAtomically(file, made); error) {
        console::log(console::Level::error, "cannot keep the installation's name: " + error.message(),
                     "PushRegistration");
    }
    return made;
}

sec::SecDictionary installationItem(const std::string& account) {
    return sec::SecDictionary{{sec::kSecClass, sec::kSecClassGenericPassword},
                              {sec::kSecAttrService, std::string(keychainService)},
                              {sec::kSecAttrAccount, account}};
}

// Tests the type first, because get_ref throws on a JSON value that is no string; 64 digits are 32
// bytes.
bool isHex64(const nlohmann::json& value) {
    return value.is_string() && value.get_ref<const std::string&>().size() == 64 &&
           value.get_ref<const std::string&>().find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::optional<PushRegistration::Installation> keptInstallation(const std::string& account) {
    const auto kept = detail::readKeychainJSON(installationItem(account));
    if (!kept) return std::nullopt;
    const auto& root = *kept;
    // value() gives null for a missing member, which fails its test, so an incomplete record
    // counts as none at all and fromHexString below only sees checked digits.
    if (!isHex64(root.value("token", nlohmann::json())) ||
        !isHex64(root.value("key", nlohmann::json())) || !root.value("proofs", nlohmann::json()).is_number_integer()) {
        return std::nullopt;
    }
    return PushRegistration::Installation{*Data::fromHexString(root["token"].get<std::string>()),
                                          root["key"].get<std::string>(), root["proofs"].get<std::int64_t>()};
}

void keepInstallation(const std::string& account, const PushRegistration::Installation& installation) {
    const nlohmann::json kept{
        {"token", installation.token.hexString()}, {"key", installation.key}, {"proofs", installation.proofs}};
    if (const auto status = detail::writeKeychainJSON(installationItem(account), kept); status != sec::errSecSuccess) {
        console::log(console::Level::error, "cannot keep the device token: status " + std::to_string(status),
                     "PushRegistration");
    }
}

// HMAC-SHA256 as hex: the buffer fits the longest digest, length comes back as 32, and the result
// has 64 digits. deviceProof passes its key as the hex text, not decoded to bytes.
std::string hmacHex(std::string_view key, std::string_view text) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), mac, &length);
    return Data(std::vector<std::uint8_t>(mac, mac + length)).hexString();
}

Error registrationError(std::string description) {
    return Error("PushRegistrationErrorDomain", 1,
                 {{std::string(NSLocalizedDescriptionKey), JSONNode(std::move(description))}});
}

}  // namespace

UserNotificationCenter& UserNotificationCenter::current() {
    static UserNotificationCenter* made = [] {
        auto* value = new UserNotificationCenter();
        registerResetHook("platform.services.UserNotificationCenter", [value] { value->reset(); });
        return value;
    }();
    return *made;
}

// Nothing kept, or a record that does not read as an answer: not
// determined, so the user is asked again.
UserNotificationCenter::UserNotificationCenter()
    : status_("UserNotifications", statusNames, AuthorizationStatus::notDetermined,
              AuthorizationStatus::notDetermined) {}

void UserNotificationCenter::getNotificationSettings(std::function<void(NotificationSettings)> completion) {
    // Read now, so the completion gets the status at the time of the call; it runs on a global
    // queue, not the main one.
    const NotificationSettings settings{authorizationStatus()};
    DispatchQueue::global().async([completion = std::move(completion), settings] { completion(settings); });
}

// Only an undetermined status prompts. The answer then comes from the user through
// PermissionPrompts or from the scripted fields; otherwise the kept status answers without a
// prompt. In each case the completion runs on a global queue.
void UserNotificationCenter::requestAuthorization(unsigned options,
                                                  std::function<void(bool, std::optional<Error>)> completion) {
    bool prompting = false;
    bool scripted = false;
    {
        // The lock ends with this block, before the alert is asked, because the answer's callback
        // takes it again.
        std::lock_guard guard(lock_);
        requests_.push_back(options);
        if (status_.current() == AuthorizationStatus::notDetermined) {
            ++prompts_;
            prompting = true;
            scripted = answerScripted_;
        }
    }
    // Without a scripted answer the user answers the system alert (when the
    // prompts are interactive).
    if (prompting && !scripted &&
        PermissionPrompts::ask(notificationsPrompt(), [this, completion](PermissionAnswer answer) {
            {
                std::lock_guard guard(lock_);
                status_.keep(answer == PermissionAnswer::allow ? AuthorizationStatus::authorized
                                                                    : AuthorizationStatus::denied);
            }
            DispatchQueue::global().async([completion, answer] { completion(answer == PermissionAnswer::allow, std::nullopt); });
        })) {
        // ask took the question, so its callback completes the request; when it returns false the
        // scripted fields below decide.
        return;
    }
    bool granted = false;
    std::optional<Error> error;
    {
        std::lock_guard guard(lock_);
        if (prompting) {
            if (answerError_) {
                // With a scripted error the status stays undetermined, so the next request prompts
                // again.
                error = answerError_;
            } else {
                // Also the path for a prompt nobody is asked and nobody scripted; after reset()
                // answerGranted_ is true, so that one is granted.
                status_.keep(answerGranted_ ? AuthorizationStatus::authorized : AuthorizationStatus::denied);
            }
        }
        const auto status = status_.current();
        granted = !error && (status == AuthorizationStatus::authorized || status == AuthorizationStatus::ephemeral ||
                             status == AuthorizationStatus::provisional);
    }
    DispatchQueue::global().async([completion = std::move(completion), granted, error] { completion(granted, error); });
}

void UserNotificationCenter::setAuthorizationStatus(AuthorizationStatus status) {
    std::lock_guard guard(lock_);
    status_.keep(status);
}

AuthorizationStatus UserNotificationCenter::authorizationStatus() const {
    std::lock_guard guard(lock_);
    return status_.current();
}

void UserNotificationCenter::scriptAuthorizationAnswer(bool granted, std::optional<Error> error) {
    std::lock_guard guard(lock_);
    answerGranted_ = granted;
    answerError_ = std::move(error);
    // Keeps the system alert away from now until reset, even when prompts are interactive.
    answerScripted_ = true;
}

int UserNotificationCenter::promptsShown() const {
    std::lock_guard guard(lock_);
    return prompts_;
}

std::vector<unsigned> UserNotificationCenter::authorizationRequests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

std::optional<unsigned> UserNotificationCenter::receive(UserNotification notification) {
    auto target = delegate.lock();
    if (!target) return std::nullopt;
    // The delegate may keep the completion and answer later, as the system
    // lets it.
    struct Answer {
        bool returned = false;
        bool answered = false;
        std::optional<unsigned> options;
    };
    // Shared by receive and the completion, which may outlive the call: returned tells an early
    // answer from a late one, and answered lets only the first count.
    auto answer = std::make_shared<Answer>();
    target->willPresent(notification, [answer, notification](unsigned options) {
        if (std::exchange(answer->answered, true)) return;
        if (!answer->returned) {
            // Answered inside willPresent: receive itself presents it below and returns the
            // options.
            answer->options = options;
            return;
        }
        // A late answer is presented from here, as receive has already returned nothing to its
        // caller.
        DispatchQueue::main().async(
            [notification, options] { UserNotificationCenter::current().present(notification, options, true); });
    });
    answer->returned = true;
    if (answer->options) present(std::move(notification), *answer->options, true);
    return answer->options;
}

void UserNotificationCenter::addDelivered(UserNotification notification) {
    using namespace NotificationOptions;
    // All options are on because no delegate was asked, and no banner is drawn.
    present(std::move(notification), badge | sound | alert, false);
}

// What the options let a notification do: set the badge, play its sound,
// and (with an alert to show) join the list and, over the app, draw the
// banner, whose tap opens it.
void UserNotificationCenter::present(UserNotification notification, unsigned options, bool banner) {
    if ((options & NotificationOptions::badge) && notification.badge) {
        app::Application::shared()->setApplicationIconBadgeNumber(*notification.badge);
    }
    if ((options & NotificationOptions::sound) && notification.sound) {
        const auto& sound = *notification.sound;
        ui::UIEffectLog::record({"notification.sound",
                                 {{"identifier", notification.identifier},
                                  {"name", sound.name},
                                  {"critical", sound.critical ? "1" : "0"},
                                  {"volume", fmt::format("{}", sound.volume)}}});
    }
    // A notification without an alert has had its badge and sound handled by now; it just never
    // joins the list.
    if (!(options & NotificationOptions::alert) || !notification.hasAlert()) return;
    if (banner) {
        ui::NotificationBanners::show({notification.identifier, notification.title, notification.subtitle,
                                       notification.body},
                                      [notification] { UserNotificationCenter::current().tap(notification); });
    }
    std::lock_guard guard(lock_);
    delivered_.push_back(std::move(notification));
}

std::vector<UserNotification> UserNotificationCenter::deliveredNotifications() const {
    std::lock_guard guard(lock_);
    return delivered_;
}

void UserNotificationCenter::removeAllDeliveredNotifications() {
    {
        std::lock_guard guard(lock_);
        delivered_.clear();
    }
    ui::NotificationBanners::withdrawAll();
}

void UserNotificationCenter::tap(const UserNotification& notification, std::optional<std::string> actionIdentifier) {
    {
        // Removed before the delegate hears of the tap, so a delegate that asks for the delivered
        // list no longer finds it. Every entry with this identifier goes.
        std::lock_guard guard(lock_);
        std::erase_if(delivered_, [&](const UserNotification& n) { return n.identifier == notification.identifier; });
    }
    ui::NotificationBanners::withdraw(notification.identifier);
    // Called without the lock, so the delegate may use the centre's methods.
    if (auto target = delegate.lock()) target->didReceive(notification, std::move(actionIdentifier));
}

void UserNotificationCenter::reset() {
    std::lock_guard guard(lock_);
    // A reset is a device erased: the stored answer goes too.
    status_.forget();
    answerGranted_ = true;
    answerError_.reset();
    answerScripted_ = false;
    prompts_ = 0;
    requests_.clear();
    delivered_.clear();
    delegate.reset();
}

PushRegistration& PushRegistration::shared() {
    static PushRegistration* made = [] {
        auto* value = new PushRegistration();
        registerResetHook("platform.services.PushRegistration", [value] { value->reset(); });
        return value;
    }();
    return *made;
}

// Sources are tried in order: scripted failure, scripted token, the kept installation, then a new
// token, made here without an endpoint or asked of the push service. Results reach the app's
// callbacks on the main queue.
void PushRegistration::registerForRemoteNotifications() {
    std::optional<Data> token;
    std::optional<Error> failure;
    const auto endpoint = PushServiceConnection::shared().endpoint();
    bool ask = false;
    {
        std::lock_guard guard(lock_);
        ++registrations_;
        failure = failure_;
        if (!failure) {
            if (token_) {
                token = *token_;
            } else if (auto& kept = installationLocked()) {
                token = kept->token;
            } else if (endpoint.empty()) {
                // No push service to ask: the device's own, which no
                // service knows (nothing can be sent to it).
                installation_ = Installation{randomBytes(32), randomBytes(32).hexString(), 0};
                keepLocked();
                token = installation_->token;
            } else {
                // A second call while a request is open sends none; the one reply answers both.
                ask = !asking_;
                asking_ = true;
            }
            // Makes the token visible to deliveredToken, without which collectIfDue asks for
            // nothing.
            if (token) delivered_ = token;
        }
    }
    if (ask) {
        // The push service issues the token with its key, to this phone alone.
        const auto url = URL::make(endpoint + "/push/v1/register");
        detail::postToProvider(url, "application/json", Data::fromString("{}"), [this](detail::ProviderReply reply) {
            std::optional<Data> issued;
            {
                std::lock_guard guard(lock_);
                asking_ = false;
                if (!reply.transportError && reply.status == 200 && reply.object &&
                    isHex64(reply.object->value("device_token", nlohmann::json())) &&
                    isHex64(reply.object->value("device_key", nlohmann::json()))) {
                    // Goes through installationLocked again, as the container may have changed
                    // while the request was open.
                    installationLocked() = Installation{
                        *Data::fromHexString((*reply.object)["device_token"].get<std::string>()),
                        (*reply.object)["device_key"].get<std::string>(), 0};
                    keepLocked();
                    issued = delivered_ = installation_->token;
                }
            }
            // Called after the lock is released, so the callback may call back into this class.
            if (issued) {
                if (didRegisterForRemoteNotifications) didRegisterForRemoteNotifications(*issued);
            } else if (didFailToRegisterForRemoteNotifications) {
                didFailToRegisterForRemoteNotifications(
                    reply.transportError ? *reply.transportError
                                         : registrationError("The push service did not register the device"));
            }
        });
        return;
    }
    if (!token && !failure) return;  // the push service's answer delivers it
    DispatchQueue::main().async([this, token, failure] {
        if (failure) {
            if (didFailToRegisterForRemoteNotifications) didFailToRegisterForRemoteNotifications(*failure);
        } else if (didRegisterForRemoteNotifications) {
            didRegisterForRemoteNotifications(*token);
        }
    });
}

int PushRegistration::registrations() const {
    std::lock_guard guard(lock_);
    return registrations_;
}

std::optional<Data> PushRegistration::deliveredToken() const {
    std::lock_guard guard(lock_);
    return delivered_;
}

std::string PushRegistration::deviceKey() {
    std::lock_guard guard(lock_);
    const auto& kept = installationLocked();
    // Empty when no installation is kept, as with a scripted token alone.
    return kept ? kept->key : std::string();
}

std::optional<std::string> PushRegistration::deviceProof(std::string_view token, std::string_view session) {
    std::lock_guard guard(lock_);
    auto& kept = installationLocked();
    // Only the device's own token gets a proof; for another one the count does not move.
    if (!kept || kept->token.hexString() != token) return std::nullopt;
    // The count is raised and stored before the proof is made, so it carries on after a restart.
    // From 4 it goes to 5: the signed text is "fcm:", the token, ":5:" and the session, and the
    // result is "5." with 64 hex digits.
    ++kept->proofs;
    keepLocked();
    const auto count = std::to_string(kept->proofs);
    return count + "." + hmacHex(kept->key, "fcm:" + std::string(token) + ":" + count + ":" + std::string(session));
}

std::optional<PushRegistration::Installation>& PushRegistration::installationLocked() {
    const auto root = worldPaths().containerRoot;
    // Loaded on first use, after reset and when the container has changed, since the name is kept
    // inside the container; otherwise the copy in memory is used.
    if (installationAccount_.empty() || root != installationRoot_) {
        installationRoot_ = root;
        installationAccount_ = installationName(root);
        installation_ = keptInstallation(installationAccount_);
    }
    return installation_;
}

void PushRegistration::keepLocked() {
    if (installation_) keepInstallation(installationAccount_, *installation_);
}

void PushRegistration::scriptToken(Data token) {
    std::lock_guard guard(lock_);
    token_ = std::move(token);
    // Cleared because registering checks the failure first, which would hide the token.
    failure_.reset();
}

void PushRegistration::scriptFailure(Error error) {
    std::lock_guard guard(lock_);
    failure_ = std::move(error);
}

void PushRegistration::reset() {
    std::lock_guard guard(lock_);
    registrations_ = 0;
    token_.reset();
    // Only memory is cleared: the keychain item and the name file stay, and the empty account name
    // makes installationLocked read them again.
    installation_.reset();
    installationAccount_.clear();
    installationRoot_.clear();
    asking_ = false;
    delivered_.reset();
    failure_.reset();
    didRegisterForRemoteNotifications = nullptr;
    didFailToRegisterForRemoteNotifications = nullptr;
}

}  // namespace platform::services
