/*
 * Checks how a server answer becomes a SetupResponse, how that response is encoded again, and how
 * default responses are built. Most tests edit the JSON of an Answer fixture, decode it and
 * compare the result with the typed parts and with the mirror, the JSON value that keyed lookups
 * read. The typed parts come from the top-level settings keys, while the mirror may be replaced by
 * a raw entry or trimmed by a blacklist, so the two can differ on purpose. Failure tests compare
 * the error kind and the path of the offending entry.
 */
#include <gtest/gtest.h>

#include "Vantor/AppSettings.hpp"
#include "Vantor/SetupResponse.hpp"
#include "VantorTestSupport.hpp"
#include "platform/core/Fatal.hpp"

using namespace vantor;
using brasko::JSONValue;
using platform::DecodingError;
using vantor::test::Answer;
using vantor::test::decode;
using vantor::test::decodingError;
using vantor::test::parse;
using vantor::test::pathText;

using Response = SetupResponse<AppSettings>;

namespace {

Response decodeAnswer(const Answer& answer) { return decode<Response>(answer.json()); }

// Returns a reference into the response, so callers keep the response in a named variable while
// they read it. The dereference has no check: the mirror must be an object here, which is why the
// tests with a string or null mirror do not use this helper.
const JSONValue::Object& mirrorOf(const Response& response) {
    return *response.settings().asJSONValue().objectValue();
}

}  // namespace

TEST(SetupResponse, DecodesEveryMemberOfACompleteAnswer) {
    const Response response = decodeAnswer(Answer());
    const auto& special = response.settings().specialSettings();
    EXPECT_EQ(special.tosVersion(), "3.1");
    EXPECT_EQ(special.tosURL().absoluteString(), "https://legal.example.test/tos");
    EXPECT_EQ(special.tosEffectiveDateString(), "2023-05-01T00:00:00+00:00");
    EXPECT_EQ(special.pnVersion(), "2.4");
    EXPECT_EQ(special.pnURL().absoluteString(), "https://legal.example.test/privacy");
    EXPECT_FALSE(special.isTestFlight());
    EXPECT_TRUE(special.isBaselineUser());
    EXPECT_EQ(special.experiments(), (VantorModels::SpecialSettings::Experiments{{"onboarding", 1}, {"paywall", 0}}));
    EXPECT_EQ(special.encryptionAlgorithm(), "RSA");
    EXPECT_EQ(special.encryptionKeyID(), "key-7");
    EXPECT_EQ(special.encryptionPublicKey(), "PUBLIC");
    EXPECT_EQ(special.identity().token(), "identity-token");
    EXPECT_FALSE(special.isWrenletDevice());

    EXPECT_FALSE(response.settings().appSettings().isLegalUpdateScreenEnabled());
    EXPECT_EQ(response.user()->id(), "u-1");
    EXPECT_EQ(response.user()->privacyNotice().lastAcknowledgedVersion(), "2.3");
    EXPECT_TRUE(response.legalNotifications()->shouldNotifyPrivacyPolicy());
    EXPECT_EQ(response.settingsHash(), "hash-1");
    EXPECT_EQ(response.defaultSettingsURL()->absoluteString(), "https://settings.example.test/default.json");
    // The fixture carries no overrides URL, so this optional member is none even in the otherwise
    // full answer.
    EXPECT_EQ(response.overridesURL(), std::nullopt);

    // Without "__raw_settings__" the mirror is the whole settings object,
    // reserved keys and undeclared keys included.
    const auto& mirror = mirrorOf(response);
    // Thirteen reserved keys, one for each special setting checked above, plus
    // "is_legal_update_screen_enabled" and "banner_text" make 15. A key added to the fixture's
    // settings changes this number.
    EXPECT_EQ(mirror.size(), 15U);
    EXPECT_EQ(mirror.at("banner_text"), JSONValue("Hello"));
    EXPECT_EQ(mirror.at("__encryption_key_id__"), JSONValue("key-7"));
}

// Uses both ways of leaving a member out, one key erased and one set to null, because they must
// read the same.
TEST(SetupResponse, OptionalMembersAbsentOrNullGiveNoneAndAreNotWritten) {
    Answer answer;
    answer.object().erase("settings_hash");
    answer.object().set("default_settings_url", nullptr);
    const Response response = decodeAnswer(answer);
    EXPECT_EQ(response.settingsHash(), std::nullopt);
    EXPECT_EQ(response.defaultSettingsURL(), std::nullopt);

    // The node is inspected directly, since a key written as null would also decode to none and
    // the round trip alone would not notice it.
    const platform::JSONNode encoded = platform::JSONEncoder{}.encodeToNode(response);
    for (std::string_view key : {"settings_hash", "default_settings_url", "overrides_url"}) {
        EXPECT_FALSE(encoded.objectValue()->contains(key)) << key;
    }
    const Response again = platform::JSONDecoder{}.decodeNode<Response>(encoded);
    EXPECT_EQ(again, response);
    EXPECT_EQ(again.overridesURL(), std::nullopt);
}

// Unlike the settings, the user and the notification flags may be missing without failing the
// decode. The loop runs the same checks for erased keys and for null ones.
TEST(SetupResponse, AnAnswerWithoutTheUserOrTheNotificationFlagsReadsThemAsAbsent) {
    for (const bool asNull : {false, true}) {
        Answer answer;
        if (asNull) {
            answer.object().set("me", nullptr);
            answer.object().set("legal_notifications", nullptr);
        } else {
            answer.object().erase("me");
            answer.object().erase("legal_notifications");
        }
        const Response response = decodeAnswer(answer);
        EXPECT_EQ(response.user(), std::nullopt) << asNull;
        EXPECT_EQ(response.legalNotifications(), std::nullopt) << asNull;
        EXPECT_EQ(response.settings().specialSettings().tosVersion(), "3.1") << "the rest is read";

        const platform::JSONNode encoded = platform::JSONEncoder{}.encodeToNode(response);
        EXPECT_FALSE(encoded.objectValue()->contains("me"));
        EXPECT_FALSE(encoded.objectValue()->contains("legal_notifications"));
        // The omitted keys have to read back as absent, so the response equals itself after a
        // round trip in both rounds of the loop.
        EXPECT_EQ(platform::JSONDecoder{}.decodeNode<Response>(encoded), response);
    }
    // The two members are independent: an answer with the flags but no user keeps its flags.
    Answer onlyFlags;
    onlyFlags.object().erase("me");
    const Response response = decodeAnswer(onlyFlags);
    EXPECT_EQ(response.user(), std::nullopt);
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(response.legalNotifications());
    EXPECT_TRUE(response.legalNotifications()->shouldNotifyPrivacyPolicy());
}

// Each case breaks one entry and expects no partial result. A missing key is reported at its
// container, so erasing "__encryption_key_id__" gives the path "settings", while a bad value is
// reported at its own key, as in "settings.__terms_of_service_version__". With "settings" itself
// missing the container is the root and the path is empty.
TEST(SetupResponse, BadInputFailsTheWholeDecodeWithTheCodecError) {
    // One row of the table: the edit that breaks the answer, then the error kind and the dotted
    // path it must lead to. The name appears only in failure messages.
    struct Case {
        const char* name;
        std::function<void(Answer&)> change;
        DecodingError::Kind kind;
        std::string_view path;
    };
    const std::vector<Case> cases = {
        {"missing reserved key", [](Answer& a) { a.settings().erase("__encryption_key_id__"); },
         DecodingError::Kind::keyNotFound, "settings"},
        {"number for text", [](Answer& a) { a.settings().set("__terms_of_service_version__", 3); },
         DecodingError::Kind::typeMismatch, "settings.__terms_of_service_version__"},
        {"text that is no URL", [](Answer& a) { a.settings().set("__privacy_policy_url__", "not a url"); },
         DecodingError::Kind::dataCorrupted, "settings.__privacy_policy_url__"},
        {"identity without token", [](Answer& a) { a.settings().set("__identity__", parse(R"({"tok": "x"})")); },
         DecodingError::Kind::keyNotFound, "settings.__identity__"},
        {"non-integer experiment",
         [](Answer& a) { a.settings().set("__experiments__", parse(R"({"onboarding": "one"})")); },
         DecodingError::Kind::typeMismatch, "settings.__experiments__.onboarding"},
        {"null staff flag", [](Answer& a) { a.settings().set("is_wrenlet_device", nullptr); },
         DecodingError::Kind::valueNotFound, "settings.is_wrenlet_device"},
        {"application key missing", [](Answer& a) { a.settings().erase("is_legal_update_screen_enabled"); },
         DecodingError::Kind::keyNotFound, "settings"},
        {"no settings", [](Answer& a) { a.object().erase("settings"); }, DecodingError::Kind::keyNotFound, ""},
        {"malformed me", [](Answer& a) { a.object().set("me", 1); }, DecodingError::Kind::typeMismatch, "me"},
        {"malformed legal notifications", [](Answer& a) { a.object().set("legal_notifications", "yes"); },
         DecodingError::Kind::typeMismatch, "legal_notifications"},
        {"hash of the wrong kind", [](Answer& a) { a.object().set("settings_hash", 12); },
         DecodingError::Kind::typeMismatch, "settings_hash"},
    };
    for (const auto& c : cases) {
        // A fresh answer for every row, so that one row's damage cannot cause the error expected
        // of the next.
        Answer answer;
        c.change(answer);
        const DecodingError error = decodingError<Response>(answer.json());
        EXPECT_EQ(error.kind(), c.kind) << c.name;
        EXPECT_EQ(pathText(error), c.path) << c.name;
    }
    // The reserved keys are read before the application's, in member order.
    Answer both;
    // Three keys are missing at once, erased in the reverse of the expected reading order, and the
    // error can name only the first one the decoder asks for.
    both.settings().erase("is_legal_update_screen_enabled");
    both.settings().erase("__is_baseline__");
    both.settings().erase("__is_testflight__");
    // Compares the key and not the path, because the path would be "settings" whichever of the
    // three was reported.
    EXPECT_EQ(decodingError<Response>(both.json()).key()->stringValue, "__is_testflight__");
}

// The raw entry replaces the mirror completely and is not merged with the top-level keys.
// "__is_baseline__" is false in the raw object and true at the top level, so each assertion shows
// which source was read.
TEST(SetupResponse, RawSettingsEntryIsTheMirrorWhileTypedPartsReadTopLevelKeys) {
    Answer answer;
    answer.settings().set("__raw_settings__", parse(R"({"only": "raw", "__is_baseline__": false})"));
    const Response response = decodeAnswer(answer);
    EXPECT_EQ(response.settings().asJSONValue(),
              JSONValue::dictionaryLiteral({{"only", "raw"}, {"__is_baseline__", false}}));
    EXPECT_TRUE(response.settings().specialSettings().isBaselineUser());
    // "banner_text" still stands at the top level of the answer, but lookups go to the mirror, and
    // the raw object does not hold it.
    EXPECT_EQ(response.settings().value<std::string>("banner_text"), std::nullopt);

    // A null raw entry counts as absent when the mirror is chosen, so the whole settings object is
    // used. The null entry then remains in that mirror like any other key.
    Answer nullRaw;
    nullRaw.settings().set("__raw_settings__", nullptr);
    const Response nullRawResponse = decodeAnswer(nullRaw);
    const auto& mirror = mirrorOf(nullRawResponse);
    EXPECT_EQ(mirror.at("banner_text"), JSONValue("Hello"));
    EXPECT_TRUE(mirror.at("__raw_settings__").isNull());
}

// Only null is treated as absent. Text, an array, a number and a boolean fail the decode, with
// dataCorrupted and not the typeMismatch that other entries of the wrong kind give.
TEST(SetupResponse, RawSettingsThatIsNotAnObjectIsRefusedAsCorruptedData) {
    for (const char* raw : {R"("text")", "[1, 2]", "42", "true"}) {
        Answer answer;
        answer.settings().set("__raw_settings__", parse(raw));
        const DecodingError error = decodingError<Response>(answer.json());
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted) << raw;
        EXPECT_EQ(pathText(error), "settings.__raw_settings__") << raw;
    }
}

TEST(SetupResponse, BlacklistRemovesListedKeysFromTheMirrorOnly) {
    Answer answer;
    answer.settings().set("a", 1);
    answer.settings().set("b", 2);
    // The 5 is not a key name and is skipped without ending the pass: "b", listed after it, is
    // still removed. The blacklist entry itself goes too, although it is not in its own list.
    answer.settings().set("__vantor_jsonvalue_blacklist__", parse(R"(["a", 5, "b", "__is_baseline__"])"));
    const Response response = decodeAnswer(answer);
    const auto& mirror = mirrorOf(response);
    for (const char* key : {"a", "b", "__is_baseline__", "__vantor_jsonvalue_blacklist__"}) {
        EXPECT_FALSE(mirror.contains(key)) << key;
    }
    EXPECT_TRUE(mirror.contains("banner_text"));
    // The typed readers still see blacklisted keys; lookups do not.
    EXPECT_TRUE(response.settings().specialSettings().isBaselineUser());
    // A blacklisted key looks the same as one that was never sent: the lookup gives none and does
    // not throw.
    EXPECT_EQ(response.settings().value<bool>("__is_baseline__"), std::nullopt);
}

// Only an array works as a blacklist. With text or an object nothing is removed, not even the
// blacklist entry, and the decode still succeeds.
TEST(SetupResponse, BlacklistOfAnotherKindLeavesTheMirrorUnchanged) {
    for (const char* blacklist : {R"("a")", R"({"a": true})"}) {
        Answer answer;
        answer.settings().set("a", 1);
        answer.settings().set("__vantor_jsonvalue_blacklist__", parse(blacklist));
        const Response response = decodeAnswer(answer);
        const auto& mirror = mirrorOf(response);
        EXPECT_TRUE(mirror.contains("a")) << blacklist;
        EXPECT_TRUE(mirror.contains("__vantor_jsonvalue_blacklist__")) << blacklist;
    }
}

// Calls the filter directly on values a settings object would rarely hold. An array passes through
// untouched, and a list naming "a" does no harm when the object has no "a", leaving an empty
// object once the blacklist entry is dropped.
TEST(SettingsMirror, RemovingBlacklistedKeysLeavesOtherValuesAlone) {
    const JSONValue list = JSONValue::array({JSONValue("a")});
    EXPECT_EQ(removingBlacklistedKeys(list), list);
    EXPECT_EQ(removingBlacklistedKeys(JSONValue::object({})), JSONValue::object({}));
    const JSONValue onlyBlacklist = JSONValue::dictionaryLiteral({{"__vantor_jsonvalue_blacklist__", list}});
    EXPECT_EQ(removingBlacklistedKeys(onlyBlacklist), JSONValue::object({}));
}

// A lookup decodes just the requested entry into the requested type, so a bad entry fails only
// when someone asks for it. None is reserved for a key that is absent.
TEST(SetupResponse, ValueForKeyReadsOneEntryAtATime) {
    Answer answer;
    answer.settings().set("count", 3);
    answer.settings().set("nothing", nullptr);
    answer.settings().set("nested", parse(R"({"message": "Update", "items": [1, 2]})"));
    const Response response = decodeAnswer(answer);
    const auto& settings = response.settings();

    EXPECT_EQ(settings.value<std::string>("banner_text"), "Hello");
    EXPECT_EQ(settings.value<std::int64_t>("count"), 3);
    EXPECT_EQ(settings.value<std::string>("absent"), std::nullopt);
    EXPECT_THROW((void)settings.value<std::int64_t>("banner_text"), DecodingError);
    // A null entry is present, so it throws where "absent" gives none. Callers that expect nulls
    // have to handle the error.
    EXPECT_THROW((void)settings.value<std::string>("nothing"), DecodingError);
    using Object = std::map<std::string, JSONValue>;
    EXPECT_EQ(settings.value<Object>("nested")->at("message"), JSONValue("Update"));
    // The requested type may be a model as well as a plain value; the reserved keys can be read
    // this way while they are in the mirror.
    EXPECT_EQ(settings.value<VantorModels::UserIdentity>("__identity__")->token(), "identity-token");
}

// Lookups need an object mirror, and breaking that rule is a programming error, not a
// DecodingError. makeDefault accepts any JSON value, so a caller can get here by passing a string.
TEST(SetupResponse, ValueForKeyOnANonObjectMirrorStopsTheProcess) {
    const Response response = Response::makeDefault(AppSettings(true), JSONValue("not an object"), false, false, {});
    try {
        (void)response.settings().value<std::string>("x");
        FAIL() << "expected the process to stop";
    } catch (const platform::FatalError& error) {
        EXPECT_EQ(error.message(), "settings json value should always be an object");
    }
}

TEST(SetupResponse, EncodingCarriesTheMirrorUnderRawSettings) {
    Answer answer;
    answer.settings().set("hidden", "x");
    // "hidden" belongs to no typed part, while "__identity__" is also a special setting.
    // Blacklisting both shows the difference in the encoded form.
    answer.settings().set("__vantor_jsonvalue_blacklist__", parse(R"(["hidden", "__identity__"])"));
    const Response response = decodeAnswer(answer);

    const platform::JSONNode encoded = platform::JSONEncoder{}.encodeToNode(response);
    const platform::JSONObject& settings = *encoded.find("settings")->objectValue();
    EXPECT_TRUE(settings.contains("is_legal_update_screen_enabled"));
    // The typed parts are written at the top level next to the raw entry, so the blacklist does
    // not remove the identity from here.
    EXPECT_TRUE(settings.contains("__identity__"));
    EXPECT_EQ(settings.find("__raw_settings__")->find("hidden"), nullptr);

    // Decoding again reads the mirror from "__raw_settings__": the blacklisted
    // keys stay absent from it, while the typed parts keep their values.
    const Response again = platform::JSONDecoder{}.decodeNode<Response>(encoded);
    EXPECT_EQ(again, response);
    EXPECT_FALSE(mirrorOf(again).contains("__identity__"));
    EXPECT_EQ(again.settings().specialSettings().identity().token(), "identity-token");
}

// "banner_text" is not a member of either typed part, so changing it leaves both equal and only
// the mirror tells the responses apart.
TEST(SetupResponse, EqualityTakesTheMirrorIntoAccount) {
    const Response base = decodeAnswer(Answer());
    Answer other;
    other.settings().set("banner_text", "Bye");
    const Response differentMirror = decodeAnswer(other);
    EXPECT_EQ(base.settings().appSettings(), differentMirror.settings().appSettings());
    EXPECT_EQ(base.settings().specialSettings(), differentMirror.settings().specialSettings());
    EXPECT_NE(base, differentMirror);
    EXPECT_EQ(base, decodeAnswer(Answer()));
}

TEST(SetupResponse, MakeDefaultBuildsPlaceholdersAndAMergedMirror) {
    // The application JSON claims "__is_baseline__" with a text value, which makes it visible
    // whose entry survives the merge.
    const JSONValue appJSON =
        JSONValue::dictionaryLiteral({{"is_legal_update_screen_enabled", true}, {"__is_baseline__", "app"}});
    const Response response = Response::makeDefault(AppSettings(true), appJSON, true, false, {{"exp", 2}}, "h",
                                                     platform::URL::make("https://d.example.test"));
    const auto& special = response.settings().specialSettings();
    // The special settings of a default response are the shared placeholder; the assertions after
    // it fix its literal values.
    EXPECT_EQ(special, VantorModels::SpecialSettings::placeholder(true, false, {{"exp", 2}}));
    EXPECT_EQ(special.tosVersion(), "tosVersion");
    EXPECT_EQ(special.tosEffectiveDateString(), "2021-01-01T12:00:00+00:00");
    EXPECT_EQ(special.tosURL(), special.pnURL());
    EXPECT_EQ(special.tosURL().scheme(), "https");
    EXPECT_EQ(special.identity().token(), "token");
    EXPECT_EQ(response.user(), VantorModels::User("id", VantorModels::PrivacyNotice("lastAcknowledgedVersion"),
                                                  VantorModels::TermsOfService("lastAcceptedVersion")));
    EXPECT_EQ(response.legalNotifications(), VantorModels::LegalNotifications(false, false));
    EXPECT_EQ(response.settingsHash(), "h");
    EXPECT_EQ(response.defaultSettingsURL()->absoluteString(), "https://d.example.test");
    EXPECT_EQ(response.overridesURL(), std::nullopt);

    // The application's keys plus all thirteen reserved keys; a special entry
    // wins over an application entry of the same key.
    const auto& mirror = mirrorOf(response);
    // Two application keys plus thirteen reserved ones, less the shared "__is_baseline__", make
    // 14.
    EXPECT_EQ(mirror.size(), 14U);
    EXPECT_EQ(mirror.at("__is_baseline__"), JSONValue(true));
    // The mirror holds encoded values, so the URL is plain text here and the identity is an object
    // with its token.
    EXPECT_EQ(mirror.at("__terms_of_service_url__"), JSONValue(special.tosURL().absoluteString()));
    EXPECT_EQ(mirror.at("__identity__"), JSONValue::dictionaryLiteral({{"token", "token"}}));
    EXPECT_EQ(response.settings().value<bool>("is_legal_update_screen_enabled"), true);

    // There is no object to merge into when the application JSON is null, so the mirror stays null
    // and gains no reserved keys.
    EXPECT_TRUE(Response::makeDefault(AppSettings(true), JSONValue(), false, false, {}).settings().asJSONValue().isNull());
}
