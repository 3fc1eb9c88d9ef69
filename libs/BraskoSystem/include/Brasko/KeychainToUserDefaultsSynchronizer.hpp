#pragma once
// Keeps an encrypted copy of every keychain item of the app in user defaults
// (under "KeychainToUserDefaultsSynchronizedItems") and puts back into the
// keychain every copied item the keychain no longer holds. One run does both
// directions and reports the stored items present in the keychain
// afterwards, with warnings for everything it skipped; it never throws.
//
// Items an owner deletes on purpose must also leave the mirror, or the next
// run would restore them: `forget` / `forgetItem` remove an entry (the
// secrets storage calls it when it removes an item).
//
// The AES initialisation vector is a setting (`Settings`), not a constant.
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Brasko/SynchronizationResult.hpp"
#include "Brasko/SynchronizationWarning.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/security/SecValue.hpp"

namespace brasko {

class KeychainToUserDefaultsSynchronizer {
public:
    static constexpr std::string_view userDefaultsKey = "KeychainToUserDefaultsSynchronizedItems";

    /// The identifiers that are never copied, whatever the caller passes.
    static const std::set<std::string>& builtInIdentifiersToIgnore();

    struct Settings {
        /// 16 bytes, the same for every item, direction and run.
        platform::Data initializationVector;

        static Settings defaults();
        static Settings current();
        /// Replaces the current settings; a reset restores the defaults.
        static void setCurrent(Settings settings);
    };

    enum class Direction { encrypt, decrypt };

    KeychainToUserDefaultsSynchronizer(std::string encryptionKey,
                                       std::shared_ptr<platform::UserDefaults> userDefaults,
                                       std::set<std::string> keychainItemsIdentifiersToIgnore);

    /// One run: copy the keychain into user defaults, then restore missing items.
    SynchronizationResult synchronize();

    /// Removes the item's copy from this synchroniser's store.
    void forget(const std::string& itemIdentifier);
    /// Removes the item's copy from the given store (the standard one when none).
    static void forgetItem(const std::string& itemIdentifier,
                           std::shared_ptr<platform::UserDefaults> userDefaults = nullptr);
    /// Holds off runs (of every synchroniser) while an owner deletes an item
    /// and forgets its copy, so that no run restores it in between.
    static std::unique_lock<std::recursive_mutex> lockMirror();

    const std::string& encryptionKey() const noexcept { return encryptionKey_; }
    const std::set<std::string>& keychainItemsIdentifiersToIgnore() const noexcept { return ignored_; }
    const std::shared_ptr<platform::UserDefaults>& userDefaults() const noexcept { return userDefaults_; }
    /// The warnings of the last run, in the order they arose.
    const std::vector<SynchronizationWarning>& warnings() const noexcept { return warnings_; }
    /// The trace lines of the last run (not written anywhere).
    const std::vector<std::string>& traceLines() const noexcept { return trace_; }

    /// The item's identifier: its account, else its label (data read as
    /// UTF-8, texts as they are); nothing otherwise.
    static std::optional<std::string> itemIdentifier(const platform::security::SecDictionary& item);
    /// Whether user defaults can keep the value.
    static bool isWritableIntoUserDefaults(const platform::security::SecValue& value);
    /// AES-256-CBC with PKCS#7 padding under the key; nothing when the key is
    /// not 32 bytes or the cipher fails. Throws SynchronizationError
    /// (invalidEncryptionKey) for a key that is not UTF-8.
    std::optional<platform::Data> crypt(Direction direction, const platform::Data& data) const;

private:
    using ItemMap = std::vector<std::pair<std::string, platform::PropertyList::Dictionary>>;

    ItemMap keychainItems();
    void keychainItems(std::string_view itemClass, ItemMap& into);
    platform::PropertyList::Dictionary userDefaultsSynchronizedItems() const;
    void synchronizeIntoUserDefaults(const std::string& itemIdentifier,
                                     const platform::PropertyList::Dictionary& attributes,
                                     platform::PropertyList::Dictionary& stored);
    bool synchronizeIntoKeychain(const std::string& itemIdentifier,
                                 const platform::PropertyList::Dictionary& attributes);

    std::string encryptionKey_;
    std::set<std::string> ignored_;
    std::shared_ptr<platform::UserDefaults> userDefaults_;
    std::vector<SynchronizationWarning> warnings_;
    std::vector<std::string> trace_;
    std::shared_ptr<std::mutex> lock_;
};

}  // namespace brasko
