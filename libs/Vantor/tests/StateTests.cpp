/*
 * Checks that a state survives being written as JSON and read back, and what each kind of change
 * leaves untouched. Most tests build a state from an Answer, encode it with persisted() and
 * compare the original with what reloaded() decodes from that text. The cached parts travel as raw
 * bytes and are decoded afresh on reload, so several tests look at whether bytes and decoded
 * values agree. The updating, clearing and toggling methods return a new state, which lets the
 * tests chain them and compare the result with the state they started from.
 */
#include <gtest/gtest.h>

#include "Vantor/AppSettings.hpp"
#include "Vantor/State.hpp"
#include "VantorTestSupport.hpp"

using namespace vantor;
using brasko::JSONValue;
using platform::Data;
using platform::DecodingError;
using vantor::test::Answer;
using vantor::test::decode;
using vantor::test::decodingError;
using vantor::test::parse;

using VState = State<AppSettings>;
using ResponsePart = VState::ResponsePart;
using AppPart = VState::AppSettingsPart;

namespace {

std::string persisted(const VState& state) { return platform::JSONEncoder{}.encodeToString(state); }
// Goes through the JSON text rather than a copy, so it shows what a later launch would see. Text
// that cannot be decoded throws a DecodingError.
VState reloaded(const VState& state) { return decode<VState>(persisted(state)); }

/// A state holding the answer as the setup flow stores an answer whose
/// application settings came from the answer itself.
VState stateWith(const Answer& answer) {
    // The same JSON is decoded twice, once for each part, because the state stores the response
    // and its application settings separately.
    return VState().updatingCachedSetupResponse(answer.data(), decode<ResponsePart>(answer.json()),
                                                decode<AppPart>(answer.json()));
}

// Dereferences the result unchecked, so pass only text that is a valid URL.
platform::URL url(std::string_view text) { return *platform::URL::make(text); }

}  // namespace

TEST(PersistedState, EmptyStateHasItsFixedJSONForm) {
    const VState empty;
    // The two empty caches are written as null, while an absent endpoint override has no key at
    // all.
    EXPECT_EQ(persisted(empty),
              R"({"appSettingsWithAsJSONValue":null,"setupResponseWithoutAppSettings":null,"secretMenuFavouriteExperiments":[]})");
    EXPECT_EQ(reloaded(empty), empty);
    EXPECT_EQ(empty.setupResponse(), std::nullopt);
    EXPECT_EQ(VState(VState::CachedResponse(), VState::CachedAppSettings(), std::nullopt, {}), empty);
}

TEST(PersistedState, CachedPartsAreStoredAsBase64OfTheirBytes) {
    const Answer answer;
    const VState state = stateWith(answer);
    const platform::JSONNode form = parse(persisted(state));
    const std::string* response = form.find("setupResponseWithoutAppSettings")->stringValue();
    // The pointer is null when the node is not a string, for example for an empty cache, so the
    // test must stop before reading it.
    ASSERT_NE(response, nullptr);
    // The stored bytes are the answer exactly as received, not a new encoding of the decoded part.
    EXPECT_EQ(*response, answer.data().base64EncodedString());
    EXPECT_TRUE(form.find("appSettingsWithAsJSONValue")->isString());
}

TEST(PersistedState, SetupResponseNeedsBothParts) {
    const Answer answer;
    const VState state = stateWith(answer);
    ASSERT_TRUE(state.setupResponse().has_value());
    EXPECT_EQ(*state.setupResponse(), decode<SetupResponse<AppSettings>>(answer.json()));

    // With one part missing there is no whole response, yet the part that is there can still be
    // read by itself.
    const VState responseOnly =
        VState().updatingSetupResponseWithoutAppSettings(answer.data(), decode<ResponsePart>(answer.json()));
    EXPECT_NE(responseOnly.setupResponseWithoutAppSettings(), nullptr);
    EXPECT_EQ(responseOnly.appSettingsWithAsJSONValue(), nullptr);
    EXPECT_EQ(responseOnly.setupResponse(), std::nullopt);
}

TEST(PersistedState, CopiesKeepWhatTheyDoNotChange) {
    // The word override is special only in certain places of a C++ declaration, so it is a legal
    // variable name here.
    const auto override = VState::BackendEndpointOverride::staging(url("https://staging.example.test"));
    const VState state =
        stateWith(Answer()).updatingBackendEndpointOverride(override).togglingSecretMenuFavourite("exp-a");

    // Clearing touches the cached answer alone: the override and the favourites are choices of
    // their own and must outlive it.
    const VState cleared = state.clearingCachedSetupResponse();
    EXPECT_EQ(cleared.setupResponse(), std::nullopt);
    EXPECT_EQ(cleared.setupResponseWithoutAppSettings(), nullptr);
    EXPECT_EQ(cleared.backendEndpointOverride(), override);
    EXPECT_EQ(cleared.secretMenuFavouriteExperiments(), std::set<std::string>{"exp-a"});

    // A new answer without application settings keeps the stored ones.
    Answer next;
    next.object().set("settings_hash", "hash-2");
    // The JSON of this answer does contain settings. Passing nullopt as the third argument is what
    // leaves the stored ones in place, so the hash changes while the settings cache stays equal.
    const VState updated = state.updatingCachedSetupResponse(next.data(), decode<ResponsePart>(next.json()), std::nullopt);
    EXPECT_EQ(updated.setupResponse()->settingsHash(), "hash-2");
    EXPECT_EQ(updated.cachedAppSettingsWithAsJSONValue(), state.cachedAppSettingsWithAsJSONValue());
    EXPECT_EQ(updated.backendEndpointOverride(), override);

    // "exp-a" is already a favourite, so a second toggle removes it and gives an empty set. The
    // original state is not altered, which is why the next check can start from it again.
    EXPECT_EQ(state.togglingSecretMenuFavourite("exp-a").secretMenuFavouriteExperiments(), std::set<std::string>{});
    EXPECT_EQ(state.updatingBackendEndpointOverride(std::nullopt).backendEndpointOverride(), std::nullopt);
}

TEST(PersistedState, EndpointOverridesReadBackWithTheirURL) {
    using Override = VState::BackendEndpointOverride;
    // The case name is the key and the URL sits under "_0". The comparison is on text, so the
    // escaped slashes are part of the expected form.
    const std::pair<Override, std::string_view> cases[] = {
        {Override::preProduction(url("https://pre.example.test")), R"({"preProduction":{"_0":"https:\/\/pre.example.test"}})"},
        {Override::staging(url("https://staging.example.test")), R"({"staging":{"_0":"https:\/\/staging.example.test"}})"},
        {Override::custom(url("https://10.0.0.2:8443/api")), R"({"custom":{"_0":"https:\/\/10.0.0.2:8443\/api"}})"},
    };
    for (const auto& [override, json] : cases) {
        const VState state = VState().updatingBackendEndpointOverride(override);
        const platform::JSONNode form = parse(persisted(state));
        EXPECT_EQ(platform::JSONWriter::write(*form.find("backendEndpointOverride")), json);
        EXPECT_EQ(reloaded(state).backendEndpointOverride(), override);
    }
}

TEST(PersistedState, RequiredKeysAndShapes) {
    // A fragment without braces, holding the two cache keys as null. A case adds the braces and
    // whatever it wants to test after it.
    const std::string base = R"("appSettingsWithAsJSONValue":null,"setupResponseWithoutAppSettings":null)";
    // The array is read into a set, so its order does not matter.
    EXPECT_EQ(decode<VState>("{" + base + R"(,"secretMenuFavouriteExperiments":["b","a"]})").secretMenuFavouriteExperiments(),
              (std::set<std::string>{"a", "b"}));
    // An override written as null reads the same as one whose key is left out.
    EXPECT_EQ(decode<VState>("{" + base + R"(,"backendEndpointOverride":null,"secretMenuFavouriteExperiments":[]})"),
              VState());

    struct Case {
        std::string json;
        DecodingError::Kind kind;
    };
    // The expected kind depends on where decoding stops: a missing key, a value of the wrong
    // shape, or text that is not base64. An unknown case such as "production" counts as no case
    // key, so it fails with the same kind as two case keys at once.
    const Case cases[] = {
        {"{" + base + "}", DecodingError::Kind::keyNotFound},
        {R"({"setupResponseWithoutAppSettings":null,"secretMenuFavouriteExperiments":[]})", DecodingError::Kind::keyNotFound},
        {"{" + base + R"(,"secretMenuFavouriteExperiments":"a"})", DecodingError::Kind::typeMismatch},
        {"{" + base + R"(,"backendEndpointOverride":{"staging":{"_0":"https://a"},"custom":{"_0":"https://b"}},"secretMenuFavouriteExperiments":[]})",
         DecodingError::Kind::typeMismatch},
        {"{" + base + R"(,"backendEndpointOverride":{"production":{"_0":"https://a"}},"secretMenuFavouriteExperiments":[]})",
         DecodingError::Kind::typeMismatch},
        {"{" + base + R"(,"backendEndpointOverride":{"custom":{}},"secretMenuFavouriteExperiments":[]})",
         DecodingError::Kind::keyNotFound},
        {R"({"appSettingsWithAsJSONValue":"not base64!","setupResponseWithoutAppSettings":null,"secretMenuFavouriteExperiments":[]})",
         DecodingError::Kind::dataCorrupted},
        // Bytes that do not decode as their part make the whole state unreadable.
        {R"({"appSettingsWithAsJSONValue":null,"setupResponseWithoutAppSettings":")" +
             Data::fromString(R"({"settings":{}})").base64EncodedString() + R"(","secretMenuFavouriteExperiments":[]})",
         DecodingError::Kind::keyNotFound},
    };
    // The JSON is printed on failure, since the loop would not otherwise tell which case broke.
    for (const auto& c : cases) EXPECT_EQ(decodingError<VState>(c.json).kind(), c.kind) << c.json;
    // Index 3 is the entry with both "staging" and "custom"; a case inserted before it means
    // changing this index.
    EXPECT_EQ(decodingError<VState>(cases[3].json).debugDescriptionText(), "Invalid number of keys found, expected one.");
}

TEST(PersistedState, ReloadedPartsAreWhatTheirBytesDecodeTo) {
    Answer stored;
    Answer claimed;
    claimed.object().set("settings_hash", "claimed");
    // A pair whose bytes and value disagree: after a reload the bytes win.
    const VState state(VState::CachedResponse(stored.data(), decode<ResponsePart>(claimed.json())),
                       VState::CachedAppSettings(), std::nullopt, {});
    // The constructor takes the pair as given and does not compare the two, so the decoded value
    // is what a reader gets until the state is reloaded.
    EXPECT_EQ(state.setupResponseWithoutAppSettings()->settingsHash(), "claimed");
    // "hash-1" is what an unchanged Answer carries, so this value comes from the stored bytes.
    EXPECT_EQ(reloaded(state).setupResponseWithoutAppSettings()->settingsHash(), "hash-1");
}

// Settings built from downloaded documents are not what the raw answer's own
// "settings" read as; the state keeps bytes that give those settings back.
TEST(PersistedState, SettingsFromADownloadSurviveAReload) {
    Answer answer;
    answer.settings().erase("is_legal_update_screen_enabled");  // only the documents carry it
    answer.settings().set("banner_text", "from the answer");
    // The text for the banner differs from the answer's, so the checks below can tell which source
    // won. The blacklist names "secret", and the last entry supplies a value for it to hide.
    const platform::JSONNode merged = parse(R"({
        "is_legal_update_screen_enabled": true,
        "banner_text": "from the documents",
        "nested": {"depth": [1, 2.5, null]},
        "__raw_settings__": {"document": "own raw entry"},
        "__vantor_jsonvalue_blacklist__": ["secret"],
        "secret": "s"
    })");
    const AppPart downloaded = AppPart::fromSettingsJSON(Data::fromString(vantor::test::text(merged)));
    EXPECT_TRUE(downloaded.appSettings().isLegalUpdateScreenEnabled());
    // A name on the blacklist is left out of the JSON value, while the document's own raw entry is
    // kept as ordinary content.
    EXPECT_FALSE(downloaded.asJSONValue().objectValue()->contains("secret"));
    EXPECT_TRUE(downloaded.asJSONValue().objectValue()->contains("__raw_settings__"));

    const VState state =
        VState().updatingCachedSetupResponse(answer.data(), decode<ResponsePart>(answer.json()), downloaded);
    const VState again = reloaded(state);
    ASSERT_NE(again.appSettingsWithAsJSONValue(), nullptr);
    EXPECT_EQ(*again.appSettingsWithAsJSONValue(), downloaded);
    ASSERT_TRUE(again.setupResponse().has_value());
    EXPECT_EQ(*again.setupResponse(), *state.setupResponse());
    EXPECT_EQ(again.setupResponse()->settings().value<std::string>("banner_text"), "from the documents");
    // Reloads a second time, so a form that shifted a little with each save would be caught.
    EXPECT_EQ(again, reloaded(again));  // stable across further launches

    // Kept with the raw answer instead, the part could not be read back, and
    // with it the whole state.
    const VState withAnswerBytes(VState::CachedResponse(answer.data(), decode<ResponsePart>(answer.json())),
                                 VState::CachedAppSettings(answer.data(), downloaded), std::nullopt, {});
    // The flag was erased from the answer above, so its bytes hold no application settings that
    // can be decoded, and the failure of one part fails the whole decode.
    EXPECT_THROW((void)reloaded(withAnswerBytes), DecodingError);
}

TEST(PersistedState, SettingsFromTheAnswerSurviveAReload) {
    Answer answer;
    // These two keys arrive inside the answer's own settings, one with a raw entry that has a flag
    // of its own, the other hiding "banner_text". The reloaded part must still equal the one built
    // from the answer directly.
    answer.settings().set("__raw_settings__", parse(R"({"is_legal_update_screen_enabled": false, "k": "v"})"));
    answer.settings().set("__vantor_jsonvalue_blacklist__", parse(R"(["banner_text"])"));
    const VState state = stateWith(answer);
    const VState again = reloaded(state);
    EXPECT_EQ(*again.appSettingsWithAsJSONValue(), *state.appSettingsWithAsJSONValue());
    EXPECT_EQ(*again.setupResponse(), *state.setupResponse());
}

TEST(PersistedState, DocumentThatTheApplicationCannotReadIsRefused) {
    // The number 1 is not accepted in place of a boolean.
    EXPECT_EQ(decodingError<AppPart>(R"({"settings": {"is_legal_update_screen_enabled": 1}})").kind(),
              DecodingError::Kind::typeMismatch);
    // This call takes the settings object itself, without a surrounding "settings" key. Valid JSON
    // that lacks the required flag is refused, and so is text that is not JSON, both as a
    // DecodingError.
    EXPECT_THROW((void)AppPart::fromSettingsJSON(Data::fromString(R"({"other": true})")), DecodingError);
    EXPECT_THROW((void)AppPart::fromSettingsJSON(Data::fromString("not json")), DecodingError);
}

namespace {

TEST(PersistedEndpointOverride, OneCaseKeyDecidesAndOthersAreIgnored) {
    using Override = VState::BackendEndpointOverride;
    // Unknown keys are ignored both beside the case key and inside its payload.
    EXPECT_EQ(decode<Override>(R"({"custom":{"_0":"https://a.test","extra":1},"note":"kept out"})"),
              Override::custom(url("https://a.test")));
    // Two overrides with the same URL still differ when their case differs.
    EXPECT_NE(Override::custom(url("https://a.test")),
              Override::staging(url("https://a.test")));
    // Known case keys are what is counted: none in the first two texts, two in the last. Each
    // gives the same message because exactly one is required.
    for (const char* json : {R"({})", R"({"note":1})", R"({"custom":{"_0":"https://a"},"staging":{"_0":"https://a"}})"}) {
        auto error = decodingError<Override>(json);
        EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch) << json;
        EXPECT_EQ(error.debugDescriptionText(), "Invalid number of keys found, expected one.") << json;
    }
    // Once a single case key is found, its payload decides the error: a number is the wrong type,
    // an empty object lacks the key.
    EXPECT_EQ(decodingError<Override>(R"({"custom":{"_0":5}})").kind(), DecodingError::Kind::typeMismatch);
    EXPECT_EQ(decodingError<Override>(R"({"custom":{}})").kind(), DecodingError::Kind::keyNotFound);
}

}  // namespace
