/*
 * Gathers the permission questions and requests of onboarding into one set of replaceable
 * functions. Callers reach it through current(), and the default functions pass each call on to
 * the app's managers or the platform's contact store.
 */
#include "QuorvoOnboarding/OnboardingPermissionAccess.hpp"

#include <memory>
#include <optional>

#include "QuorvoApp/PushNotificationsManager.hpp"
#include "QuorvoManagers/ContactsManager.hpp"
#include "platform/system/ContactStore.hpp"
#include "platform/core/ResetHooks.hpp"

namespace quorvo::onboarding {
namespace {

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
        // The two enumerations list the platform's statuses in its order.
        return static_cast<ContactsAuthorization>(platform::system::ContactStore::authorizationStatus());
    };
    access.requestContacts = [](std::function<void()> answered) {
        managers::ContactsManager::shared()->requestPermission(std::move(answered));
    };
    return access;
}

}  // namespace

OnboardingPermissionAccess& OnboardingPermissionAccess::current() {
    static OnboardingPermissionAccess* value = [] {
        auto* made = new OnboardingPermissionAccess(live());
        // The reset assigns into the same object, so references obtained earlier stay valid and
        // see the default functions again. The object is never deleted, which keeps the pointer
        // held by the hook usable.
        platform::registerResetHook("QuorvoOnboarding.OnboardingPermissionAccess", [made] { *made = live(); });
        return made;
    }();
    return *value;
}

}  // namespace quorvo::onboarding
