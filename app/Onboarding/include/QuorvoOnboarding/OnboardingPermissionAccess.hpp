#pragma once
// What the onboarding's permission screens ask of the device, in one value:
// the notification permission through the push-notifications manager (is it
// decided, is it granted, ask for it with a token handler waiting), and the
// contacts permission through the contacts manager (its status, and a
// request whose continuation runs on the main queue after the manager has
// posted "ContactsManager.NotificationPermissionChanged").
//
// `current()` starts with the live members (the push-notifications manager,
// the contact store's status and the contacts manager); tests replace single
// members. Main thread only; the value resets with the world.
#include <functional>
#include <string_view>

namespace quorvo::onboarding {

/// The system's contacts authorisation (CNAuthorizationStatus), in the
/// platform's order.
enum class ContactsAuthorization { notDetermined, restricted, denied, authorized, limited };

struct OnboardingPermissionAccess {
    using Answer = std::function<void(bool)>;

    /// Answers on main: denied, authorised or ephemeral (decided).
    std::function<void(Answer)> notificationsDecided;
    /// Answers on main: authorised or ephemeral (granted).
    std::function<void(Answer)> notificationsGranted;
    /// Appends `delivered` to the push manager's token handlers (it runs on
    /// main when a token, or none, is delivered) and asks the system with
    /// alert, sound and badge.
    std::function<void(std::function<void()> delivered)> requestNotifications;
    std::function<ContactsAuthorization()> contactsStatus;
    /// The contacts manager's request; `answered` runs on main after the
    /// manager's notification.
    std::function<void(std::function<void()> answered)> requestContacts;

    /// The value the screens use.
    static OnboardingPermissionAccess& current();
};

}  // namespace quorvo::onboarding
