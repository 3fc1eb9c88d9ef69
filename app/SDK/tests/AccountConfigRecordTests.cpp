// The archived account and configuration records and the reply parsing of
// the configuration and lockdown services.
#include <gtest/gtest.h>

#include "QuorvoSDK/AccountInfoObject.hpp"
#include "QuorvoSDK/AccountService.hpp"
#include "QuorvoSDK/ConfigObject.hpp"
#include "QuorvoSDK/ConfigService.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSDK/KeychainWrapper.hpp"
#include "QuorvoSDK/LockdownService.hpp"
#include "QuorvoSDK/SessionObject.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/NSKeyedArchiver.hpp"
#include "platform/foundation/NSKeyedUnarchiver.hpp"
#include "platform/security/Keychain.hpp"
#include "platform/security/SecConstants.hpp"
#include "platform/testing/World.hpp"

using namespace quorvo::sdk;

namespace {

platform::Data data(std::string_view text) { return platform::Data::fromString(text); }

// Covers two readers with different strictness: the archive drops a field of the wrong kind, while
// JSON insists on the banner key.
TEST(ConfigObjectTest, ArchiveKeepsOnlyTextFieldsAndJSONNeedsTheBanner) {
    platform::test::World world;
    // Registered before any archive that names this class is read.
    ConfigObject::registerArchiveClass();
    auto archived = platform::NSKeyedArchiver::archivedData(std::make_shared<ConfigObject>());
    auto empty = platform::NSKeyedUnarchiver::unarchivedObject<ConfigObject>(archived);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->banner, ConfigObject::Banner{});

    auto mixed = platform::NSKeyedUnarchiver::unarchivedObject<ConfigObject>(data(
        R"({"$class":"QuorvoSDKConfigObject","banner.image_url":7,"banner.identifier":"b1","banner.text":"Hi"})"));
    ASSERT_TRUE(mixed);
    // The 7 is not text, so only the image URL is lost; the identifier and text beside it survive.
    EXPECT_EQ(mixed->banner.imageURL, std::nullopt);
    EXPECT_EQ(mixed->banner.identifier, "b1");
    EXPECT_EQ(mixed->banner.text, "Hi");

    // The banner object itself is required, but its members are not: {} throws, while an empty
    // banner decodes to the default one.
    EXPECT_THROW(platform::JSONDecoder{}.decode<ConfigObject>(data("{}")), platform::Error);
    auto decoded = platform::JSONDecoder{}.decode<ConfigObject>(data(R"({"banner":{}})"));
    EXPECT_EQ(decoded.banner, ConfigObject::Banner{});
}

TEST(ConfigServiceTest, ReplyParsing) {
    // An empty messageStart is what marks a success. The identifier is then the expected banner
    // identifier, and it is nullopt for a pass reply without settings, which also succeeds.
    struct Case {
        const char* body;
        std::optional<std::string> identifier;  // success when set
        std::string messageStart;
    };
    const Case cases[] = {
        {R"({"status":"pass","settings":{"banner_identifier":"x"}})", "x", ""},
        {R"({"status":"pass"})", std::nullopt, ""},
        {R"({"status":"fail","error":{"message":"Nope"}})", std::nullopt, "Nope"},
        {R"({"status":"fail"})", std::nullopt, "We did not get a status of pass, or an error message"},
        {R"({"status":"pass","settings":{"banner_text":5}})", std::nullopt,
         "The response from the API could not be JSON decoded: "},
    };
    for (const auto& c : cases) {
        auto result = ConfigService::parseReply(data(c.body));
        if (c.messageStart.empty()) {
            ASSERT_TRUE(result) << c.body;
            // For the pass reply without settings this compares nullopt with nullopt: the config
            // exists but its banner is empty.
            EXPECT_EQ((*result)->banner.identifier, c.identifier) << c.body;
        } else {
            ASSERT_FALSE(result) << c.body;
            const platform::Error& error = result.error();
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test. It lets the decoding case ignore the detail that follows the fixed text.
            EXPECT_EQ(error.localizedDescription().rfind(c.messageStart, 0), 0u) << error.localizedDescription();
            EXPECT_EQ(error.domain(), "QuorvoSDK.ConfigService");
        }
    }
}

TEST(LockdownServiceTest, ReplyParsing) {
    EXPECT_EQ(LockdownService::parseReply(data(R"({"is_locked_down":true})")), true);
    // A missing value and a null one are both failures with the same fixed message; neither is
    // taken as "not locked down".
    for (const char* body : {"{}", R"({"is_locked_down":null})"}) {
        auto result = LockdownService::parseReply(data(body));
        ASSERT_FALSE(result) << body;
        EXPECT_EQ(result.error().localizedDescription(), LockdownService::noValueMessage);
    }
    auto notJSON = LockdownService::parseReply(data("<html>"));
    ASSERT_FALSE(notJSON);
    EXPECT_EQ(notJSON.error().localizedDescription().rfind(
                  LockdownService::undecodableResponsePrefix, 0),
              0u);
}

// The record must survive archiving unchanged and appear in JSON, while its description must not
// reveal the phone number.
TEST(AccountInfoObjectTest, ArchiveJSONAndAHiddenDescription) {
    platform::test::World world;
    AccountInfoObject record;
    record.id = "42";
    record.phoneNumber = "+15555550123";
    auto back = platform::NSKeyedUnarchiver::unarchivedObject<AccountInfoObject>(
        platform::NSKeyedArchiver::archivedData(std::make_shared<AccountInfoObject>(record)));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, record);
    EXPECT_EQ(platform::JSONEncoder{}.encodeToString(record), R"({"id":"42","phoneNumber":"+15555550123"})");
    // Searches for the digits without the "+1", so a description that dropped only the prefix
    // would fail as well.
    EXPECT_EQ(record.description().find("5555550123"), std::string::npos);
}

TEST(AccountServiceTest, PhoneNumberQueryEscapingAndEmailCheck) {
    // The plus, ampersand and equals sign are escaped because a query would give them a meaning of
    // their own: "+1 5" becomes "%2B1%205". The hyphen passes through.
    EXPECT_EQ(AccountService::escapeQueryValue("+1 555-0100&x=y"), "%2B1%20555-0100%26x%3Dy");
    EXPECT_TRUE(AccountService::isValidEmail("me.too+tag@example.co"));
    for (const char* bad : {"a@b.c", " a@b.co", "a@b.co ", "ab.co", ""}) {
        EXPECT_FALSE(AccountService::isValidEmail(bad)) << bad;
    }
}

TEST(SessionObjectTest, JSONWritesTheTokenOnlyWhenPresentAndTheDescriptionHidesIt) {
    EXPECT_EQ(platform::JSONEncoder{}.encodeToString(SessionObject("tok-123")), R"({"token":"tok-123"})");
    // An absent token leaves its key out instead of writing a null, yet the reader below accepts
    // both forms.
    EXPECT_EQ(platform::JSONEncoder{}.encodeToString(SessionObject()), "{}");
    EXPECT_EQ(platform::JSONDecoder{}.decode<SessionObject>(data(R"({"token":"t"})")).token, "t");
    for (const char* absent : {"{}", R"({"token":null})"}) {
        EXPECT_EQ(platform::JSONDecoder{}.decode<SessionObject>(data(absent)).token, std::nullopt) << absent;
    }
    // Absent is fine but a wrong type is not: the number 5 throws rather than reading as no token.
    EXPECT_THROW(platform::JSONDecoder{}.decode<SessionObject>(data(R"({"token":5})")), platform::Error);
    EXPECT_EQ(SessionObject("tok-123").description().find("tok-123"), std::string::npos);
}

TEST(StoredRecordsTest, AStoredValueOfAnotherClassIsLoggedRemovedAndReadAsNone) {
    platform::test::World world;
    // Puts a well-formed archive of the wrong class where the account record belongs, so the load
    // fails on the class and not on broken bytes.
    KeychainWrapper::set(platform::NSKeyedArchiver::archivedData(std::make_shared<ConfigObject>()),
                         AccountManager::keychainAccountKey);
    EXPECT_EQ(AccountManager::loadStoredInfo(), nullptr);
    EXPECT_TRUE(world.console().contains(AccountManager::loadFailedLine));
    // The bad value is gone after the first load, so later loads do not meet it again.
    EXPECT_FALSE(KeychainWrapper::data(AccountManager::keychainAccountKey));

    auto defaults = platform::UserDefaults::standard();
    AccountInfoObject::registerArchiveClass();
    // The same mix-up the other way round: an account record under the configuration key, this
    // time in the defaults.
    defaults->set(platform::PropertyList(platform::NSKeyedArchiver::archivedData(std::make_shared<AccountInfoObject>())),
                  ConfigService::configKey);
    EXPECT_EQ(ConfigService::loadStoredConfig(), nullptr);
    EXPECT_TRUE(world.console().contains(ConfigService::loadFailedLine));
    EXPECT_EQ(defaults->object(ConfigService::configKey), std::nullopt);
}

// A set of the bytes an item already holds at that accessibility leaves the
// item (and the keychain's file) alone; other bytes or another accessibility
// replace it. A refused removal shows whether the set wrote at all.
TEST(KeychainWrapperTest, ASetOfTheHeldBytesLeavesTheItemAloneAndAnyChangeReplacesIt) {
    platform::test::World world;
    namespace sec = platform::security;
    auto keychain = sec::Keychain::shared();
    // Also checks that there is exactly one item, so a replacement that left the old item behind
    // would show. The empty fallback avoids calling front on an empty list.
    const auto onlyItem = [&] {
        auto items = keychain->items();
        EXPECT_EQ(items.size(), 1u);
        return items.empty() ? sec::KeychainItem{} : items.front();
    };
    ASSERT_TRUE(KeychainWrapper::set(data("one"), "account"));
    const auto first = onlyItem();

    // Both steps of a replacement are made to fail. A set that still returns true therefore cannot
    // have tried to write.
    keychain->injectStatus(sec::Keychain::Operation::remove, sec::errSecIO, -1);
    keychain->injectStatus(sec::Keychain::Operation::add, sec::errSecIO, -1);
    EXPECT_TRUE(KeychainWrapper::set(data("one"), "account"));
    EXPECT_EQ(onlyItem(), first);
    // Another value or another accessibility is written (and here refused).
    EXPECT_FALSE(KeychainWrapper::set(data("two"), "account"));
    // The bytes are the ones already held; only the accessibility differs, and that alone must
    // trigger a write.
    EXPECT_FALSE(KeychainWrapper::set(data("one"), "account", KeychainWrapper::Accessibility::afterFirstUnlock));
    // The refusals have to end here, or the replacements below could not succeed.
    keychain->clearInjectedStatuses();

    struct Case {
        const char* bytes;
        KeychainWrapper::Accessibility accessibility;
        std::string_view accessible;
    };
    // The rows build on each other, starting from the held "one": the first changes the bytes, the
    // second only the accessibility, the third only the bytes again. Reordering them could turn a
    // row into a set of what is already held, which would keep the item.
    const Case cases[] = {
        {"two", KeychainWrapper::Accessibility::whenUnlocked, sec::kSecAttrAccessibleWhenUnlocked},
        {"two", KeychainWrapper::Accessibility::afterFirstUnlock, sec::kSecAttrAccessibleAfterFirstUnlock},
        {"three", KeychainWrapper::Accessibility::afterFirstUnlock, sec::kSecAttrAccessibleAfterFirstUnlock},
    };
    auto before = onlyItem();
    for (const auto& c : cases) {
        ASSERT_TRUE(KeychainWrapper::set(data(c.bytes), "account", c.accessibility)) << c.bytes;
        const auto item = onlyItem();
        // A new row id shows that the item was replaced, not updated in place.
        EXPECT_NE(item.rowId, before.rowId) << c.bytes;
        EXPECT_EQ(KeychainWrapper::data("account"), data(c.bytes));
        const auto* accessible = item.attributes.find(sec::kSecAttrAccessible);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(*accessible, sec::SecValue(std::string(c.accessible))) << c.bytes;
        // The next row is compared with this item, not with the one from before the loop.
        before = item;
    }
}

}  // namespace
