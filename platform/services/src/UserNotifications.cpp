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
#include "platform/security/SecRandom.hpp"
#include "platform/uikit/NotificationBanners.hpp"
#include "platform/uikit/UIEffectLog.hpp"

namespace platform::services {
namespace {

constexpr KeptNames<AuthorizationStatus, 5> statusNames{{
    {AuthorizationStatus::notDetermined, "notDetermined"},
    {AuthorizationStatus::denied, "denied"},
    {AuthorizationStatus::authorized, "authorized"},
    {AuthorizationStatus::provisional, "provisional"},
    {AuthorizationStatus::ephemeral, "ephemeral"},
}};

// The system's notification alert, titled with the application's name.
PermissionPrompt notificationsPrompt() {
    std::string app = "The app";
    if (const auto* name = Bundle::main()->object("CFBundleName")) {
        if (const auto* text = name->get_if<std::string>()) app = "\u201C" + *text + "\u201D";
    }
    return {"notifications", app + " Would Like to Send You Notifications",
            "Notifications may include alerts, sounds, and icon badges. These can be configured in Settings.",
            {{"Don\u2019t Allow", PermissionAnswer::deny}, {"Allow", PermissionAnswer::allow}}};
}

// The app's device token and the device's key at the push service, kept
// with its installation (a reinstall, a new container, gets others):
// Library/PushRegistration/device-token.json.
std::filesystem::path deviceTokenFile() {
    const auto root = worldPaths().containerRoot;
    return root.empty() ? std::filesystem::path() : root / "Library" / "PushRegistration" / "device-token.json";
}

Data secureRandomBytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    if (security::SecRandomCopyBytes(security::kSecRandomDefault, bytes.size(), bytes.data()) !=
        security::errSecSuccess) {
        fatalError("PushRegistration: no secure random bytes for the device token");
    }
    return Data(std::move(bytes));
}

// What the file keeps, or new ones kept there: the token is the device's
// address at the push service (unguessable, so that no other phone is sent
// its notifications), the key proves to the push service that the phone
// collecting them is this one (the token goes to the backend and the
// analytics reports, the key never leaves the device).
PushRegistration::Installation keptInstallation(const std::filesystem::path& file) {
    std::error_code ec;
    if (!file.empty() && std::filesystem::exists(file, ec)) {
        std::ifstream in(file);
        const auto root = nlohmann::json::parse(in, nullptr, false);
        const auto token = root.is_object() ? root.find("token") : root.end();
        const auto key = root.is_object() ? root.find("key") : root.end();
        if (token != root.end() && token->is_string() && key != root.end() && key->is_string()) {
            auto kept = Data::fromHexString(token->get<std::string>());
            auto keptKey = Data::fromHexString(key->get<std::string>());
            if (kept && kept->count() == 32 && keptKey && keptKey->count() == 32) {
                return {std::move(*kept), keptKey->hexString()};
            }
        }
    }
    PushRegistration::Installation made{secureRandomBytes(32), secureRandomBytes(32).hexString()};
    if (!file.empty()) {
        std::filesystem::create_directories(file.parent_path(), ec);
        const auto text = nlohmann::json{{"token", made.token.hexString()}, {"key", made.key}}.dump();
        if (auto error = writeFileAtomically(file, text); error) {
            console::log(console::Level::error, "cannot keep the device token: " + error.message(), "PushRegistration");
        }
    }
    return made;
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
    const NotificationSettings settings{authorizationStatus()};
    DispatchQueue::global().async([completion = std::move(completion), settings] { completion(settings); });
}

void UserNotificationCenter::requestAuthorization(unsigned options,
                                                  std::function<void(bool, std::optional<Error>)> completion) {
    bool prompting = false;
    bool scripted = false;
    {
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
        return;
    }
    bool granted = false;
    std::optional<Error> error;
    {
        std::lock_guard guard(lock_);
        if (prompting) {
            if (answerError_) {
                error = answerError_;
            } else {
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
    auto answer = std::make_shared<Answer>();
    target->willPresent(notification, [answer, notification](unsigned options) {
        if (std::exchange(answer->answered, true)) return;
        if (!answer->returned) {
            answer->options = options;
            return;
        }
        DispatchQueue::main().async(
            [notification, options] { UserNotificationCenter::current().present(notification, options, true); });
    });
    answer->returned = true;
    if (answer->options) present(std::move(notification), *answer->options, true);
    return answer->options;
}

void UserNotificationCenter::addDelivered(UserNotification notification) {
    using namespace NotificationOptions;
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
        std::lock_guard guard(lock_);
        std::erase_if(delivered_, [&](const UserNotification& n) { return n.identifier == notification.identifier; });
    }
    ui::NotificationBanners::withdraw(notification.identifier);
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

void PushRegistration::registerForRemoteNotifications() {
    std::optional<Data> token;
    std::optional<Error> failure;
    {
        std::lock_guard guard(lock_);
        ++registrations_;
        failure = failure_;
        if (!failure) {
            token = token_ ? *token_ : installationLocked().token;
            delivered_ = token;
        }
    }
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
    return installationLocked().key;
}

const PushRegistration::Installation& PushRegistration::installationLocked() {
    const auto file = deviceTokenFile();
    if (!installation_ || file != installationFile_) {
        installationFile_ = file;
        installation_ = keptInstallation(file);
    }
    return *installation_;
}

void PushRegistration::scriptToken(Data token) {
    std::lock_guard guard(lock_);
    token_ = std::move(token);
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
    installation_.reset();
    installationFile_.clear();
    delivered_.reset();
    failure_.reset();
    didRegisterForRemoteNotifications = nullptr;
    didFailToRegisterForRemoteNotifications = nullptr;
}

}  // namespace platform::services
