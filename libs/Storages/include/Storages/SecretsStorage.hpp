#pragma once
// Small secrets as generic-password items of the keychain: one item per key
// (its account name), all under one service (the app's bundle identifier).
// Reads try the current query (accessible after first unlock) and then the
// legacy one (any accessibility), and copy an item found only by the legacy
// query under the current one.
//
// Writes and removals answer a status: errSecSuccess only when the value is
// stored (or, for a removal, nothing is left: a missing item counts as
// removed), errSecParam when the value could not be turned into bytes, and
// any other status of the keychain, which is also logged as "Keychain query
// failed". A write whose look-up of the existing item fails answers that
// status and changes nothing. Removing an item also forgets its copy in the
// keychain mirror kept in user defaults whenever anything was removed, so
// that the mirror does not bring it back.
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Storages/Keychain.hpp"
#include "Storages/SecretsStorageKey.hpp"
#include "Storages/SecretsStorageOption.hpp"
#include "XBundle/XBundle.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"

namespace storages {

class SecretsStorage {
public:
    using OSStatus = platform::security::OSStatus;
    using Options = std::set<SecretsStorageOption>;

    /// Whether a read attempt found the item, and what it returned as bytes.
    struct ReadResult {
        bool found = false;
        std::optional<platform::Data> value;
        /// errSecSuccess, errSecItemNotFound or the unexpected status.
        OSStatus status = platform::security::errSecItemNotFound;
    };

    /// The service is the bundle's identifier; a bundle without one stops
    /// the program ("Plist should contain a bundle identifier").
    SecretsStorage(const xbundle::XBundle& bundle, Options options = {});
    SecretsStorage(std::string service, Options options = {});
    /// With another keychain than the live one (tests).
    SecretsStorage(std::string service, Keychain keychain, Options options);
    virtual ~SecretsStorage() = default;

    /// A new storage with the same service and keychain whose options are
    /// these without every option of a kind that occurs in `options`, plus `options`.
    std::shared_ptr<SecretsStorage> with(const std::vector<SecretsStorageOption>& options) const;

    virtual OSStatus setData(const platform::Data& data, const SecretsStorageKey<platform::Data>& key);
    OSStatus set(const platform::Data& data, const SecretsStorageKey<platform::Data>& key) { return setData(data, key); }
    virtual OSStatus setString(const std::string& string, const SecretsStorageKey<std::string>& key);

    /// Compact JSON with sorted keys; an encoding failure writes nothing.
    template <class V>
    OSStatus setEncoded(const V& value, const SecretsStorageKey<V>& key) {
        platform::JSONEncoder encoder;
        encoder.outputFormatting = platform::JSONEncoder::OutputFormatting::sortedKeys;
        platform::Data bytes;
        try {
            bytes = encoder.encode(value);
        } catch (const std::exception&) {
            return platform::security::errSecParam;
        }
        return setData(bytes, key.dataKey());
    }

    template <class V>
    OSStatus remove(const SecretsStorageKey<V>& key) {
        return removeItem(key.secretsStorageKey);
    }

    template <class V>
    std::optional<V> decoded(const SecretsStorageKey<V>& key) {
        auto bytes = data(key.dataKey());
        if (!bytes) return std::nullopt;
        try {
            return platform::JSONDecoder{}.template decode<V>(*bytes);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    virtual std::optional<platform::Data> data(const SecretsStorageKey<platform::Data>& key);
    virtual ReadResult readData(const std::string& account, bool afterFirstUnlock);

    template <class V>
    std::optional<platform::Data> persistentReference(const SecretsStorageKey<V>& key) {
        return persistentReference(key.secretsStorageKey);
    }
    virtual std::optional<platform::Data> persistentReference(const std::string& account);
    virtual ReadResult readPersistentReference(const std::string& account, bool afterFirstUnlock);

    virtual std::optional<std::string> string(const SecretsStorageKey<std::string>& key);

    /// The current query (true) or the legacy query (false) for an account.
    virtual platform::security::SecDictionary query(const std::string& account, bool afterFirstUnlock) const;
    virtual OSStatus add(const platform::Data& data, const std::string& account);
    virtual OSStatus update(const platform::Data& data, const std::string& account);
    virtual OSStatus removeItem(const std::string& account);

    const std::string service;
    const Keychain keychain;
    const Options options;

private:
    OSStatus addItem(const platform::Data& data, const std::string& account);
    ReadResult readAttempt(const std::string& account, bool afterFirstUnlock, std::string_view returnKey);
    std::optional<platform::Data> readMigrating(const std::string& account, std::string_view returnKey);

    std::recursive_mutex lock_;
};

}  // namespace storages
