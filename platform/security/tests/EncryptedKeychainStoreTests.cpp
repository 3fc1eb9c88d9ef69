/*
 * Tests the keychain that is kept in an encrypted file, from the SecItem calls down to the JSON
 * text that gets encrypted. A typical test writes through the shared keychain, changes the key or
 * the files found through a separate store object, and runs the reset hooks so that the next call
 * has to read from disk. Captured console output shows whether damage or a failed write was
 * reported. The coding test needs no files and compares texts in memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include <cmath>

#include "KeychainCoding.hpp"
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

// Binary mode keeps the encrypted bytes as they are. A file that cannot be opened gives an empty
// string.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned modeOf(const fs::path& path) {
    // Zeroed first, so a stat that fails gives mode 0, which does not match the expected 0600.
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Keeps the permission bits and drops the file type: 0100600 becomes 0600.
    return st.st_mode & 0777;
}

class EncryptedStoreTest : public ::testing::Test {
protected:
    // The key setting is static and would outlast the test, so it is cleared for the tests that
    // expect a key file.
    void TearDown() override { EncryptedKeychainStore::setKeySetting(std::nullopt); }
    fs::path keychainRoot() const { return world.keychainRoot(); }

    // Each test gets a new fixture and so a new world, which goes away after TearDown has run.
    platform::test::World world;
};

const SecDictionary kItem{{kSecClass, kSecClassGenericPassword},
                          {kSecAttrService, "com.app"},
                          {kSecAttrAccount, "session"},
                          {kSecValueData, SecData{'t', 'o', 'p', 's', 'e', 'c', 'r', 'e', 't'}}};
// Finds the item by class and account, leaving the service out, and asks for the data itself as
// the result.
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
    // The account is a plain string in the JSON, while the data is base64 there, so this search
    // would find a document written without encryption.
    EXPECT_EQ(sealed.find("session"), std::string::npos);
}

TEST_F(EncryptedStoreTest, AFreshKeychainRootIsAnEmptyKeychain) {
    ASSERT_EQ(SecItemAdd(kItem, nullptr), errSecSuccess);
    // Only the keychain root changes, so the container cannot be what makes the item disappear.
    platform::setWorldPaths({world.containerRoot(), world.keychainRoot().parent_path() / "other-keychain"});
    platform::runResetHooks();
    EXPECT_EQ(SecItemCopyMatching(kQuery, nullptr), errSecItemNotFound);
}

TEST_F(EncryptedStoreTest, ACorruptStoreIsReportedKeptAsideAndReadAsEmpty) {
    ASSERT_EQ(SecItemAdd(kItem, nullptr), errSecSuccess);
    EncryptedKeychainStore probe(keychainRoot());
    auto damaged = fileText(probe.storePath());
    // XOR with a value other than zero is sure to change the byte, and the file keeps its length.
    damaged[damaged.size() / 2] ^= 0x5A;
    // The temporary stream is closed at the end of the statement, so the damaged bytes are on disk
    // before the reset hooks run.
    std::ofstream(probe.storePath(), std::ios::binary | std::ios::trunc) << damaged;

    // Capturing starts before the reset, so the message is caught whichever of the next two steps
    // reads the store.
    platform::console::Capture console;
    platform::runResetHooks();
    EXPECT_EQ(SecItemCopyMatching(kQuery, nullptr), errSecItemNotFound);
    EXPECT_TRUE(console.contains("does not decrypt"));
    EXPECT_TRUE(fs::exists(probe.storePath().string() + ".corrupt-1"));

    // The keychain keeps working afterwards.
    EXPECT_EQ(SecItemAdd(kItem, nullptr), errSecSuccess);
    // A second reset makes the lookup read the newly written store and not what is in memory.
    platform::runResetHooks();
    EXPECT_EQ(SecItemCopyMatching(kQuery, nullptr), errSecSuccess);
}

TEST_F(EncryptedStoreTest, ATruncatedStoreIsNotFatal) {
    ASSERT_EQ(SecItemAdd(kItem, nullptr), errSecSuccess);
    EncryptedKeychainStore probe(keychainRoot());
    // Here the length is wrong, where the test above changes a byte and keeps the length.
    fs::resize_file(probe.storePath(), 7);
    platform::console::Capture console;
    platform::runResetHooks();
    EXPECT_EQ(SecItemCopyMatching(kQuery, nullptr), errSecItemNotFound);
    EXPECT_FALSE(console.lines().empty());
}

TEST_F(EncryptedStoreTest, TheKeySettingReplacesTheKeyFile) {
    // A key must have 32 bytes; one of 16 is refused.
    EXPECT_FALSE(EncryptedKeychainStore::setKeySetting(filled(16, 1)));
    ASSERT_TRUE(EncryptedKeychainStore::setKeySetting(filled(32, 7)));
    ASSERT_EQ(SecItemAdd(kItem, nullptr), errSecSuccess);
    EncryptedKeychainStore probe(keychainRoot());
    // With a key set, the save needs no key file and creates none.
    EXPECT_FALSE(fs::exists(probe.keyPath()));

    // Another key cannot read the store.
    ASSERT_TRUE(EncryptedKeychainStore::setKeySetting(filled(32, 8)));
    platform::console::Capture console;
    // Drops the contents already read, so the lookup has to decrypt the store with the new key.
    platform::runResetHooks();
    EXPECT_EQ(SecItemCopyMatching(kQuery, nullptr), errSecItemNotFound);
    EXPECT_TRUE(console.contains("does not decrypt"));
}

TEST_F(EncryptedStoreTest, ValuesOfEveryKindRoundTrip) {
    SecDictionary attributes = kItem;
    // The elements cover four kinds in one array: an integer, a real, a string and a Boolean.
    attributes.set(SecValue(kSecAttrGeneric), SecValue(SecValue::Array{1, 2.5, "x", false}));
    // 123.5 has an exact binary form.
    attributes.set(SecValue(kSecAttrComment), SecValue(SecValue::Date::withTimeIntervalSinceReferenceDate(123.5)));
    attributes.set(SecValue(kSecAttrAccessControl), SecValue(SecValue::Opaque{"SecAccessControl", "<ac>"}));
    ASSERT_EQ(SecItemAdd(attributes, nullptr), errSecSuccess);
    // Taken before the reset, so it holds the items as they were in memory; the comparison below
    // is with those read from the file.
    auto before = Keychain::shared()->items();
    platform::runResetHooks();
    EXPECT_EQ(Keychain::shared()->items(), before);
}

// A save encodes only the items set since the last one; the document is the
// one a full encoding writes, byte for byte, also where a value changes to
// one that compares equal (-0.0 after 0.0) or one that equals nothing (NaN).
TEST(KeychainCoding, KeptItemTextsGiveTheFullEncodingByteForByte) {
    // Builds an item whose generic attribute is the value under test.
    const auto item = [](std::int64_t row, SecValue value, std::string data) {
        return KeychainItem{row, SecDictionary{{kSecClass, kSecClassGenericPassword}, {kSecAttrGeneric, value}},
                            SecData::fromString(data)};
    };
    // The format on disk: compact JSON, keys in sorted order.
    EXPECT_EQ(coding::encode(KeychainContents{2, {item(1, SecValue(-0.0), "ab")}}),
              R"({"items":[{"attributes":{"dict":[[{"string":"class"},{"string":"genp"}],)"
              R"([{"string":"gena"},{"real":-0.0}]]},"data":"YWI=","rowid":1}],"nextRowId":2,"version":1})");
    // Contents made by default start at row 1.
    EXPECT_EQ(coding::encode(KeychainContents{}), R"({"items":[],"nextRowId":1,"version":1})");

    struct Step {
        const char* what;
        KeychainContents contents;
        std::vector<std::int64_t> changed;
    };
    // The steps run in order on one ItemTexts, and each relies on the texts the step before has
    // kept. At the third step, for example, row 1 is encoded again while row 2's text is reused.
    // The step with one row twice makes it drop all its texts, so the last step starts from none.
    const std::vector<Step> steps{
        {"first item", {2, {item(1, SecValue(0.0), "a")}}, {1}},
        {"second item", {3, {item(1, SecValue(0.0), "a"), item(2, SecValue("x"), "b")}}, {2}},
        {"0.0 set to -0.0", {3, {item(1, SecValue(-0.0), "a"), item(2, SecValue("x"), "b")}}, {1}},
        {"NaN", {3, {item(1, SecValue(-0.0), "a"), item(2, SecValue(std::nan("")), "b")}}, {2}},
        {"first removed", {3, {item(2, SecValue(std::nan("")), "b")}}, {1}},
        {"its row again", {3, {item(2, SecValue(std::nan("")), "b"), item(1, SecValue(1.5), "c")}}, {1}},
        {"one row twice", {3, {item(2, SecValue(std::nan("")), "b"), item(2, SecValue(7), "d")}}, {}},
        {"after the twins", {3, {item(2, SecValue(std::nan("")), "b")}}, {2}},
    };
    coding::ItemTexts texts;
    for (const auto& step : steps) {
        // Texts are compared and not contents, since equality of values would miss a changed sign
        // of zero and fail on NaN.
        EXPECT_EQ(texts.encode(step.contents, step.changed), coding::encode(step.contents)) << step.what;
    }
}

// A write that fails is reported as failed and leaves the item as it was; the
// next save writes the items the keychain kept, not the ones that failed.
TEST_F(EncryptedStoreTest, AFailedWriteFailsAndTheNextSaveWritesTheItemsKept) {
    // Differs from kItem in its account alone, which is enough for the keychain to accept both.
    SecDictionary other = kItem;
    other.set(SecValue(kSecAttrAccount), SecValue("other"));
    ASSERT_EQ(SecItemAdd(kItem, nullptr), errSecSuccess);
    ASSERT_EQ(SecItemAdd(other, nullptr), errSecSuccess);

    // A directory where the file goes: the new file cannot take its name.
    EncryptedKeychainStore probe(keychainRoot());
    fs::remove(probe.storePath());
    fs::create_directories(probe.storePath() / "in-the-way");
    {
        // Limited to this block, so only the output of the failing update is captured.
        platform::console::Capture console;
        const SecDictionary session{{kSecClass, kSecClassGenericPassword}, {kSecAttrAccount, "session"}};
        EXPECT_EQ(SecItemUpdate(session, SecDictionary{{kSecValueData, storeBytes("changed")}}), errSecIO);
        EXPECT_TRUE(console.contains("could not be written"));
    }
    // No reset has run, so this reads the keychain's memory and shows that the update was undone
    // there too.
    SecValue result;
    ASSERT_EQ(SecItemCopyMatching(kQuery, &result), errSecSuccess);
    EXPECT_EQ(result, SecValue(storeBytes("topsecret")));

    fs::remove_all(probe.storePath());
    SecDictionary otherQuery{{kSecClass, kSecClassGenericPassword}, {kSecAttrAccount, "other"}};
    // Updates the other item, so the row of the first is not among the changes of this save. If a
    // text from the failed save had been kept, "changed" would now reach the disk.
    ASSERT_EQ(SecItemUpdate(otherQuery, SecDictionary{{kSecAttrGeneric, SecValue(-0.0)}}), errSecSuccess);
    const auto kept = Keychain::shared()->items();
    // A separate store object reads the file itself, past the shared keychain's memory.
    const auto read = EncryptedKeychainStore(keychainRoot()).load();
    EXPECT_EQ(read.items, kept);
    ASSERT_EQ(read.items.size(), 2u);
    EXPECT_EQ(read.items[0].data, storeBytes("topsecret"));
    const auto* generic = read.items[1].attributes.find(kSecAttrGeneric);
    ASSERT_TRUE(generic && generic->get_if<double>());
    // The comparison of items above would pass for 0.0 as well, since it equals -0.0, so the sign
    // is checked directly.
    EXPECT_TRUE(std::signbit(*generic->get_if<double>()));
}

}  // namespace
