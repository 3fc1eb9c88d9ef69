#pragma once
// Typed values, arrays, dictionaries and JSON-coded values in user defaults
// under prefixed keys (KVStorageKey). Nothing here reports a failure: a
// missing entry, an entry of another kind and undecodable bytes all read as
// nothing, and an unencodable value is not written. Operations that change
// the store and say so below also synchronise it.
#include <memory>
#include <optional>

#include "Storages/KVStorageKey.hpp"
#include "Storages/PropertyListBridge.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace storages {

class KVStorage {
public:
    explicit KVStorage(std::shared_ptr<platform::UserDefaults> userDefaults) : userDefaults(std::move(userDefaults)) {}

    /// The stored object, untyped.
    template <class V>
    std::optional<platform::PropertyList> object(const KVStorageKey<V>& key) const {
        return userDefaults->object(key.storageKey());
    }
    /// Stores an untyped property-list value (no synchronisation).
    template <class V>
    void set(const platform::PropertyList& value, const KVStorageKey<V>& key) const {
        userDefaults->set(value, key.storageKey());
    }

    /// The stored object converted to V; nothing when it does not convert.
    template <PropertyListBridgeable V>
    std::optional<V> value(const KVStorageKey<V>& key) const {
        auto stored = object(key);
        if (!stored) return std::nullopt;
        return PropertyListBridge<V>::fromPropertyList(*stored);
    }
    /// Stores the value, then synchronises.
    template <PropertyListBridgeable V>
    void store(const V& value, const KVStorageKey<V>& key) const {
        userDefaults->set(PropertyListBridge<V>::toPropertyList(value), key.storageKey());
        userDefaults->synchronize();
    }
    template <class V>
    void removeValue(const KVStorageKey<V>& key) const {
        userDefaults->removeObject(key.storageKey());
        userDefaults->synchronize();
    }

    template <PropertyListBridgeable A>
    std::optional<A> array(const KVStorageKey<A>& key) const {
        return value(key);
    }
    template <PropertyListBridgeable A>
    void setArray(const A& array, const KVStorageKey<A>& key) const {
        store(array, key);
    }
    /// Stores no value under the key (as setting no URL does), then synchronises.
    template <class A>
    void removeArray(const KVStorageKey<A>& key) const {
        userDefaults->setURL(std::nullopt, key.storageKey());
        userDefaults->synchronize();
    }

    template <PropertyListBridgeable D>
    std::optional<D> dictionary(const KVStorageKey<D>& key) const {
        return value(key);
    }
    template <class D>
    void setDictionary(const platform::PropertyList::Dictionary& dictionary, const KVStorageKey<D>& key) const {
        userDefaults->set(platform::PropertyList(dictionary), key.storageKey());
        userDefaults->synchronize();
    }

    /// Decodes the stored bytes; nothing when there are none, they are not
    /// bytes, or they do not decode.
    template <class V>
    std::optional<V> get(const KVStorageKey<V>& key, const platform::JSONDecoder& decoder) const {
        auto stored = object(key);
        if (!stored || !stored->dataValue()) return std::nullopt;
        try {
            return decoder.template decode<V>(*stored->dataValue());
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    /// Encodes and stores the bytes (no synchronisation); an encoding failure
    /// writes nothing.
    template <class V>
    void setEncoded(const V& value, const KVStorageKey<V>& key, const platform::JSONEncoder& encoder) const {
        platform::Data bytes;
        try {
            bytes = encoder.encode(value);
        } catch (const std::exception&) {
            return;
        }
        set(platform::PropertyList(std::move(bytes)), key);
    }
    template <class V>
    void remove(const KVStorageKey<V>& key) const {
        userDefaults->removeObject(key.storageKey());
        userDefaults->synchronize();
    }

    std::shared_ptr<platform::UserDefaults> userDefaults;
};

}  // namespace storages
