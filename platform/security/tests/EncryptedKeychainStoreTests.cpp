#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "platform/core/Console.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/core/WorldPaths.hpp"
#include "platform/security/EncryptedKeychainStore.hpp"
#include "platform/security/Keychain.hpp"
#include "platform/security/SecItem.hpp"
#include "platform/testing/World.hpp"

using namespace platform::security;
namespace fs = std::filesystem;

namespace {

SecData storeBytes(std::string_view s) { return SecData::fromString(s); }
SecData filled(std::size_t n, std::uint8_t v) { return SecData(std::vector<std::uint8_t>(n, v)); }

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned modeOf(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

class EncryptedStoreTest : public ::testing::Test {
protected:
    void TearDown() override { EncryptedKeychainStore::setKeySetting(std::nullopt); }
    fs::path keychainRoot() const { return world.keychainRoot(); }

    platform::test::World world;
};

const SecDictionary kItem{{kSecClass, kSecClassGenericPassword},
                          {kSecAttrService, "com.app"},
                          {kSecAttrAccount, "session"},
                          {kSecValueData, SecData{'t', 'o', 'p', 's', 'e', 'c', 'r', 'e', 't'}}};
const SecDictionary kQuery{{kSecClass, kSecClassGenericPassword},
                           {kSecAttrAccount, "session"},
                           {kSecReturnData, true}};

TEST_F(EncryptedStoreTest, ItemsSurviveANewWorldWithTheSameKeychainRoot) {
    ASSERT_EQ(SecItemAdd(kItem, nullptr), errSecSuccess);

    world.reinstall();  // a new container, the same keychain root
    SecValue result;
    EXPECT_EQ(SecItemCopyMatching(kQuery, &result), errSecSuccess);
    EXPECT_EQ(result, SecValue(storeBytes("topsecret")));

    // The store and its key are private to the user, and the store holds no
    // plain text of the items.
    EncryptedKeychainStore store(keychainRoot());
    EXPECT_EQ(modeOf(store.storePath()), 0600u);
    EXPECT_EQ(modeOf(store.keyPath()), 0600u);
    EXPECT_EQ(fs::file_size(store.keyPath()), EncryptedKeychainStore::keyLength);
    const auto sealed = fileText(store.storePath());
    EXPECT_EQ(sealed.find("topsecret"), std::string::npos);
    EXPECT_EQ(sealed.find("session"), std::string::npos);
}

TEST_F(EncryptedStoreTest, AFreshKeychainRootIsAnEmptyKeychain) {
    ASSERT_EQ(SecItemAdd(kItem, nullptr), errSecSuccess);
    platform::setWorldPaths({world.containerRoot(), world.keychainRoot().parent_path() / "other-keychain"});
    platform::runResetHooks();
    EXPECT_EQ(SecItemCopyMatching(kQuery, nullptr), errSecItemNotFound);
}

TEST_F(EncryptedStoreTest, ACorruptStoreIsReportedKeptAsideAndReadAsEmpty) {
    ASSERT_EQ(SecItemAdd(kItem, nullptr), errSecSuccess);
    EncryptedKeychainStore probe(keychainRoot());
    auto damaged = fileText(probe.storePath());
    damaged[damaged.size() / 2] ^= 0x5A;
    std::ofstream(probe.storePath(), std::ios::binary | std::ios::trunc) << damaged;

    platform::console::Capture console;
    platform::runResetHooks();
    EXPECT_EQ(SecItemCopyMatching(kQuery, nullptr), errSecItemNotFound);
    EXPECT_TRUE(console.contains("does not decrypt"));
    EXPECT_TRUE(fs::exists(probe.storePath().string() + ".corrupt-1"));

    // The keychain keeps working afterwards.
    EXPECT_EQ(SecItemAdd(kItem, nullptr), errSecSuccess);
    platform::runResetHooks();
    EXPECT_EQ(SecItemCopyMatching(kQuery, nullptr), errSecSuccess);
}

TEST_F(EncryptedStoreTest, ATruncatedStoreIsNotFatal) {
    ASSERT_EQ(SecItemAdd(kItem, nullptr), errSecSuccess);
    EncryptedKeychainStore probe(keychainRoot());
    fs::resize_file(probe.storePath(), 7);
    platform::console::Capture console;
    platform::runResetHooks();
    EXPECT_EQ(SecItemCopyMatching(kQuery, nullptr), errSecItemNotFound);
    EXPECT_FALSE(console.lines().empty());
}

TEST_F(EncryptedStoreTest, TheKeySettingReplacesTheKeyFile) {
    EXPECT_FALSE(EncryptedKeychainStore::setKeySetting(filled(16, 1)));
    ASSERT_TRUE(EncryptedKeychainStore::setKeySetting(filled(32, 7)));
    ASSERT_EQ(SecItemAdd(kItem, nullptr), errSecSuccess);
    EncryptedKeychainStore probe(keychainRoot());
    EXPECT_FALSE(fs::exists(probe.keyPath()));

    // Another key cannot read the store.
    ASSERT_TRUE(EncryptedKeychainStore::setKeySetting(filled(32, 8)));
    platform::console::Capture console;
    platform::runResetHooks();
    EXPECT_EQ(SecItemCopyMatching(kQuery, nullptr), errSecItemNotFound);
    EXPECT_TRUE(console.contains("does not decrypt"));
}

TEST_F(EncryptedStoreTest, ValuesOfEveryKindRoundTrip) {
    SecDictionary attributes = kItem;
    attributes.set(SecValue(kSecAttrGeneric), SecValue(SecValue::Array{1, 2.5, "x", false}));
    attributes.set(SecValue(kSecAttrComment), SecValue(SecValue::Date::withTimeIntervalSinceReferenceDate(123.5)));
    attributes.set(SecValue(kSecAttrAccessControl), SecValue(SecValue::Opaque{"SecAccessControl", "<ac>"}));
    ASSERT_EQ(SecItemAdd(attributes, nullptr), errSecSuccess);
    auto before = Keychain::shared()->items();
    platform::runResetHooks();
    EXPECT_EQ(Keychain::shared()->items(), before);
}

}  // namespace
