#include "QuorvoOnboarding/OnboardingPermissionAccess.hpp"

#include <memory>
#include <optional>

#include "QuorvoApp/PushNotificationsManager.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/ResetHooks.hpp"

namespace quorvo::onboarding {
namespace {

struct Contacts {
    std::function<ContactsAuthorization()> status;
    std::function<void(std::function<void()>)> request;
};

Contacts& installedContacts() {
    static Contacts contacts;
    return contacts;
}

OnboardingPermissionAccess live() {
    OnboardingPermissionAccess access;
    access.notificationsDecided = [](OnboardingPermissionAccess::Answer answer) {
        app::PushNotificationsManager::shared()->fetchAuthorizationStatus(std::move(answer));
    };
    access.notificationsGranted = [](OnboardingPermissionAccess::Answer answer) {
        app::PushNotificationsManager::shared()->fetchPermissionState(std::move(answer));
    };
    access.requestNotifications = [](std::function<void()> delivered) {
        app::PushNotificationsManager::shared()->requestPermission(
            [delivered = std::move(delivered)](std::optional<platform::Data>) { delivered(); });
    };
    access.contactsStatus = [] {
        const auto& installed = installedContacts();
        return installed.status ? installed.status() : ContactsAuthorization::notDetermined;
    };
    access.requestContacts = [](std::function<void()> answered) {
        const auto& installed = installedContacts();
        if (!installed.request) {
            platform::console::print(std::string(OnboardingPermissionAccess::noContactsLine));
            return;
        }
        installed.request(std::move(answered));
    };
    return access;
}

}  // namespace

OnboardingPermissionAccess& OnboardingPermissionAccess::current() {
    static OnboardingPermissionAccess* value = [] {
        auto* made = new OnboardingPermissionAccess(live());
        platform::registerResetHook("QuorvoOnboarding.OnboardingPermissionAccess", [made] { *made = live(); });
        return made;
    }();
    return *value;
}

void OnboardingPermissionAccess::installContacts(std::function<ContactsAuthorization()> status,
                                                 std::function<void(std::function<void()>)> request) {
    installedContacts() = {std::move(status), std::move(request)};
}

}  // namespace quorvo::onboarding
