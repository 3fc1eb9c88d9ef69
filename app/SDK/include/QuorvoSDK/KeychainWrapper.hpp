#pragma once
// The app API client's keychain items: generic passwords keyed by their
// account attribute alone (no service, no access group, not synchronised).
// Removing an item also removes its copy from the keychain-to-defaults
// mirror, so a later mirror run cannot bring a deleted item back.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.hpp"

namespace quorvo::sdk {

class KeychainWrapper {
public:
    enum class Accessibility { whenUnlocked, afterFirstUnlock };

    /// The item's data, or nothing when there is no such item.
    static std::optional<platform::Data> data(std::string_view account);
    /// Replaces the item: deletes an existing one, then adds the new one.
    /// False when the keychain refused the write.
    static bool set(const platform::Data& data, std::string_view account,
                    Accessibility accessibility = Accessibility::whenUnlocked);
    /// Deletes the item and forgets its mirror copy. False when the keychain
    /// reported an error other than "not found".
    static bool remove(std::string_view account);

    KeychainWrapper() = delete;
};

}  // namespace quorvo::sdk
