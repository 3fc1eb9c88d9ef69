/*
 * Checks the status codes and results of the keychain calls against a store held in memory.
 * Queries and attributes are both built as SecDictionary values, handed to add, copyMatching,
 * update or remove, and judged by the returned status, the value written through the result
 * pointer, or the list of items. Steps within a keychain test build on each other, so their order
 * matters. The last two tests need no keychain: they check the texts made for status codes and for
 * values.
 */
#include <gtest/gtest.h>

#include "platform/security/Keychain.hpp"
#include "platform/security/SecItem.hpp"

using namespace platform::security;

namespace {

// The same dictionary serves as the attributes of an add and as the query that finds the item
// again. Calls that leave out the service all address "com.app", so the account alone tells their
// items apart.
SecDictionary genericPassword(const std::string& account, const std::string& service = "com.app") {
    return {{kSecClass, kSecClassGenericPassword}, {kSecAttrService, service}, {kSecAttrAccount, account}};
}

// Takes the dictionary by value, so the caller's copy stays unchanged and calls can be nested to
// add several keys.
SecDictionary with(SecDictionary d, std::string_view key, SecValue value) {
    d.set(SecValue(key), std::move(value));
    return d;
}

SecData bytes(std::string_view s) { return SecData::fromString(s); }

class KeychainTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so every test has to add the items it
    // relies on.
    Keychain keychain{KeychainStore::inMemory()};
};

TEST_F(KeychainTest, AddThenReadDataUpdateAndDelete) {
    ASSERT_EQ(keychain.add(with(genericPassword("token"), kSecValueData, bytes("secret")), nullptr),
              errSecSuccess);

    SecValue result;
    EXPECT_EQ(keychain.copyMatching(with(genericPassword("token"), kSecReturnData, true), &result),
              errSecSuccess);
    EXPECT_EQ(result, SecValue(bytes("secret")));

    // The query comes first and the changes second. The query attributes are not among the
    // changes, so the same query must find the item afterwards with its new data.
    EXPECT_EQ(keychain.update(genericPassword("token"), {{kSecValueData, bytes("newer")}}), errSecSuccess);
    EXPECT_EQ(keychain.copyMatching(with(genericPassword("token"), kSecReturnData, true), &result),
              errSecSuccess);
    EXPECT_EQ(result, SecValue(bytes("newer")));

    EXPECT_EQ(keychain.remove(genericPassword("token")), errSecSuccess);
    EXPECT_EQ(keychain.copyMatching(with(genericPassword("token"), kSecReturnData, true), &result),
              errSecItemNotFound);
    // With the item gone, remove and update report that nothing matched; update does not create
    // the item.
    EXPECT_EQ(keychain.remove(genericPassword("token")), errSecItemNotFound);
    EXPECT_EQ(keychain.update(genericPassword("token"), {{kSecValueData, bytes("x")}}), errSecItemNotFound);
}

TEST_F(KeychainTest, DuplicatesFollowTheClassPrimaryKey) {
    auto item = with(genericPassword("a"), kSecValueData, bytes("1"));
    ASSERT_EQ(keychain.add(item, nullptr), errSecSuccess);
    EXPECT_EQ(keychain.add(item, nullptr), errSecDuplicateItem);
    // Same account under another service, or the same account as an internet
    // password, is another item.
    EXPECT_EQ(keychain.add(with(genericPassword("a", "other"), kSecValueData, bytes("2")), nullptr),
              errSecSuccess);
    EXPECT_EQ(keychain.add({{kSecClass, kSecClassInternetPassword}, {kSecAttrAccount, "a"},
                            {kSecValueData, bytes("3")}},
                           nullptr),
              errSecSuccess);
    // An update that would make two items equal is refused and changes nothing.
    EXPECT_EQ(keychain.update(genericPassword("a", "other"), {{kSecAttrService, "com.app"}}),
              errSecDuplicateItem);
    // The three are account "a" under "com.app", "a" under "other", and the internet password; the
    // refused second add left nothing behind.
    EXPECT_EQ(keychain.items().size(), 3u);
}

TEST_F(KeychainTest, AccessibilityInAQuerySelectsItems) {
    // No accessibility given: the platform default (when unlocked).
    ASSERT_EQ(keychain.add(with(genericPassword("legacy"), kSecValueData, bytes("x")), nullptr),
              errSecSuccess);
    // Class, service and account all match the stored item, so the accessibility value alone makes
    // this query miss.
    auto current = with(genericPassword("legacy"), kSecAttrAccessible, kSecAttrAccessibleAfterFirstUnlock);
    EXPECT_EQ(keychain.copyMatching(with(current, kSecReturnData, true), nullptr), errSecItemNotFound);
    EXPECT_EQ(keychain.copyMatching(
                  with(with(genericPassword("legacy"), kSecAttrAccessible, kSecAttrAccessibleWhenUnlocked),
                       kSecReturnData, true),
                  nullptr),
              errSecSuccess);
}

TEST_F(KeychainTest, AllItemsOfAClassWithAttributesDataAndReferences) {
    ASSERT_EQ(keychain.add(with(genericPassword("one"), kSecValueData, bytes("1")), nullptr), errSecSuccess);
    ASSERT_EQ(keychain.add(with(with(genericPassword("two"), kSecValueData, bytes("2")), kSecAttrLabel, "L"),
                           nullptr),
              errSecSuccess);

    SecValue result;
    // Only the class narrows this query, so both items match, and the limit of all makes the
    // result an array. Asking for attributes as well as data makes each entry a dictionary rather
    // than bare bytes.
    ASSERT_EQ(keychain.copyMatching({{kSecClass, kSecClassGenericPassword},
                                     {kSecReturnAttributes, true},
                                     {kSecReturnData, true},
                                     {kSecReturnPersistentRef, true},
                                     {kSecMatchLimit, kSecMatchLimitAll}},
                                    &result),
              errSecSuccess);
    const auto* all = result.get_if<SecValue::Array>();
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->size(), 2u);
    // Index 1 is the item "two", so the test relies on results coming in the order the items were
    // added.
    const auto& second = *(*all)[1].get_if<SecDictionary>();
    EXPECT_EQ(*second.find(kSecAttrAccount), SecValue("two"));
    EXPECT_EQ(*second.find(kSecAttrLabel), SecValue("L"));
    EXPECT_EQ(*second.find(kSecClass), SecValue("genp"));
    EXPECT_EQ(*second.find(kSecValueData), SecValue(bytes("2")));
    // Neither the creation date nor the access control was passed to add; the keychain supplies
    // both.
    EXPECT_TRUE(second.find(kSecAttrCreationDate)->is<SecValue::Date>());
    EXPECT_TRUE(second.find(kSecAttrAccessControl)->is<SecValue::Opaque>());

    // The persistent reference finds exactly that item again.
    SecValue data;
    // The reference requested with kSecReturnPersistentRef is found in the entry under
    // kSecValuePersistentRef, and that same key takes it back in a query. Without a match limit
    // the result is the data itself, not an array.
    EXPECT_EQ(keychain.copyMatching({{kSecClass, kSecClassGenericPassword},
                                     {kSecValuePersistentRef, *second.find(kSecValuePersistentRef)},
                                     {kSecReturnData, true}},
                                    &data),
              errSecSuccess);
    EXPECT_EQ(data, SecValue(bytes("2")));
    // A reference that belongs to no item counts as a failed search, not as a malformed call.
    EXPECT_EQ(keychain.copyMatching({{kSecClass, kSecClassGenericPassword},
                                     {kSecValuePersistentRef, bytes("genp\1\2")},
                                     {kSecReturnData, true}},
                                    &data),
              errSecItemNotFound);

    // Deleting by class alone removes every item of the class.
    EXPECT_EQ(keychain.remove({{kSecClass, kSecClassGenericPassword}}), errSecSuccess);
    EXPECT_TRUE(keychain.items().empty());
}

TEST_F(KeychainTest, MalformedCallsAnswerParameterErrors) {
    EXPECT_EQ(keychain.add({{kSecAttrAccount, "x"}}, nullptr), errSecParam);            // no class
    EXPECT_EQ(keychain.add({{kSecClass, "nope"}}, nullptr), errSecParam);               // unknown class
    // The item's data has to be a data value; text is refused even though the class and account
    // are valid.
    EXPECT_EQ(keychain.add(with(genericPassword("x"), kSecValueData, "text"), nullptr), errSecParam);
    SecDictionary nonTextKey = genericPassword("x");
    // Set directly because the helper above accepts text keys only.
    nonTextKey.set(SecValue(std::int64_t{7}), SecValue("v"));
    EXPECT_EQ(keychain.copyMatching(nonTextKey, nullptr), errSecParam);
    // No item "x" was ever stored, yet the answer is not errSecItemNotFound: the changes are
    // checked before the search, and they may not name a class.
    EXPECT_EQ(keychain.update(genericPassword("x"), {{kSecClass, kSecClassKey}}), errSecParam);
}

TEST_F(KeychainTest, InjectedStatusesAnswerInsteadOfTheStore) {
    // A count of 1 covers one answer. The first add of "locked" gets the status and the later one
    // succeeds, which also shows that the refused add stored nothing, as it would otherwise be a
    // duplicate.
    keychain.injectStatus(Keychain::Operation::add, errSecInteractionNotAllowed, 1, "locked");
    EXPECT_EQ(keychain.add(with(genericPassword("locked"), kSecValueData, bytes("x")), nullptr),
              errSecInteractionNotAllowed);
    EXPECT_EQ(keychain.add(with(genericPassword("other"), kSecValueData, bytes("x")), nullptr), errSecSuccess);
    EXPECT_EQ(keychain.add(with(genericPassword("locked"), kSecValueData, bytes("x")), nullptr), errSecSuccess);

    // With -1 the status is not used up and keeps answering until it is cleared. The item "other"
    // stays in the store meanwhile, so the last query finds it.
    keychain.injectStatus(Keychain::Operation::copyMatching, errSecIO, -1);
    EXPECT_EQ(keychain.copyMatching(genericPassword("other"), nullptr), errSecIO);
    EXPECT_EQ(keychain.copyMatching(genericPassword("other"), nullptr), errSecIO);
    keychain.clearInjectedStatuses();
    EXPECT_EQ(keychain.copyMatching(genericPassword("other"), nullptr), errSecSuccess);
}

TEST(SecCopyErrorMessageString, KnownAndUnknownCodes) {
    EXPECT_EQ(SecCopyErrorMessageString(errSecItemNotFound),
              "The specified item could not be found in the keychain.");
    EXPECT_EQ(SecCopyErrorMessageString(errSecDuplicateItem),
              "The specified item already exists in the keychain.");
    // An unknown code gives no text at all rather than a general message.
    EXPECT_EQ(SecCopyErrorMessageString(-12345), std::nullopt);
}

TEST(SecValueDescription, DictionaryInStringsFileFormat) {
    // Each entry becomes one line ending in a semicolon. Data is shown by its length and hex
    // bytes: "hi" is 2 bytes, 0x68 and 0x69.
    SecDictionary d{{"acct", "me"}, {"v_Data", bytes("hi")}};
    EXPECT_EQ(d.descriptionInStringsFileFormat(),
              "\"acct\" = \"me\";\n\"v_Data\" = \"{length = 2, bytes = 0x6869}\";\n");
    // A default date is the zero point of Apple's reference time, the start of 2001 in UTC, not
    // 1970.
    EXPECT_EQ(SecValue(SecValue::Date()).description(), "2001-01-01 00:00:00 +0000");
}

}  // namespace
