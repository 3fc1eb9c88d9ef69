/*
 * Persists a config and a track id, and lets several stores act as one. Configs go to user
 * defaults as JSON text, while a track id can go to user defaults, the iCloud key-value store or
 * the keychain, with nullopt standing for no value. The group forwards a save to its members and
 * answers a read from the first member that has a value, so the order of its array is the read
 * priority. Factory functions fix the key or the members of each object.
 */
#include "Arbolt_CorvaneConfig/ARBCorvaneStorage.hpp"

#include "JSONText.hpp"
#include "platform/foundation/PropertyListJSONConversion.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/UbiquitousKeyValueStore.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/security/SecItem.hpp"

namespace arbolt {
namespace sec = platform::security;

// User defaults.

std::shared_ptr<ARBCorvaneStorageUserDefaults> ARBCorvaneStorageUserDefaults::storageWithKey(std::string key) {
    // Only the config key is set, so the object serves saveConfig and savedConfig; the track id
    // calls use a separate key.
    auto storage = std::make_shared<ARBCorvaneStorageUserDefaults>();
    storage->storageKey_ = std::move(key);
    return storage;
}

std::shared_ptr<ARBCorvaneStorageUserDefaults> ARBCorvaneStorageUserDefaults::trackStorageWithKey(std::string key) {
    auto storage = std::make_shared<ARBCorvaneStorageUserDefaults>();
    storage->storageTrackIdKey_ = std::move(key);
    return storage;
}

void ARBCorvaneStorageUserDefaults::saveConfig(const std::optional<ARBConfig>& config) {
    auto defaults = platform::UserDefaults::standard();
    if (config) {
        defaults->set(platform::PropertyList(detail::jsonText(platform::JSONNode(*config))), storageKey_);
    } else {
        defaults->set(std::nullopt, storageKey_);
    }
    defaults->synchronize();
}

std::optional<ARBConfig> ARBCorvaneStorageUserDefaults::savedConfig() const {
    const auto stored = platform::UserDefaults::standard()->object(storageKey_);
    if (!stored) return std::nullopt;
    if (const auto* text = stored->stringValue()) return detail::jsonObjectFromText(*text);
    // A dictionary is accepted as well as text, although saveConfig writes text only. The object
    // can be moved out because the converted node is a local.
    if (stored->dictionaryValue()) {
        auto node = platform::jsonFromPropertyList(*stored);
        return std::move(*node.objectValue());
    }
    return std::nullopt;
}

void ARBCorvaneStorageUserDefaults::saveTrackId(const std::optional<std::string>& trackId) {
    auto defaults = platform::UserDefaults::standard();
    defaults->set(trackId ? std::optional<platform::PropertyList>(*trackId) : std::nullopt, storageTrackIdKey_);
    defaults->synchronize();
}

std::optional<std::string> ARBCorvaneStorageUserDefaults::savedTrackId() const {
    const auto stored = platform::UserDefaults::standard()->object(storageTrackIdKey_);
    // A stored value that is not a string is reported like a missing one, so a group goes on to
    // its next store.
    if (!stored || !stored->stringValue()) return std::nullopt;
    return *stored->stringValue();
}

// iCloud.

std::shared_ptr<ARBCorvaneStorageIcloud> ARBCorvaneStorageIcloud::trackStorageWithKey(std::string key) {
    return std::make_shared<ARBCorvaneStorageIcloud>(std::move(key));
}

void ARBCorvaneStorageIcloud::saveTrackId(const std::optional<std::string>& trackId) {
    auto store = platform::UbiquitousKeyValueStore::defaultStore();
    store->set(trackId ? std::optional<platform::PropertyList>(*trackId) : std::nullopt, storageKey());
    store->synchronize();
}

std::optional<std::string> ARBCorvaneStorageIcloud::savedTrackId() const {
    const auto stored = platform::UbiquitousKeyValueStore::defaultStore()->object(storageKey());
    if (!stored || !stored->stringValue()) return std::nullopt;
    return *stored->stringValue();
}

// Keychain.

namespace {

// Class, service and account pick out the item. Saving, deleting and reading all start from this
// query, so changing one of these attributes would put items stored earlier out of reach.
sec::SecDictionary itemQuery(const std::string& account) {
    return sec::SecDictionary{{sec::kSecClass, sec::kSecClassGenericPassword},
                              {sec::kSecAttrService, platform::Bundle::main()->bundleIdentifier().value_or("")},
                              {sec::kSecAttrAccount, account}};
}

}  // namespace

std::shared_ptr<ARBCorvaneStorageKeychain> ARBCorvaneStorageKeychain::trackStorageWithKey(std::string key) {
    return std::make_shared<ARBCorvaneStorageKeychain>(std::move(key));
}

void ARBCorvaneStorageKeychain::saveTrackId(const std::optional<std::string>& trackId) {
    const auto query = itemQuery(storageKey_);
    if (!trackId) {
        sec::SecItemDelete(query);
        return;
    }
    const auto data = platform::Data::fromString(*trackId);
    sec::SecDictionary update{{sec::kSecValueData, data}};
    // Update comes first because SecItemAdd refuses an item that already exists. Only the
    // not-found status leads to an add, using the same query extended by the data.
    if (sec::SecItemUpdate(query, update) == sec::errSecItemNotFound) {
        auto attributes = query;
        attributes.set(sec::SecValue(sec::kSecValueData), sec::SecValue(data));
        // Set only when the item is created; an update leaves an existing item's accessibility as
        // it was. With this value the id stays readable after the first unlock following a
        // restart, even while the device is locked again.
        attributes.set(sec::SecValue(sec::kSecAttrAccessible), sec::SecValue(sec::kSecAttrAccessibleAfterFirstUnlock));
        sec::SecItemAdd(attributes, nullptr);
    }
}

std::optional<std::string> ARBCorvaneStorageKeychain::savedTrackId() const {
    auto query = itemQuery(storageKey_);
    query.set(sec::SecValue(sec::kSecReturnData), sec::SecValue(true));
    query.set(sec::SecValue(sec::kSecMatchLimit), sec::SecValue(sec::kSecMatchLimitOne));
    sec::SecValue result;
    if (sec::SecItemCopyMatching(query, &result) != sec::errSecSuccess) return std::nullopt;
    const auto* bytes = result.get_if<sec::SecData>();
    if (!bytes) return std::nullopt;
    return bytes->utf8String();
}

// Groups.

std::shared_ptr<ARBCorvaneStorageGroup> ARBCorvaneStorageGroup::storageWithArray(
    std::vector<std::shared_ptr<IARBCorvaneStorage>> storages) {
    auto group = std::make_shared<ARBCorvaneStorageGroup>();
    group->storageArray_ = std::move(storages);
    return group;
}

std::shared_ptr<ARBCorvaneStorageGroup> ARBCorvaneStorageGroup::trackStorageWithArray(
    std::vector<std::shared_ptr<IARBCorvaneTrackStorage>> storages) {
    auto group = std::make_shared<ARBCorvaneStorageGroup>();
    group->trackStorageArray_ = std::move(storages);
    return group;
}

void ARBCorvaneStorageGroup::saveConfig(const std::optional<ARBConfig>& config) {
    // Members are called through their pointers without a check, so the array must hold no null
    // entries.
    for (const auto& storage : storageArray_) storage->saveConfig(config);
}

std::optional<ARBConfig> ARBCorvaneStorageGroup::savedConfig() const {
    for (const auto& storage : storageArray_) {
        if (auto config = storage->savedConfig()) return config;
    }
    return std::nullopt;
}

void ARBCorvaneStorageGroup::saveTrackId(const std::optional<std::string>& trackId) {
    for (const auto& storage : trackStorageArray_) storage->saveTrackId(trackId);
}

std::optional<std::string> ARBCorvaneStorageGroup::savedTrackId() const {
    // The first id found wins and later stores are not asked. If the first two return nullopt and
    // the third holds "abc", the result is "abc", and it is not copied back to the first two.
    for (const auto& storage : trackStorageArray_) {
        if (auto trackId = storage->savedTrackId()) return trackId;
    }
    return std::nullopt;
}

std::vector<std::shared_ptr<IARBCorvaneTrackStorage>> ARBStorageService::storagesWith(const std::string& key) {
    // The same key goes to all three stores. In a group built from this list, user defaults are
    // read first, then iCloud, then the keychain.
    return {ARBCorvaneStorageUserDefaults::trackStorageWithKey(key), ARBCorvaneStorageIcloud::trackStorageWithKey(key),
            ARBCorvaneStorageKeychain::trackStorageWithKey(key)};
}

}  // namespace arbolt
