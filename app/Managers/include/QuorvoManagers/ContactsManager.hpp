#pragma once
// Keeps the one address-book entry that carries the recording line's access
// number: asks for contacts access (announcing every answer with
// "ContactsManager.NotificationPermissionChanged" on the main queue),
// deletes contacts by name or by phone number, and replaces the entry with a
// fresh one. It decides nothing about the entry's name, number or picture:
// the access-numbers manager passes them in. Every refusal and failure is
// one line printed to standard output; callers are never told.
//
//   ContactsManager::shared()->requestPermission([] { /* on main */ });
//   ContactsManager::shared()->replaceContact("Quorvo Access", "+18885550142", Image::named("Icon.Square"));
//
// Threading: call from the main queue. Deleting by number runs on a global
// queue of user-initiated priority; each operation opens its own store.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/uikit/Image.hpp"

namespace quorvo::managers {

class ContactsManager {
public:
    static constexpr std::string_view notificationPermissionChanged = "ContactsManager.NotificationPermissionChanged";

    static std::shared_ptr<ContactsManager> shared();

    /// Asks the system; whatever the answer (an error included), posts the
    /// notification on the main queue and then calls `completion`.
    void requestPermission(std::function<void()> completion = nullptr);
    /// Deletes every contact the store matches by `name`, in the store's
    /// order, stopping at the first failure.
    void deleteContactsNamed(const std::string& name);
    /// Deletes, in the background, every contact one of whose numbers ends
    /// in the same last 10 digits as `phoneNumber` (the whole digits when
    /// shorter), except contacts whose given name is `excludingName`.
    void deleteContactsWithNumber(const std::string& phoneNumber,
                                  const std::optional<std::string>& excludingName = std::nullopt);
    /// Deletes by name, queues the deletion by number (this name excluded)
    /// and saves a new contact: given name `name`, one number labelled with
    /// the app's short name, the image's PNG bytes when it has them.
    void replaceContact(const std::string& name, const std::string& phoneNumber,
                        const std::optional<platform::ui::Image>& image);
};

}  // namespace quorvo::managers
