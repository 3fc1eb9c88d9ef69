#pragma once
// The live keychain store: one file, "keychain.db", in the keychain root,
// encrypted with AES-256-GCM and written atomically with mode 0600. The key
// comes from the process setting (`setKeySetting`, for example from the
// host's configuration) or else from the key file "keychain.key" beside the
// store, generated from secure random bytes on first use (mode 0600).
//
// A store that cannot be decrypted or parsed is reported on the console,
// kept aside under a ".corrupt" name and read as empty: never fatal, never
// silently destroyed.
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/security/KeychainStore.hpp"

namespace platform::security {
namespace coding {
class ItemTexts;
}

class EncryptedKeychainStore : public KeychainStore {
public:
    static constexpr std::size_t keyLength = 32;

    /// The key every store of this process uses in place of the key file;
    /// nothing restores the key file. A key that is not 32 bytes is refused.
    static bool setKeySetting(std::optional<SecData> key);

    explicit EncryptedKeychainStore(std::filesystem::path directory);
    ~EncryptedKeychainStore() override;

    KeychainContents load() override;
    /// Encodes only the items of the rows changed (the others' texts are
    /// kept from the last save) and writes the whole file, whose bytes are
    /// those a full encoding gives.
    bool save(const KeychainContents& contents, std::span<const std::int64_t> changed) override;

    std::filesystem::path storePath() const { return directory_ / "keychain.db"; }
    std::filesystem::path keyPath() const { return directory_ / "keychain.key"; }

private:
    std::optional<SecData> key();
    void setAside(const std::filesystem::path& path, const std::string& reason);

    std::filesystem::path directory_;
    std::optional<SecData> key_;
    std::unique_ptr<coding::ItemTexts> itemTexts_;  // each item's text as saved last
};

}  // namespace platform::security
