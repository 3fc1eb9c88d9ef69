#pragma once
// Where a keychain keeps its items between runs. The live store is an
// encrypted file outside the app container (EncryptedKeychainStore); unit
// tests use the in-memory store.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/security/SecValue.hpp"

namespace platform::security {

struct KeychainItem {
    std::int64_t rowId = 0;
    SecDictionary attributes;  // text keys only; includes the class
    SecData data;
    bool operator==(const KeychainItem&) const = default;
};

struct KeychainContents {
    std::int64_t nextRowId = 1;
    std::vector<KeychainItem> items;
};

class KeychainStore {
public:
    virtual ~KeychainStore() = default;
    /// The stored contents; an unreadable store is reported by the store and
    /// read as empty.
    virtual KeychainContents load() = 0;
    /// Replaces the stored contents; false when they could not be written.
    /// `changed` names the rows whose items may differ from the contents
    /// last saved (set, added or removed since); every other item is as it
    /// was then, value for value.
    virtual bool save(const KeychainContents& contents, std::span<const std::int64_t> changed) = 0;

    static std::unique_ptr<KeychainStore> inMemory();
};

}  // namespace platform::security
