#pragma once
// The device keychain: items of five classes with attribute dictionaries,
// matched and returned as the platform does, with its status codes and
// persistent references. One keychain per world (`shared()`): it lives in
// worldPaths().keychainRoot, outside the app container, so a reinstall keeps
// it; with no keychain root it lives in memory.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/security/KeychainStore.hpp"
#include "platform/security/SecConstants.hpp"
#include "platform/security/SecValue.hpp"

namespace platform::security {

class Keychain {
public:
    enum class Operation { add, copyMatching, update, remove };

    /// The keychain of the current world (created on first use; a world reset
    /// drops it so the next use reads the new world's store).
    static std::shared_ptr<Keychain> shared();

    explicit Keychain(std::unique_ptr<KeychainStore> store);

    OSStatus add(const SecDictionary& attributes, SecValue* result);
    OSStatus copyMatching(const SecDictionary& query, SecValue* result);
    OSStatus update(const SecDictionary& query, const SecDictionary& attributesToUpdate);
    OSStatus remove(const SecDictionary& query);

    // Steering for tests.

    /// The next `times` calls of `operation` (every call when `times` is
    /// negative) answer `status` without touching the items. With an
    /// `account`, only calls whose query names that account are affected.
    void injectStatus(Operation operation, OSStatus status, int times = 1,
                      std::optional<std::string> account = std::nullopt);
    void clearInjectedStatuses();
    /// Every item, in insertion order.
    std::vector<KeychainItem> items() const;

private:
    struct Injection {
        Operation operation;
        OSStatus status;
        int remaining;
        std::optional<std::string> account;
    };

    std::optional<OSStatus> takeInjection(Operation operation, const SecDictionary& query);
    std::vector<std::size_t> matches(const SecDictionary& query, OSStatus& status) const;
    bool hasDuplicate(const SecDictionary& attributes, std::int64_t exceptRowId) const;
    SecValue resultFor(const KeychainItem& item, bool data, bool attributes, bool reference) const;
    bool persist(std::span<const std::int64_t> changed);

    mutable std::mutex mutex_;
    std::unique_ptr<KeychainStore> store_;
    KeychainContents contents_;
    std::vector<Injection> injections_;
};

}  // namespace platform::security
