#pragma once
// The iCloud key-value store (`NSUbiquitousKeyValueStore.default`): property
// values under text keys that follow the user's iCloud account. The stand-in
// keeps the values in memory, one set per device (per keychain root of the
// world paths): a new test world starts empty, and a reinstall keeps them,
// as the account outlives the app.
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/foundation/PropertyList.hpp"

namespace platform {

class UbiquitousKeyValueStore {
public:
    static std::shared_ptr<UbiquitousKeyValueStore> defaultStore();

    std::optional<PropertyList> object(std::string_view key) const;
    /// Setting nothing removes the entry.
    void set(std::optional<PropertyList> value, std::string_view key);
    void removeObject(std::string_view key) { set(std::nullopt, key); }
    /// Always true here: there is no account to reach.
    bool synchronize() { return true; }

    UbiquitousKeyValueStore() = default;

private:
    mutable std::mutex mutex_;
    PropertyList::Dictionary values_;
};

}  // namespace platform
