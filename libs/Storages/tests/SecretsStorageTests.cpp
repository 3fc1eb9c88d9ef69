/*
 * Runs the storage against the test world's keychain and checks both the answers and the items
 * left behind. Helpers inspect the raw items and the console, because a correct return value alone
 * would not show which query matched or which accessibility an item has. Legacy items are planted
 * directly through SecItemAdd, and failures are injected per keychain operation to drive the error
 * branches. The last tests also involve the user-defaults mirror, which must not restore a removed
 * secret.
 */
#include <gtest/gtest.h>

#include "Brasko/KeychainToUserDefaultsSynchronizer.hpp"
#include "Storages/SecretsStorage.hpp"
#include "platform/security/Keychain.hpp"
#include "platform/security/SecItem.hpp"
#include "platform/testing/World.hpp"

using namespace storages;
using namespace platform::security;
using platform::Data;

namespace {

const std::string kService = "com.quorvo.app";

// The fields are encoded with b before a, so sorted output must come from the encoder's setting
// and not from the order of the calls.
struct Pair {
    std::string b;
    std::string a;
    void encode(platform::Encoder& encoder) const {
        auto c = encoder.container();
        c.encode("b", b);
        c.encode("a", a);
    }
    static Pair decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return {c.decode<std::string>("b"), c.decode<std::string>("a")};
    }
    bool operator==(const Pair&) const = default;
};

class SecretsStorageTest : public ::testing::Test {
protected:
    // Matches on the account alone, across services and accessibilities, so it also shows items
    // that the storage's own queries would miss.
    std::vector<SecDictionary> itemsOf(const std::string& account) {
        std::vector<SecDictionary> out;
        for (const auto& item : platform::security::Keychain::shared()->items()) {
            if (item.attributes.find(kSecAttrAccount) && *item.attributes.find(kSecAttrAccount) == SecValue(account)) {
                out.push_back(item.attributes);
            }
        }
        return out;
    }
    // A read attempt that misses prints one such line, so the count tells how many queries came
    // back empty.
    std::size_t notFoundLines(const std::string& account) {
        auto texts = world.console().texts();
        return static_cast<std::size_t>(
            std::count(texts.begin(), texts.end(), "SecretsStorage, item for key " + account + " not found"));
    }
    // An item as stored with the keychain's default accessibility.
    void addLegacyItem(const std::string& account, std::string_view value) {
        // No accessibility is given, so the storage's current query, which asks for access after
        // first unlock, does not match this item. A failed assertion here leaves the helper but
        // not the calling test.
        ASSERT_EQ(SecItemAdd({{kSecClass, kSecClassGenericPassword},
                              {kSecAttrService, kService},
                              {kSecAttrAccount, account},
                              {kSecValueData, Data::fromString(value)}},
                             nullptr),
                  errSecSuccess);
    }

    // Declared before storage so that the test world is in place when the storage is built and
    // outlives it.
    platform::test::World world;
    SecretsStorage storage{kService};
};

TEST_F(SecretsStorageTest, ReadingAMissingKeyTriesBothQueries) {
    EXPECT_EQ(storage.data(SecretsStorageKey<Data>("token")), std::nullopt);
    // One line for the current query and one for the legacy query.
    EXPECT_EQ(notFoundLines("token"), 2u);
}

TEST_F(SecretsStorageTest, WritingAddsThenUpdatesUnderTheCurrentAccessibility) {
    SecretsStorageKey<Data> key("token");
    EXPECT_EQ(storage.setData(Data::fromString("one"), key), errSecSuccess);
    EXPECT_EQ(notFoundLines("token"), 2u);
    EXPECT_EQ(storage.setData(Data::fromString("two"), key), errSecSuccess);
    // The first write missed twice and then added. The second finds the item with its first query
    // and updates it, so the count stays at 2.
    EXPECT_EQ(notFoundLines("token"), 2u);
    EXPECT_EQ(storage.data(key), Data::fromString("two"));
    auto items = itemsOf("token");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(*items[0].find(kSecAttrAccessible), SecValue(kSecAttrAccessibleAfterFirstUnlock));
    EXPECT_EQ(*items[0].find(kSecAttrService), SecValue(kService));
}

TEST_F(SecretsStorageTest, WritingTheValueAnItemHoldsLeavesItUntouched) {
    SecretsStorageKey<std::string> key("trackId");
    ASSERT_EQ(storage.setString("same", key), errSecSuccess);
    // Any update would fail: the same value must not reach the keychain.
    auto keychain = platform::security::Keychain::shared();
    keychain->injectStatus(platform::security::Keychain::Operation::update, errSecInteractionNotAllowed, -1, "trackId");
    EXPECT_EQ(storage.setString("same", key), errSecSuccess);
    // A different value gets past the shortcut and reaches update. The injected status is not
    // errSecItemNotFound, so no legacy update or add follows and the old value remains.
    EXPECT_EQ(storage.setString("other", key), errSecInteractionNotAllowed);
    EXPECT_EQ(storage.string(key), "same");
    keychain->clearInjectedStatuses();
    EXPECT_EQ(storage.setString("other", key), errSecSuccess);
    EXPECT_EQ(storage.string(key), "other");

    // The same value in a legacy item is still moved to the current
    // accessibility.
    addLegacyItem("legacySame", "v");
    // The shortcut for equal values covers the current query alone. Here the legacy query finds
    // the item, and update sets the accessibility along with the same bytes.
    EXPECT_EQ(storage.setString("v", SecretsStorageKey<std::string>("legacySame")), errSecSuccess);
    auto items = itemsOf("legacySame");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(*items[0].find(kSecAttrAccessible), SecValue(kSecAttrAccessibleAfterFirstUnlock));
}

TEST_F(SecretsStorageTest, ALegacyItemIsFoundByTheSecondQueryAndItsUpdatesAreKept) {
    addLegacyItem("legacy", "old");
    // The read also tries to add a copy under the current query; a duplicate status from that is
    // accepted and does not affect the value returned.
    EXPECT_EQ(storage.data(SecretsStorageKey<Data>("legacy")), Data::fromString("old"));
    EXPECT_EQ(notFoundLines("legacy"), 1u);  // only the current query missed it

    // Writing it must not be lost: the item is updated and moves to the
    // current accessibility.
    EXPECT_EQ(storage.setString("new", SecretsStorageKey<std::string>("legacy")), errSecSuccess);
    EXPECT_EQ(storage.string(SecretsStorageKey<std::string>("legacy")), "new");
    auto items = itemsOf("legacy");
    // One item means that the write changed the legacy item in place and did not leave an old
    // value next to a new one.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(*items[0].find(kSecAttrAccessible), SecValue(kSecAttrAccessibleAfterFirstUnlock));
}

TEST_F(SecretsStorageTest, RemovingDeletesCurrentAndLegacyItems) {
    storage.setString("x", SecretsStorageKey<std::string>("current"));
    addLegacyItem("legacy", "y");
    // Uses the same account name under another service, to show that a removal is limited to the
    // storage's own service.
    SecretsStorage other("another.service");
    other.setString("z", SecretsStorageKey<std::string>("current"));
    EXPECT_EQ(storage.remove(SecretsStorageKey<std::string>("current")), errSecSuccess);
    EXPECT_EQ(storage.remove(SecretsStorageKey<Data>("legacy")), errSecSuccess);
    EXPECT_TRUE(itemsOf("legacy").empty());
    ASSERT_EQ(itemsOf("current").size(), 1u);  // the other service's item stays
    EXPECT_EQ(*itemsOf("current")[0].find(kSecAttrService), SecValue("another.service"));
    // Both deletes answer errSecItemNotFound this time, which counts as success.
    EXPECT_EQ(storage.remove(SecretsStorageKey<std::string>("current")), errSecSuccess);  // nothing left: accepted
}

TEST_F(SecretsStorageTest, DeviceOnlyOptionAndDerivedStorages) {
    auto deviceOnly = storage.with({SecretsStorageOption::thisDeviceOnly()});
    deviceOnly->setData(Data{1}, SecretsStorageKey<Data>("device"));
    EXPECT_EQ(*itemsOf("device")[0].find(kSecAttrAccessible),
              SecValue(kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly));
    // With the device-only option even the legacy query names an accessibility, the one for an
    // unlocked device. Without options it names none, as the check on the base storage shows.
    EXPECT_EQ(*deviceOnly->query("k", false).find(kSecAttrAccessible),
              SecValue(kSecAttrAccessibleWhenUnlockedThisDeviceOnly));
    EXPECT_FALSE(storage.query("k", false).contains(kSecAttrAccessible));
    EXPECT_TRUE(storage.options.empty());

    SecretsStorage grouped(kService, {SecretsStorageOption::accessGroup("g")});
    auto g = grouped.with({SecretsStorageOption::thisDeviceOnly()});
    EXPECT_EQ(g->options, (SecretsStorage::Options{SecretsStorageOption::accessGroup("g"),
                                                   SecretsStorageOption::thisDeviceOnly()}));
    // Adding group h drops g because both are of the same kind, while the device-only option stays
    // since nothing of its kind was added.
    auto h = g->with({SecretsStorageOption::accessGroup("h")});
    EXPECT_EQ(h->options, (SecretsStorage::Options{SecretsStorageOption::accessGroup("h"),
                                                   SecretsStorageOption::thisDeviceOnly()}));
    EXPECT_EQ(*h->query("k", true).find(kSecAttrAccessGroup), SecValue("h"));
}

TEST_F(SecretsStorageTest, CodedValuesAreCompactJSONWithSortedKeys) {
    SecretsStorageKey<Pair> key("pair");
    EXPECT_EQ(storage.setEncoded(Pair{"2", "1"}, key), errSecSuccess);
    EXPECT_EQ(storage.data(key.dataKey()), Data::fromString(R"({"a":"1","b":"2"})"));
    EXPECT_EQ(storage.decoded(key), (Pair{"2", "1"}));
    // An empty array is valid JSON but offers no keyed fields, so Pair cannot be decoded and the
    // read answers nothing.
    storage.setData(Data::fromString("[]"), key.dataKey());
    EXPECT_EQ(storage.decoded(key), std::nullopt);
}

TEST_F(SecretsStorageTest, TextsMustBeUTF8) {
    // Byte values are stored without a check on their content; the text read is what fails, since
    // 0xff cannot occur in UTF-8.
    storage.setData(Data{0xff, 0xfe}, SecretsStorageKey<Data>("bytes"));
    EXPECT_EQ(storage.string(SecretsStorageKey<std::string>("bytes")), std::nullopt);
    // The text is refused before setData is reached, so no item is looked up or added.
    EXPECT_EQ(storage.setString("\xff", SecretsStorageKey<std::string>("bad")), errSecParam);
    EXPECT_TRUE(itemsOf("bad").empty());
}

TEST_F(SecretsStorageTest, UnexpectedStatusesAreReportedAndReturned) {
    // Both look-ups miss as usual, and then the add answers the injected status. It is not a
    // duplicate, so setData reports it and does not try an update.
    platform::security::Keychain::shared()->injectStatus(platform::security::Keychain::Operation::add, errSecMissingEntitlement);
    EXPECT_EQ(storage.setData(Data{1}, SecretsStorageKey<Data>("k")), errSecMissingEntitlement);
    EXPECT_TRUE(world.console().contains("Keychain query failed"));
    EXPECT_TRUE(itemsOf("k").empty());

    // Emptied so that the next check cannot be satisfied by the message of the failed add.
    world.console().clear();
    // Two failures cover both queries of one read, because data goes on to the legacy query even
    // when the first one fails.
    platform::security::Keychain::shared()->injectStatus(platform::security::Keychain::Operation::copyMatching, errSecInteractionNotAllowed, 2);
    EXPECT_EQ(storage.data(SecretsStorageKey<Data>("k")), std::nullopt);
    EXPECT_TRUE(world.console().contains("Keychain query failed"));

    platform::security::Keychain::shared()->injectStatus(platform::security::Keychain::Operation::remove, errSecInteractionNotAllowed);
    // The failure of one delete is returned whatever the other delete answers.
    EXPECT_EQ(storage.remove(SecretsStorageKey<Data>("k")), errSecInteractionNotAllowed);
}

TEST_F(SecretsStorageTest, PersistentReferencesFindTheItem) {
    storage.setData(Data{7}, SecretsStorageKey<Data>("ref"));
    auto reference = storage.persistentReference(SecretsStorageKey<Data>("ref"));
    ASSERT_TRUE(reference.has_value());
    SecValue result;
    // Looks the item up by the reference alone, without service or account, which shows that the
    // reference identifies it.
    EXPECT_EQ(SecItemCopyMatching({{kSecClass, kSecClassGenericPassword},
                                   {kSecValuePersistentRef, *reference},
                                   {kSecReturnData, true}},
                                  &result),
              errSecSuccess);
    EXPECT_EQ(result, SecValue(Data{7}));

    addLegacyItem("legacyRef", "x");
    EXPECT_TRUE(storage.persistentReference(SecretsStorageKey<Data>("legacyRef")).has_value());
    // The reference came from the legacy query, and reading it must leave the item's default
    // accessibility as it was.
    EXPECT_EQ(*itemsOf("legacyRef")[0].find(kSecAttrAccessible), SecValue(kSecAttrAccessibleWhenUnlocked));
}

TEST_F(SecretsStorageTest, TheServiceComesFromTheBundle) {
    auto bundle = std::make_shared<platform::Bundle>("/app", platform::PropertyList::Dictionary{
                                                                 {"CFBundleIdentifier", "com.quorvo.app"}});
    SecretsStorage fromBundle{xbundle::XBundle(bundle)};
    EXPECT_EQ(fromBundle.service, "com.quorvo.app");

    auto anonymous = std::make_shared<platform::Bundle>("/app", platform::PropertyList::Dictionary{});
    try {
        // The identifier is needed for the constructor's first argument, so the stop comes before
        // a storage exists. In the test world it surfaces as an exception that can be caught.
        SecretsStorage broken{xbundle::XBundle(anonymous)};
        FAIL() << "no stop";
    } catch (const platform::FatalError& e) {
        EXPECT_EQ(e.message(), "Plist should contain a bundle identifier");
    }
}

TEST_F(SecretsStorageTest, ARemovedSecretIsNotBroughtBackByTheKeychainMirror) {
    storage.setString("token", SecretsStorageKey<std::string>("QuorvoSDK.SessionService.Session"));
    // A second secret that is not removed shows that the mirror drops one entry and keeps the
    // others.
    storage.setString("me", SecretsStorageKey<std::string>("QuorvoSDK.AccountService.Account"));
    brasko::KeychainToUserDefaultsSynchronizer mirror("0123456789abcdef0123456789abcdef",
                                                      platform::UserDefaults::standard(), {});
    // Fills the mirror with both secrets; without this first run there would be nothing to bring
    // back.
    ASSERT_TRUE(mirror.synchronize().isSuccess());

    storage.remove(SecretsStorageKey<std::string>("QuorvoSDK.SessionService.Session"));  // logout
    auto result = mirror.synchronize();
    ASSERT_TRUE(result.isSuccess());
    EXPECT_EQ(result.success()->synchronizedItemsIdentifiers,
              std::set<std::string>{"QuorvoSDK.AccountService.Account"});
    EXPECT_EQ(storage.string(SecretsStorageKey<std::string>("QuorvoSDK.SessionService.Session")), std::nullopt);
}

TEST_F(SecretsStorageTest, AWriteReportsStoredOnlyWhenTheValueIsStored) {
    using Op = platform::security::Keychain::Operation;
    auto keychain = platform::security::Keychain::shared();
    const SecretsStorageKey<std::string> key("session");
    ASSERT_EQ(storage.setString("old", key), errSecSuccess);

    // The look-up before the write fails: nothing is written, and the
    // status says so.
    keychain->injectStatus(Op::copyMatching, errSecInteractionNotAllowed, 2);
    // setData stops at its first look-up and so uses up one of the two injected failures. The read
    // below meets the other one on the current query and gets "old" through the legacy query.
    EXPECT_EQ(storage.setString("new", key), errSecInteractionNotAllowed);
    EXPECT_EQ(storage.string(key), "old");

    // An item no read can see blocks the add: it is written over, or the
    // write fails with the keychain's status.
    keychain->injectStatus(Op::copyMatching, errSecItemNotFound, 2);
    // Both look-ups claim that the item is missing, but the add meets the real one and answers a
    // duplicate, so setData falls back to update.
    EXPECT_EQ(storage.setString("newer", key), errSecSuccess);
    EXPECT_EQ(storage.string(key), "newer");

    keychain->injectStatus(Op::add, errSecDuplicateItem, 2);
    // The first duplicate sends setData to update, which finds no item under either query and adds
    // again. The second duplicate is then reported and returned, so the write does not loop.
    EXPECT_NE(storage.setString("x", SecretsStorageKey<std::string>("hidden")), errSecSuccess);
    EXPECT_EQ(storage.string(SecretsStorageKey<std::string>("hidden")), std::nullopt);
}

TEST_F(SecretsStorageTest, ASecretRemovedByOneOfItsTwoDeletesIsForgottenByTheMirror) {
    using Op = platform::security::Keychain::Operation;
    const std::string account = "QuorvoSDK.SessionService.Session";
    addLegacyItem(account, "token");
    brasko::KeychainToUserDefaultsSynchronizer mirror("0123456789abcdef0123456789abcdef",
                                                      platform::UserDefaults::standard(), {});
    ASSERT_TRUE(mirror.synchronize().isSuccess());

    // The delete under the current query fails; the legacy one removes it.
    platform::security::Keychain::shared()->injectStatus(Op::remove, errSecInteractionNotAllowed);
    // The error is returned although the item is gone, since the status of the first failed delete
    // is kept. The successful second delete is what makes the storage clear the mirror's copy.
    EXPECT_EQ(storage.remove(SecretsStorageKey<std::string>(account)), errSecInteractionNotAllowed);
    EXPECT_TRUE(itemsOf(account).empty());
    // This run would restore the item if its copy were still in user defaults.
    ASSERT_TRUE(mirror.synchronize().isSuccess());
    EXPECT_TRUE(itemsOf(account).empty()) << "the mirror did not bring it back";
    EXPECT_EQ(storage.string(SecretsStorageKey<std::string>(account)), std::nullopt);
}

}  // namespace
