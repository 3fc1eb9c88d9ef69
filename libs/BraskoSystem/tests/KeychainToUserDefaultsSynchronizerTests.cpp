/*
 * Exercises a synchronizer that copies keychain items, encrypted, into a UserDefaults dictionary
 * and then restores stored copies the keychain no longer has. The fixture tests put items into the
 * keychain or entries into the store, call synchronize() and compare the stored dictionary, the
 * keychain, the returned identifiers and the warnings. The keychain, the standard store and the
 * encryption settings are shared by every synchronizer in a test, so what one run leaves behind is
 * the input of the next. The last two tests need no fixture and check the warning texts and the
 * rule for storable values.
 */
#include <gtest/gtest.h>

#include "Brasko/KeychainToUserDefaultsSynchronizer.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/security/Keychain.hpp"
#include "platform/security/SecItem.hpp"
#include "platform/testing/World.hpp"

using namespace brasko;
using namespace platform::security;
using platform::Data;
using platform::PropertyList;

namespace {

// 32 ASCII characters. Encryption and decryption work with this length, while the 31-character
// variant used further down makes both fail.
const std::string kKey = "0123456789abcdef0123456789abcdef";
const std::string kSign = "\u26A0\uFE0F";

SecDictionary item(std::string_view itemClass, SecValue account, std::string_view data) {
    return {{kSecClass, itemClass}, {kSecAttrAccount, std::move(account)}, {kSecValueData, Data::fromString(data)}};
}

// Any status other than success becomes nullopt, so a missing item and a failed query look the
// same to the caller. Asking for kSecReturnData makes the result the bare bytes, which the
// dereference below relies on.
std::optional<Data> keychainData(std::string_view itemClass, const std::string& account) {
    SecValue result;
    if (SecItemCopyMatching({{kSecClass, itemClass}, {kSecAttrAccount, account}, {kSecReturnData, true}}, &result) !=
        errSecSuccess) {
        return std::nullopt;
    }
    return *result.get_if<SecData>();
}

class SynchronizerTest : public ::testing::Test {
protected:
    // Each synchronizer gets the same defaults object, so a second one made with another key reads
    // what the first one stored.
    KeychainToUserDefaultsSynchronizer make(std::string key = kKey, std::set<std::string> ignored = {}) {
        return KeychainToUserDefaultsSynchronizer(std::move(key), defaults, std::move(ignored));
    }
    // Returns a copy, and an empty dictionary when the value is missing or is not a dictionary. A
    // test that must tell those cases apart has to read the defaults object itself.
    PropertyList::Dictionary stored() const {
        auto v = defaults->dictionary(KeychainToUserDefaultsSynchronizer::userDefaultsKey);
        return v.value_or(PropertyList::Dictionary{});
    }
    std::vector<std::string> messages(const KeychainToUserDefaultsSynchronizer& s) const {
        std::vector<std::string> out;
        for (const auto& w : s.warnings()) out.push_back(w.message());
        return out;
    }
    // A failed run gives the same empty set as a successful run that synchronized nothing. Tests
    // where the difference matters also check isSuccess().
    static std::set<std::string> identifiers(const SynchronizationResult& r) {
        return r.success() ? r.success()->synchronizedItemsIdentifiers : std::set<std::string>{};
    }

    // Members are initialised in declaration order, so the world exists before the standard store
    // is looked up and is destroyed after the store pointer is released.
    platform::test::World world;
    std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::standard();
};

TEST_F(SynchronizerTest, CopiesEncryptedAndRestoresAnItemTheKeychainLost) {
    ASSERT_EQ(SecItemAdd(item(kSecClassGenericPassword, "session", "token-1"), nullptr), errSecSuccess);
    auto sync = make();
    auto first = sync.synchronize();
    ASSERT_TRUE(first.isSuccess());
    EXPECT_EQ(identifiers(first), std::set<std::string>{"session"});

    // The entry is copied within one expression because stored() returns a temporary; a reference
    // into it would dangle on the next line.
    auto entry = *stored().at("session").dictionaryValue();
    EXPECT_EQ(entry.at("class"), PropertyList("genp"));
    EXPECT_EQ(entry.at("acct"), PropertyList("session"));
    ASSERT_TRUE(entry.at("v_Data").dataValue());
    // Shows only that the stored bytes are not the plain text. The second run below proves that
    // they decrypt back to "token-1".
    EXPECT_NE(*entry.at("v_Data").dataValue(), Data::fromString("token-1"));
    EXPECT_EQ(entry.count("accc"), 0u);  // the access-control object cannot be stored
    // The whole list is compared, so this also asserts that no other warning was raised. The test
    // never set 'accc'; the keychain reports it with the item, and only that attribute is left out
    // while the item itself is still stored.
    EXPECT_EQ(messages(sync),
              std::vector<std::string>{"[Warning] - " + kSign +
                                       " Item's 'session' attribute's 'accc' value '<SecAccessControlRef: ak>' can't "
                                       "be written into UserDefaults. Attribute wasn't synchronized."});
    // The size in the trace is that of the plain data: "token-1" has 7 bytes.
    EXPECT_EQ(sync.traceLines().front(),
              "[UserDefaults] - Item 'session' with data 7 bytes will be synched into UserDefaults");

    // The keychain loses the item; the next run puts it back.
    ASSERT_EQ(SecItemDelete({{kSecClass, kSecClassGenericPassword}}), errSecSuccess);
    auto second = sync.synchronize();
    // The keychain is empty at this point, so the identifier can only come from the stored copy.
    // An item counts as synchronized once the restoring half has added it or found it already
    // there.
    EXPECT_EQ(identifiers(second), std::set<std::string>{"session"});
    EXPECT_EQ(keychainData(kSecClassGenericPassword, "session"), Data::fromString("token-1"));
    // The begin and end iterators come from separate calls, so the search needs traceLines() to
    // return a reference to one container.
    EXPECT_NE(std::find(sync.traceLines().begin(), sync.traceLines().end(),
                        "[Keychain] - Item 'session' added to Keychain."),
              sync.traceLines().end());

    // Already present: counted through the duplicate status.
    auto third = sync.synchronize();
    EXPECT_EQ(identifiers(third), std::set<std::string>{"session"});
    EXPECT_NE(std::find(sync.traceLines().begin(), sync.traceLines().end(),
                        "[Keychain] - Item 'session' already present in Keychain."),
              sync.traceLines().end());
}

// Entries are stored by identifier alone, so two items of different classes with the same account
// compete for one slot. Internet passwords are read before generic ones, and the generic entry
// therefore overwrites the internet entry under "shared".
TEST_F(SynchronizerTest, TheLaterClassWinsForOneIdentifier) {
    ASSERT_EQ(SecItemAdd(item(kSecClassGenericPassword, "shared", "generic"), nullptr), errSecSuccess);
    ASSERT_EQ(SecItemAdd(item(kSecClassInternetPassword, "shared", "internet"), nullptr), errSecSuccess);
    // This item has no account; its label "signing" becomes the identifier.
    ASSERT_EQ(SecItemAdd({{kSecClass, kSecClassKey}, {kSecAttrLabel, "signing"}, {kSecValueData, Data{1, 2}}}, nullptr),
              errSecSuccess);
    auto sync = make();
    auto result = sync.synchronize();
    EXPECT_EQ(identifiers(result), (std::set<std::string>{"shared", "signing"}));
    auto entry = *stored().at("shared").dictionaryValue();
    EXPECT_EQ(entry.at("class"), PropertyList("genp"));

    // The class alone would not show which data was kept, so the stored bytes are decrypted with
    // the same synchronizer and must give the generic password's text.
    EXPECT_EQ(sync.crypt(KeychainToUserDefaultsSynchronizer::Direction::decrypt, *entry.at("v_Data").dataValue()),
              Data::fromString("generic"));
    EXPECT_EQ(stored().at("signing").dictionaryValue()->at("class"), PropertyList("keys"));
}

TEST_F(SynchronizerTest, IgnoredItemsAreNotCopiedButOldCopiesAreRestored) {
    // This identifier is not in the set passed to make() below and is still left out, so the
    // synchronizer ignores some identifiers of its own in addition to the caller's.
    ASSERT_EQ(SecItemAdd(item(kSecClassGenericPassword, "not_backuppable_keychain_file_id", "x"), nullptr), errSecSuccess);
    ASSERT_EQ(SecItemAdd(item(kSecClassGenericPassword, "mine", "y"), nullptr), errSecSuccess);
    auto sync = make(kKey, {"mine"});
    auto result = sync.synchronize();
    EXPECT_TRUE(identifiers(result).empty());
    EXPECT_TRUE(stored().empty());
    // Ignored items may still raise warnings about attributes that cannot be stored, but none may
    // concern the data itself. The loop also passes when there are no warnings.
    for (const auto& w : sync.warnings()) {
        EXPECT_EQ(w.kind(), SynchronizationWarning::Case::keychainItemAttributeNotWritableIntoUserDefaults);
        EXPECT_NE(w.second(), "v_Data");
    }

    // A copy left from earlier is restored although its identifier is ignored.
    auto cipher = sync.crypt(KeychainToUserDefaultsSynchronizer::Direction::encrypt, Data::fromString("old"));
    ASSERT_TRUE(cipher);
    defaults->set(PropertyList::Dictionary{{"Porterly_Keychain_Id",
                                            PropertyList::Dictionary{{"class", "genp"},
                                                                     {"acct", "Porterly_Keychain_Id"},
                                                                     {"v_Data", *cipher}}}},
                  KeychainToUserDefaultsSynchronizer::userDefaultsKey);
    // "mine" is still in the keychain but is missing from the result, because only stored copies
    // are restored and counted and it was never copied.
    EXPECT_EQ(identifiers(sync.synchronize()), std::set<std::string>{"Porterly_Keychain_Id"});
    EXPECT_EQ(keychainData(kSecClassGenericPassword, "Porterly_Keychain_Id"), Data::fromString("old"));
}

TEST_F(SynchronizerTest, ItemsWithoutAnIdentifierAndUnreadableAttributes) {
    ASSERT_EQ(SecItemAdd({{kSecClass, kSecClassGenericPassword},
                          {kSecAttrAccount, Data{0xff, 0xfe}},
                          {kSecAttrLabel, "label"},
                          {kSecValueData, Data{1}}},
                         nullptr),
              errSecSuccess);
    ASSERT_EQ(SecItemAdd({{kSecClass, kSecClassGenericPassword},
                          {kSecAttrAccount, Data::fromString("bytes-account")},
                          {"@count", "odd"},
                          {kSecValueData, Data{2}}},
                         nullptr),
              errSecSuccess);
    auto sync = make();
    auto result = sync.synchronize();
    EXPECT_EQ(identifiers(result), std::set<std::string>{"bytes-account"});
    // The flags make sure both warnings really occurred; without them the checks inside the loop
    // would pass on an empty list.
    bool noIdentifier = false, unreadable = false;
    for (const auto& w : sync.warnings()) {
        if (w.kind() == SynchronizationWarning::Case::keychainItemIdentifierRetrievalFailed) {
            noIdentifier = true;
            EXPECT_NE(w.first().find("\"labl\" = \"label\";"), std::string::npos);
            // rfind with a start position of 0 can only match at the beginning, so this is a
            // prefix test. The rest of the message is the item's description, of which only the
            // label line is checked above.
            EXPECT_EQ(w.message().rfind("[Warning] - " + kSign +
                                            " Keychain item identifier couldn't be retrieved. The following item "
                                            "wasn't synchronized: '",
                                        0),
                      0u);
        }
        if (w.kind() == SynchronizationWarning::Case::keychainItemAttributeValueRetrievalFailed) {
            unreadable = true;
            EXPECT_EQ(w.message(), "[Warning] - " + kSign +
                                       " Item 'bytes-account' attribute value for attributeKey '@count' retrieval "
                                       "failed. Attribute wasn't synchronized.");
        }
    }
    EXPECT_TRUE(noIdentifier);
    EXPECT_TRUE(unreadable);
}

TEST_F(SynchronizerTest, UnexpectedStatusesBecomeWarningsWithThePlatformText) {
    ASSERT_EQ(SecItemAdd(item(kSecClassGenericPassword, "a", "1"), nullptr), errSecSuccess);
    auto keychain = Keychain::shared();
    // The injected status hits a single call. The generic passwords are read normally afterwards,
    // so "a" is stored in this run, and the second half of the test depends on that copy.
    keychain->injectStatus(Keychain::Operation::copyMatching, errSecInteractionNotAllowed);  // inet, read first
    auto sync = make();
    sync.synchronize();
    ASSERT_FALSE(sync.warnings().empty());
    EXPECT_EQ(sync.warnings().front().message(),
              "[Warning] " + kSign +
                  " Unexpected Keychain items retrieval status 'Optional(User interaction is not allowed.)' for items "
                  "with class 'inet'. Items weren't syncrhonized.");

    // The platform has no text for -1234, so the warnings show 'nil' where a known status shows
    // its description.
    keychain->injectStatus(Keychain::Operation::copyMatching, -1234);
    keychain->injectStatus(Keychain::Operation::add, -1234);
    // Deleting uses neither of the two injected operations, so both statuses are still pending
    // when synchronize() starts. With the item gone, the run has to add "a" from its stored copy
    // and meets the second status.
    ASSERT_EQ(SecItemDelete({{kSecClass, kSecClassGenericPassword}}), errSecSuccess);
    auto result = sync.synchronize();
    EXPECT_TRUE(identifiers(result).empty());
    // The warnings belong to the latest run only; otherwise the message from the first run would
    // still be in front. Reading comes before restoring, which puts the retrieval warning first
    // and the failed add last.
    EXPECT_EQ(sync.warnings().front().message(),
              "[Warning] " + kSign +
                  " Unexpected Keychain items retrieval status 'nil' for items with class 'inet'. Items weren't "
                  "syncrhonized.");
    EXPECT_EQ(sync.warnings().back().message(),
              "[Warning] - " + kSign + " Item 'a' synchronization failed with error: nil. Item wasn't synchronized.");
    EXPECT_EQ(keychainData(kSecClassGenericPassword, "a"), std::nullopt);
}

TEST_F(SynchronizerTest, WhatIsStoredDecidesBetweenReplacingAndFailing) {
    ASSERT_EQ(SecItemAdd(item(kSecClassGenericPassword, "a", "1"), nullptr), errSecSuccess);
    // A stored value that is not a dictionary counts as nothing stored and is overwritten with the
    // one new entry.
    defaults->set("not a dictionary", KeychainToUserDefaultsSynchronizer::userDefaultsKey);
    auto sync = make();
    EXPECT_EQ(identifiers(sync.synchronize()), std::set<std::string>{"a"});
    EXPECT_EQ(stored().size(), 1u);

    // Here the outer value is a dictionary but its entry is not. That fails the whole run, and the
    // stored value stays as it was even though "a" is waiting in the keychain to be copied.
    const PropertyList broken = PropertyList::Dictionary{{"x", "not an attribute dictionary"}};
    defaults->set(broken, KeychainToUserDefaultsSynchronizer::userDefaultsKey);
    auto result = sync.synchronize();
    ASSERT_FALSE(result.isSuccess());
    EXPECT_EQ(result.failure()->kind(), SynchronizationError::Case::userDefaultsSynchronizedItemsRetrievalFailed);
    EXPECT_EQ(defaults->object(KeychainToUserDefaultsSynchronizer::userDefaultsKey), broken);
}

TEST_F(SynchronizerTest, AKeyOfTheWrongLengthOrEncoding) {
    ASSERT_EQ(SecItemAdd(item(kSecClassGenericPassword, "a", "1"), nullptr), errSecSuccess);
    make().synchronize();  // one stored entry under the good key

    // Dropping the first character leaves 31. A wrong length does not fail the run: each item that
    // cannot be encrypted or decrypted gets a warning and is skipped.
    auto shortKey = make(kKey.substr(1));
    auto result = shortKey.synchronize();
    ASSERT_TRUE(result.isSuccess());
    EXPECT_TRUE(identifiers(result).empty());
    std::vector<SynchronizationWarning::Case> kinds;
    for (const auto& w : shortKey.warnings()) {
        // The attribute warnings accompany the copied item whatever the key, so they are filtered
        // out to leave those the key causes.
        if (w.kind() != SynchronizationWarning::Case::keychainItemAttributeNotWritableIntoUserDefaults) {
            kinds.push_back(w.kind());
        }
    }
    // The order follows the two halves of a run: first "a" cannot be encrypted for copying, then
    // the entry stored under the good key cannot be decrypted. The second warning also shows that
    // the failed copy left the old entry in place.
    EXPECT_EQ(kinds, (std::vector<SynchronizationWarning::Case>{SynchronizationWarning::Case::dataEncryptionFailed,
                                                               SynchronizationWarning::Case::dataDecryptionFailed}));

    auto before = defaults->object(KeychainToUserDefaultsSynchronizer::userDefaultsKey);
    // 31 letters and the byte 0xff make 32 bytes, so the length is right and only the encoding is
    // wrong. Unlike a wrong length, this fails the run as a whole.
    auto notUTF8 = make(std::string(31, 'k') + "\xff");
    auto failed = notUTF8.synchronize();
    ASSERT_FALSE(failed.isSuccess());
    EXPECT_EQ(failed.failure()->kind(), SynchronizationError::Case::invalidEncryptionKey);
    EXPECT_EQ(defaults->object(KeychainToUserDefaultsSynchronizer::userDefaultsKey), before);  // nothing written
}

TEST_F(SynchronizerTest, DamagedCipherTextIsNotRestored) {
    // The entry is well formed apart from its five data bytes, which are not valid cipher text.
    // The keychain starts empty, so the single warning expected below can only come from
    // restoring.
    defaults->set(PropertyList::Dictionary{{"lost", PropertyList::Dictionary{{"class", "genp"},
                                                                             {"acct", "lost"},
                                                                             {"v_Data", Data{1, 2, 3, 4, 5}}}}},
                  KeychainToUserDefaultsSynchronizer::userDefaultsKey);
    auto sync = make();
    auto result = sync.synchronize();
    EXPECT_TRUE(identifiers(result).empty());
    EXPECT_EQ(messages(sync), std::vector<std::string>{"[Warning] - " + kSign +
                                                       " Item's 'lost' data couldn't be decrypted. Item wasn't "
                                                       "synchronized."});
    EXPECT_EQ(keychainData(kSecClassGenericPassword, "lost"), std::nullopt);
}

TEST_F(SynchronizerTest, TheInitializationVectorIsASetting) {
    ASSERT_EQ(SecItemAdd(item(kSecClassGenericPassword, "a", "1"), nullptr), errSecSuccess);
    auto sync = make();
    sync.synchronize();
    // The synchronizer already exists when the vector changes and is still affected, so the
    // setting is read during a run and not fixed at construction. The new vector is 16 bytes long.
    KeychainToUserDefaultsSynchronizer::Settings::setCurrent({Data::fromString("another-16-bytes")});
    ASSERT_EQ(SecItemDelete({{kSecClass, kSecClassGenericPassword}}), errSecSuccess);
    auto result = sync.synchronize();
    EXPECT_TRUE(identifiers(result).empty());  // the old copy does not decrypt under another vector
    // The settings are shared by the whole process, so the changed vector would otherwise stay in
    // force after this point. The check below confirms that the reset hooks put the default back.
    platform::runResetHooks();
    EXPECT_EQ(KeychainToUserDefaultsSynchronizer::Settings::current().initializationVector,
              KeychainToUserDefaultsSynchronizer::Settings::defaults().initializationVector);
}

TEST_F(SynchronizerTest, AForgottenItemStaysDeleted) {
    ASSERT_EQ(SecItemAdd(item(kSecClassGenericPassword, "session", "token"), nullptr), errSecSuccess);
    ASSERT_EQ(SecItemAdd(item(kSecClassGenericPassword, "account", "me"), nullptr), errSecSuccess);
    auto sync = make();
    sync.synchronize();
    // Both steps are needed before the next run. Deleting alone would let the stored copy bring
    // the item back, and forgetting alone would let the keychain item be copied again.
    ASSERT_EQ(SecItemDelete({{kSecClass, kSecClassGenericPassword}, {kSecAttrAccount, "session"}}), errSecSuccess);
    sync.forget("session");
    auto result = sync.synchronize();
    EXPECT_EQ(identifiers(result), std::set<std::string>{"account"});
    EXPECT_EQ(keychainData(kSecClassGenericPassword, "session"), std::nullopt);

    KeychainToUserDefaultsSynchronizer::forgetItem("account");  // the standard store by default
    EXPECT_EQ(stored().count("account"), 0u);
    KeychainToUserDefaultsSynchronizer::forgetItem("never-stored");  // nothing to do
}

// Builds each warning directly and compares its text character by character, so any change of
// wording in a message has to be repeated here. The two warnings about a whole class begin with
// "[Warning] " and no dash, while the warnings about a single item have " - " after the bracket.
TEST(SynchronizationWarning, MessagesReadExactly) {
    const std::string s = "\u26A0\uFE0F";
    const std::vector<std::pair<SynchronizationWarning, std::string>> table{
        {SynchronizationWarning::dataDecryptionFailed("i"),
         "[Warning] - " + s + " Item's 'i' data couldn't be decrypted. Item wasn't synchronized."},
        {SynchronizationWarning::dataEncryptionFailed("i"),
         "[Warning] - " + s + " Item's 'i' data couldn't be encrypted. Item wasn't synchronized."},
        {SynchronizationWarning::keychainItemAttributeKeyRetrievalFailed("i", "7"),
         "[Warning] - " + s + " Item 'i' key for raw attribute '7' retrieval failed. Attribute wasn't synchronized."},
        {SynchronizationWarning::keychainItemAttributeValueRetrievalFailed("i", "k"),
         "[Warning] - " + s +
             " Item 'i' attribute value for attributeKey 'k' retrieval failed. Attribute wasn't synchronized."},
        {SynchronizationWarning::keychainItemAttributeNotWritableIntoUserDefaults("i", "k", "v"),
         "[Warning] - " + s +
             " Item's 'i' attribute's 'k' value 'v' can't be written into UserDefaults. Attribute wasn't synchronized."},
        {SynchronizationWarning::keychainItemIdentifierRetrievalFailed("d"),
         "[Warning] - " + s + " Keychain item identifier couldn't be retrieved. The following item wasn't synchronized: 'd'"},
        {SynchronizationWarning::keychainItemsRetrievalSucceededButDecodingFailed("genp"),
         "[Warning] " + s +
             " Keychain items with class 'genp' were correctly retrieved but their decoding failed. Items weren't "
             "synchronized."},
        {SynchronizationWarning::keychainItemsRetrievalUnexpectedStatus("nil", "cert"),
         "[Warning] " + s + " Unexpected Keychain items retrieval status 'nil' for items with class 'cert'. Items "
                            "weren't syncrhonized."},
        {SynchronizationWarning::keychainSynchronizationFailed("i", "nil"),
         "[Warning] - " + s + " Item 'i' synchronization failed with error: nil. Item wasn't synchronized."},
    };
    for (const auto& [warning, text] : table) EXPECT_EQ(warning.message(), text);
}

TEST(KeychainToUserDefaultsSynchronizer, WritableValues) {
    using S = KeychainToUserDefaultsSynchronizer;
    EXPECT_TRUE(S::isWritableIntoUserDefaults(SecValue("text")));
    EXPECT_TRUE(S::isWritableIntoUserDefaults(SecValue(Data{1})));
    EXPECT_TRUE(S::isWritableIntoUserDefaults(SecValue(platform::Date())));
    EXPECT_TRUE(S::isWritableIntoUserDefaults(SecValue(3)));
    EXPECT_TRUE(S::isWritableIntoUserDefaults(SecValue(2.5)));
    EXPECT_TRUE(S::isWritableIntoUserDefaults(SecValue(true)));
    // Containers follow a stricter rule than single values: their contents must be representable
    // as JSON. Numbers, strings and nested dictionaries are, so this array passes, while the bytes
    // accepted on their own above are refused inside an array below.
    EXPECT_TRUE(S::isWritableIntoUserDefaults(SecValue(SecValue::Array{1, "a", SecDictionary{{"k", false}}})));
    EXPECT_FALSE(S::isWritableIntoUserDefaults(SecValue(SecValue::Array{Data{1}})));  // not JSON
    EXPECT_FALSE(S::isWritableIntoUserDefaults(SecValue(SecValue::Array{SecValue()})));  // null: no property list
    // Opaque platform objects have no stored form; the 'accc' attribute in the first test is left
    // out for this reason.
    EXPECT_FALSE(S::isWritableIntoUserDefaults(SecValue(SecValue::Opaque{"SecAccessControl", "<ac>"})));
    EXPECT_FALSE(S::isWritableIntoUserDefaults(SecValue()));
}

}  // namespace
