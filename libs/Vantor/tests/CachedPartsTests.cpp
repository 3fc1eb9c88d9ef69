/*
 * Checks the two halves in which a setup response can be decoded: one without the application
 * settings, and one with just those settings and their JSON mirror. The tests decode both from the
 * same answer, join them through setupResponse() and compare the result with a direct decode. They
 * also pin the details that make the halves differ: raw settings, blacklisted keys and key
 * collisions. Merging of JSON objects and the raw values of the extraction type are covered at the
 * end.
 */
#include <gtest/gtest.h>

#include "Vantor/AppSettings.hpp"
#include "Vantor/AppSettingsExtractionType.hpp"
#include "Vantor/AppSettingsWithAsJSONValue.hpp"
#include "Vantor/SetupResponseWithoutAppSettings.hpp"
#include "VantorTestSupport.hpp"

using namespace vantor;
using brasko::JSONValue;
using platform::DecodingError;
using vantor::test::Answer;
using vantor::test::decode;
using vantor::test::decodingError;
using vantor::test::parse;
using vantor::test::pathText;

using Response = SetupResponse<AppSettings>;
using ResponsePart = SetupResponseWithoutAppSettings<AppSettings>;
using AppPart = AppSettingsWithAsJSONValue<AppSettings>;

namespace {
ResponsePart responsePart(const Answer& answer) { return decode<ResponsePart>(answer.json()); }
AppPart appPart(const Answer& answer) { return decode<AppPart>(answer.json()); }
// Decodes the two halves of one answer independently and joins them, so a test can hold the result
// against decoding the whole response.
Response rebuilt(const Answer& answer) {
    const AppPart app = appPart(answer);
    return responsePart(answer).setupResponse(app.appSettings(), app.asJSONValue());
}
}  // namespace

TEST(CachedParts, ResponsePartDecodesFromAnAnswerAndReadsBackFromItsEncoding) {
    Answer answer;
    // The overrides URL needs no erasing, since the default answer does not have one. With these
    // two removed, all three optional members are absent.
    answer.object().erase("settings_hash");
    answer.object().erase("default_settings_url");
    const ResponsePart part = responsePart(answer);
    EXPECT_EQ(part.settingsHash(), std::nullopt);
    EXPECT_EQ(part.defaultSettingsURL(), std::nullopt);
    EXPECT_EQ(part.overridesURL(), std::nullopt);
    EXPECT_EQ(part.user()->id(), "u-1");
    EXPECT_EQ(part.settings().specialSettings().encryptionKeyID(), "key-7");

    const platform::JSONNode encoded = platform::JSONEncoder{}.encodeToNode(part);
    // Absent optionals are left out of the encoding altogether, not written as null.
    for (std::string_view key : {"settings_hash", "default_settings_url", "overrides_url"}) {
        EXPECT_FALSE(encoded.objectValue()->contains(key)) << key;
    }
    // The encoding puts the JSON mirror under its own key inside the settings. Decoding takes the
    // mirror from there, which is why undeclared keys survive the round trip below.
    EXPECT_TRUE(encoded.find("settings")->objectValue()->contains("__raw_settings__"));
    EXPECT_EQ(platform::JSONDecoder{}.decodeNode<ResponsePart>(encoded), part);

    // The opposite case: the default answer has a hash and a default URL, and adding the overrides
    // URL fills all three optionals.
    Answer full;
    full.object().set("overrides_url", "https://settings.example.test/overrides.json");
    const ResponsePart fullPart = responsePart(full);
    EXPECT_EQ(platform::JSONDecoder{}.decodeNode<ResponsePart>(platform::JSONEncoder{}.encodeToNode(fullPart)),
              fullPart);
}

TEST(CachedParts, ResponsePartDoesNotReadTheApplicationSettings) {
    Answer answer;
    // A string where the application expects a bool. The response half decodes anyway because it
    // never interprets this key, while the application half fails on it.
    answer.settings().set("is_legal_update_screen_enabled", "not a bool");
    EXPECT_NO_THROW((void)responsePart(answer));
    EXPECT_EQ(decodingError<AppPart>(answer.json()).kind(), DecodingError::Kind::typeMismatch);
    // The reserved keys are still required.
    answer.settings().erase("__identity__");
    // The mistyped application value is still in place, so the missing key error shows that it is
    // the reserved key that stops the decoding.
    EXPECT_EQ(decodingError<ResponsePart>(answer.json()).kind(), DecodingError::Kind::keyNotFound);
}

TEST(CachedParts, PartsDifferByUndeclaredKeysUnlessBlacklisted) {
    Answer a;
    Answer b;
    // No typed member reads this key, so the two answers differ only in their JSON mirrors. That
    // is enough to make the decoded parts unequal.
    b.settings().set("banner_text", "Other");
    EXPECT_NE(responsePart(a), responsePart(b));
    EXPECT_NE(appPart(a), appPart(b));

    // The list goes on both answers, so that banner_text stays their only difference. Once it is
    // dropped from the mirrors, the parts compare equal.
    for (Answer* answer : {&a, &b}) {
        answer->settings().set("__vantor_jsonvalue_blacklist__", parse(R"(["banner_text"])"));
    }
    EXPECT_EQ(responsePart(a), responsePart(b));
    EXPECT_EQ(appPart(a), appPart(b));
}

TEST(CachedParts, RawSettingsEntryGivesBothMirrorsWhileTypedPartsReadTopLevelKeys) {
    Answer answer;
    // The raw entry contradicts the top-level flag on purpose: it says true, while the default
    // answer says false.
    answer.settings().set("__raw_settings__", parse(R"({"is_legal_update_screen_enabled": true, "x": 1})"));
    const ResponsePart part = responsePart(answer);
    const AppPart app = appPart(answer);
    const JSONValue expected = JSONValue::dictionaryLiteral({{"is_legal_update_screen_enabled", true}, {"x", 1}});
    // Both mirrors are exactly the raw entry, so the other keys of the answer do not appear in
    // them.
    EXPECT_EQ(part.settings().asJSONValue(), expected);
    EXPECT_EQ(app.asJSONValue(), expected);
    // False is the top-level value. The raw entry would have given true, so typed members do not
    // read from it.
    EXPECT_FALSE(app.appSettings().isLegalUpdateScreenEnabled());
    EXPECT_EQ(part.settings().specialSettings().tosVersion(), "3.1");

    // A raw entry that is not an object is refused by both halves, with a path that leads to the
    // entry itself.
    answer.settings().set("__raw_settings__", "flat");
    for (const DecodingError& error : {decodingError<ResponsePart>(answer.json()), decodingError<AppPart>(answer.json())}) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_EQ(pathText(error), "settings.__raw_settings__");
    }
}

TEST(CachedParts, AppPartNeedsSettingsTheApplicationCanRead) {
    Answer noSettings;
    noSettings.object().erase("settings");
    // Here the whole settings object is missing, whereas the next case keeps it and removes one
    // application key.
    EXPECT_EQ(decodingError<AppPart>(noSettings.json()).kind(), DecodingError::Kind::keyNotFound);
    Answer noKey;
    noKey.settings().erase("is_legal_update_screen_enabled");
    // The path names the object that lacks the key, not the missing key.
    EXPECT_EQ(pathText(decodingError<AppPart>(noKey.json())), "settings");
}

TEST(CachedParts, RebuildGivesTheResponseDecodedDirectly) {
    const Answer answer;
    // Equality covers the mirror too. It holds for the default answer, but a blacklisted reserved
    // key makes the two ways differ, as a later test shows.
    EXPECT_EQ(rebuilt(answer), decode<Response>(answer.json()));
}

TEST(CachedParts, RebuildLaysTheSpecialSettingsOverTheApplicationMirror) {
    const ResponsePart part = responsePart(Answer());
    // This mirror collides with a reserved key on purpose, and holds two keys of the application's
    // own.
    const JSONValue appMirror =
        JSONValue::dictionaryLiteral({{"__is_baseline__", "from app"}, {"app_only", 1}, {"is_legal_update_screen_enabled", true}});
    const Response response = part.setupResponse(AppSettings(true), appMirror);

    const auto& mirror = *response.settings().asJSONValue().objectValue();
    // The mirror passed in has 3 entries, and __is_baseline__ is also one of the 13 reserved keys,
    // so the union is 13 + 3 - 1 = 15.
    EXPECT_EQ(mirror.size(), 15U);  // exactly the union: 13 reserved keys and 2 application keys
    // On a collision the special setting wins: the text "from app" is replaced by the typed value.
    EXPECT_EQ(mirror.at("__is_baseline__"), JSONValue(true));
    EXPECT_EQ(mirror.at("app_only"), JSONValue(1));
    EXPECT_FALSE(mirror.contains("banner_text"));  // the cached mirror does not enter
    EXPECT_EQ(response.settings().specialSettings(), part.settings().specialSettings());
    EXPECT_EQ(response.settings().appSettings(), AppSettings(true));
    EXPECT_EQ(response.user(), part.user());
    EXPECT_EQ(response.settingsHash(), part.settingsHash());
    EXPECT_EQ(response.defaultSettingsURL(), part.defaultSettingsURL());

    // A mirror that is not an object contributes nothing but stays an object.
    const Response fromNull = part.setupResponse(AppSettings(true), JSONValue());
    // With nothing from the application, the 13 reserved keys remain.
    EXPECT_EQ(fromNull.settings().asJSONValue().objectValue()->size(), 13U);
}

TEST(CachedParts, BlacklistedReservedKeyComesBackInTheRebuiltMirror) {
    Answer answer;
    answer.settings().set("__vantor_jsonvalue_blacklist__", parse(R"(["__encryption_public_key__"])"));
    // The blacklist removes the key from the mirror, so a lookup by name finds nothing after a
    // direct decode.
    EXPECT_EQ(decode<Response>(answer.json()).settings().value<std::string>("__encryption_public_key__"), std::nullopt);
    // The typed special settings still hold the value. The rebuild writes them over the
    // application mirror, which brings the key back.
    EXPECT_EQ(rebuilt(answer).settings().value<std::string>("__encryption_public_key__"), "PUBLIC");
}

TEST(CachedParts, MergingObjectsLetsTheSecondWin) {
    const JSONValue a = JSONValue::dictionaryLiteral({{"k", 1}, {"a", "x"}});
    const JSONValue b = JSONValue::dictionaryLiteral({{"k", 2}, {"b", true}});
    // The shared key k takes 2 from the second object, and the keys found on one side only are
    // kept.
    EXPECT_EQ(mergingObjects(a, b), JSONValue::dictionaryLiteral({{"k", 2}, {"a", "x"}, {"b", true}}));
    // An operand that is not an object counts as empty, on either side, so the other one comes
    // back unchanged.
    EXPECT_EQ(mergingObjects(JSONValue(3), b), b);
    EXPECT_EQ(mergingObjects(a, JSONValue::array({})), a);
}

TEST(CachedParts, ExtractionTypeReadsOnlyItsExactRawValues) {
    using Type = AppSettingsExtractionType;
    const std::pair<Type, std::string_view> cases[] = {
        {Type::cache, "cache"},
        {Type::setupResponseOnly, "setup_response_only"},
        {Type::defaultAndOverridesURLs, "default_and_overrides_urls"},
        {Type::defaultURLOnly, "default_url_only"},
        {Type::overridesURLOnly, "overrides_url_only"},
    };
    // Each pair is checked in both directions, so a renamed raw value fails even if reading and
    // writing still agree with each other.
    for (const auto& [type, raw] : cases) {
        EXPECT_EQ(platform::rawValue(type), raw);
        EXPECT_EQ(platform::fromRawValue<Type>(std::string(raw)), type);
    }
    // Matching is case-sensitive, and an unknown text gives no value instead of a fallback.
    EXPECT_EQ(platform::fromRawValue<Type>("Cache"), std::nullopt);
    EXPECT_EQ(platform::fromRawValue<Type>(""), std::nullopt);
}
