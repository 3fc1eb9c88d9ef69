/*
 * Provides a keychain store that holds its contents in memory, for as long as the store object
 * lives.
 */
#include "platform/security/KeychainStore.hpp"

namespace platform::security {
namespace {

class MemoryKeychainStore : public KeychainStore {
public:
    KeychainContents load() override { return contents_; }
    // The whole contents are copied, so the changed rows are not needed.
    bool save(const KeychainContents& contents, std::span<const std::int64_t>) override {
        contents_ = contents;
        return true;
    }

private:
    KeychainContents contents_;
};

}  // namespace

std::unique_ptr<KeychainStore> KeychainStore::inMemory() {
    return std::make_unique<MemoryKeychainStore>();
}

}  // namespace platform::security
