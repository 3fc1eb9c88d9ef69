/*
 * Keeps one in-memory store of property-list values per keychain root. Lookups and changes take
 * the store's own mutex, while a separate static mutex guards the table of stores.
 */
#include "platform/foundation/UbiquitousKeyValueStore.hpp"

#include <map>
#include <string>

#include "platform/core/WorldPaths.hpp"

namespace platform {

std::shared_ptr<UbiquitousKeyValueStore> UbiquitousKeyValueStore::defaultStore() {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<UbiquitousKeyValueStore>> stores;
    std::lock_guard lock(mutex);
    // operator[] inserts an empty pointer for a root not seen before, which the next line fills,
    // so later calls under that root share one store.
    auto& store = stores[worldPaths().keychainRoot.string()];
    if (!store) store = std::make_shared<UbiquitousKeyValueStore>();
    return store;
}

std::optional<PropertyList> UbiquitousKeyValueStore::object(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void UbiquitousKeyValueStore::set(std::optional<PropertyList> value, std::string_view key) {
    std::lock_guard lock(mutex_);
    if (value) {
        values_.insert_or_assign(std::string(key), std::move(*value));
    } else if (const auto found = values_.find(key); found != values_.end()) {
        values_.erase(found);
    }
}

}  // namespace platform
