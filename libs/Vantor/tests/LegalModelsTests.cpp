/*
 * Checks how the user, the legal notification flags and the app settings are read from JSON and
 * written back. Valid texts are decoded and their members compared, and some values are encoded
 * and decoded again to show that nothing is lost. For refused texts the tests look at the error's
 * kind, and where it matters at the path or the missing key. The tests share no state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include "Vantor/AppSettings.hpp"
#include "Vantor/LegalNotifications.hpp"
#include "Vantor/User.hpp"
#include "VantorTestSupport.hpp"

using namespace vantor;
using namespace vantor::VantorModels;
using platform::DecodingError;
using vantor::test::decode;
using vantor::test::decodingError;
using vantor::test::pathText;

TEST(UserModel, OptionalVersionsReadAsNoneWhenEmptyOrNull) {
    for (std::string_view terms : {R"({})", R"({"last_accepted_version": null})"}) {
        const std::string json = std::string(R"({"unique_id": "u", "privacy_notice": {}, "terms_of_service": )") +
                                 std::string(terms) + "}";
        User user = decode<User>(json);
        EXPECT_EQ(user.id(), "u");
        EXPECT_EQ(user.termsOfService().lastAcceptedVersion(), std::nullopt) << terms;
        EXPECT_EQ(user.privacyNotice().lastAcknowledgedVersion(), std::nullopt);
    }
}

// A missing member is reported at the object that lacks it, so at the top level the path is empty.
// A member of the wrong type is reported at its own path, as in
// "privacy_notice.last_acknowledged_version".
TEST(UserModel, MissingOrMistypedMembersFailInDeclarationOrder) {
    struct Case {
        std::string_view json;
        DecodingError::Kind kind;
        std::string_view path;
    };
    const Case cases[] = {
        {R"({"privacy_notice": {}, "terms_of_service": {}})", DecodingError::Kind::keyNotFound, ""},
        {R"({"unique_id": "u", "terms_of_service": {}})", DecodingError::Kind::keyNotFound, ""},
        {R"({"unique_id": "u", "privacy_notice": {}})", DecodingError::Kind::keyNotFound, ""},
        {R"({"unique_id": 7, "privacy_notice": {}, "terms_of_service": {}})", DecodingError::Kind::typeMismatch,
         "unique_id"},
        // The first failure wins: the identifier is read before the documents.
        {R"({"unique_id": 7})", DecodingError::Kind::typeMismatch, "unique_id"},
        {R"({"unique_id": "u", "privacy_notice": {"last_acknowledged_version": 2}, "terms_of_service": {}})",
         DecodingError::Kind::typeMismatch, "privacy_notice.last_acknowledged_version"},
    };
    for (const auto& c : cases) {
        DecodingError error = decodingError<User>(c.json);
        EXPECT_EQ(error.kind(), c.kind) << c.json;
        EXPECT_EQ(pathText(error), c.path) << c.json;
    }
    // Kind and path are the same for each member missing at the top level, so only the error's key
    // tells which one it was.
    EXPECT_EQ(decodingError<User>(R"({"unique_id": "u", "terms_of_service": {}})").key()->stringValue,
              "privacy_notice");
}

TEST(UserModel, EncodingOmitsAbsentVersionsAndReadsBack) {
    const User user("u-9", PrivacyNotice(), TermsOfService("1.0"));
    const std::string json = platform::JSONEncoder{}.encodeToString(user);
    // The notice without a version is written as an empty object and not left out. Decoding
    // requires the member, so without it the text could not be read back.
    EXPECT_EQ(json, R"({"unique_id":"u-9","privacy_notice":{},"terms_of_service":{"last_accepted_version":"1.0"}})");
    EXPECT_EQ(decode<User>(json), user);
}

TEST(UserModel, EqualityComparesEveryMemberExactly) {
    const User base("u", PrivacyNotice("2"), TermsOfService("1.0"));
    EXPECT_EQ(base, User("u", PrivacyNotice("2"), TermsOfService("1.0")));
    EXPECT_NE(base, User("u", PrivacyNotice("2"), TermsOfService()));
    // The identifiers differ only in case, so the comparison must not fold letters.
    EXPECT_NE(base, User("U", PrivacyNotice("2"), TermsOfService("1.0")));
    EXPECT_NE(base, User("u", PrivacyNotice(), TermsOfService("1.0")));
}

// Each flag is left out in turn, and the error must name the one that is missing. Neither flag
// falls back to false.
TEST(LegalNotificationsModel, BothFlagsRequiredExtraKeysIgnored) {
    auto flags = decode<LegalNotifications>(
        R"({"to_notify_privacy_policy": true, "to_notify_terms_of_service": false, "other": 1})");
    EXPECT_TRUE(flags.shouldNotifyPrivacyPolicy());
    EXPECT_FALSE(flags.shouldNotifyTermsOfService());
    EXPECT_EQ(decodingError<LegalNotifications>(R"({"to_notify_privacy_policy": true})").key()->stringValue,
              "to_notify_terms_of_service");
    EXPECT_EQ(decodingError<LegalNotifications>(R"({"to_notify_terms_of_service": true})").key()->stringValue,
              "to_notify_privacy_policy");
    EXPECT_EQ(decode<LegalNotifications>(platform::JSONEncoder{}.encodeToString(flags)), flags);
}

TEST(AppSettingsModel, DecodesEncodesAndDefaults) {
    AppSettings off = decode<AppSettings>(R"({"is_legal_update_screen_enabled": false, "unrelated": 3})");
    EXPECT_FALSE(off.isLegalUpdateScreenEnabled());
    EXPECT_EQ(platform::JSONEncoder{}.encodeToString(off), R"({"is_legal_update_screen_enabled":false})");
    EXPECT_TRUE(AppSettings::defaultSettings().isLegalUpdateScreenEnabled());
    // The default equals a decoded "true", while a text without the member is an error below.
    // Decoding does not fill in the default.
    EXPECT_EQ(AppSettings::defaultSettings(), decode<AppSettings>(R"({"is_legal_update_screen_enabled": true})"));

    EXPECT_EQ(decodingError<AppSettings>(R"({})").kind(), DecodingError::Kind::keyNotFound);
    // The number 1 is not accepted as true; the member has to be a JSON boolean.
    EXPECT_EQ(decodingError<AppSettings>(R"({"is_legal_update_screen_enabled": 1})").kind(),
              DecodingError::Kind::typeMismatch);
}
