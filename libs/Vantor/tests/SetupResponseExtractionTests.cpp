/*
 * Checks how the app settings of a setup answer are put together from the answer itself, a cached
 * response and up to two downloaded documents. The fixture feeds an answer to the extraction with
 * a fake backend for the downloads, a callback that keeps what would be cached and a recorder for
 * the reported calls. Each test then compares the chosen source, the merged settings, the cached
 * parts and the report. The merge rule has a table of its own, as the document cases build on it.
 */
#include <gtest/gtest.h>

#include "ClientTestSupport.hpp"
#include "FakeBackend.hpp"
#include "Vantor/SetupResponseExtraction.hpp"
#include "VantorTestSupport.hpp"
#include "platform/testing/World.hpp"

namespace vantor::test {
namespace {

using VantorImplementation::ExtractedSetupResponse;
using VantorImplementation::SetupResponseError;
using Type = AppSettingsExtractionType;

// The text must hold a JSON object at its top, since the result is dereferenced unchecked.
// Returning by value lets the object outlive the parsed temporary.
platform::JSONObject object(std::string_view json) { return *parse(json).objectValue(); }

TEST(MergeSettings, OverlayWinsAndObjectsMergeAtEveryDepth) {
    struct Case {
        const char* base;
        const char* overlay;
        const char* merged;
    };
    // Only objects merge: {"x":1,"y":2} under {"y":3} gives {"x":1,"y":3}, while the array [1,2]
    // under [3] becomes [3]. Where the kinds differ, the overlay replaces the base in either
    // direction. A null in the overlay is stored as a value and does not remove the key.
    const Case cases[] = {
        {R"({"a":1,"b":{"x":1,"y":2},"c":[1,2]})", R"({"b":{"y":3},"c":[3],"d":{"e":1}})",
         R"({"a":1,"b":{"x":1,"y":3},"c":[3],"d":{"e":1}})"},
        {R"({"b":{"x":1}})", R"({"b":5})", R"({"b":5})"},
        {R"({"b":5})", R"({"b":{"x":1}})", R"({"b":{"x":1}})"},
        {R"({"a":{"b":{"c":{"d":1,"e":2}}}})", R"({"a":{"b":{"c":{"e":null}}}})", R"({"a":{"b":{"c":{"d":1,"e":null}}}})"},
        {R"({})", R"({"a":1})", R"({"a":1})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::JSONNode(VantorImplementation::mergeSettings(object(c.base), object(c.overlay))),
                  parse(c.merged))
            << c.base << " + " << c.overlay;
    }
}

// Holds the fakes and the records for one test. extract() may run several times in a test, and
// both the cached entries and the recorded calls then add up across the runs.
class ExtractionTest : public ::testing::Test {
protected:
    // The arguments of one call to the cache callback. appSettings is empty when the settings came
    // from the earlier response, so there is nothing new to store.
    struct Cached {
        platform::Data data;
        SetupResponseWithoutAppSettings<AppSettings> part;
        std::optional<AppSettingsWithAsJSONValue<AppSettings>> appSettings;
    };

    ExtractedSetupResponse<AppSettings> extract(const Answer& answer,
                                                std::optional<SetupResponse<AppSettings>> cachedResponse = {}) {
        // The callback copies its arguments into the fixture. Capturing this is enough because
        // world.run finishes the extraction before extract() returns.
        auto cache = [this](const platform::Data& data, const SetupResponseWithoutAppSettings<AppSettings>& part,
                            const std::optional<AppSettingsWithAsJSONValue<AppSettings>>& app) {
            cached.push_back(Cached{data, part, app});
        };
        return world.run(VantorImplementation::extractAndCacheSetupResponse<AppSettings>(
            answer.data(), std::move(cachedResponse), cache, fakeClient(backend), tinglet::Tinglet::recording(recorder)));
    }

    // Returns the error for closer checks. An exception of another type is not caught here and
    // fails the test by itself.
    VantorError extractFailing(const Answer& answer) {
        try {
            extract(answer);
        } catch (const VantorError& error) {
            return error;
        }
        // Does not return from the function, unlike FAIL(), which cannot be used where a value is
        // returned. The error below merely satisfies the return type.
        ADD_FAILURE() << "extraction succeeded";
        return VantorError::networkRequestFailed();
    }

    static Answer answerWithURLs(bool withDefault, bool withOverrides) {
        Answer answer;
        // Removed first, so the result depends on the two flags alone and not on what a plain
        // answer contains.
        answer.object().erase("default_settings_url");
        if (withDefault) answer.object().set("default_settings_url", "https://cdn.test/default.json");
        if (withOverrides) answer.object().set("overrides_url", "https://cdn.test/overrides.json");
        return answer;
    }

    // The calls are kept in a local because the string pointer leads into them. A missing index or
    // key throws, and a value that is not a string gives an empty text.
    std::string recordedType(std::size_t index) const {
        const auto calls = recorder->calls();
        const auto* type = calls.at(index).event.info.at("app_settings_extraction_type").stringValue();
        return type ? *type : "";
    }

    platform::test::World world;
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    std::shared_ptr<tinglet::TingletRecorder> recorder = std::make_shared<tinglet::TingletRecorder>();
    std::vector<Cached> cached;
};

TEST_F(ExtractionTest, SettingsFromTheAnswerAlone) {
    const auto result = extract(answerWithURLs(false, false));
    EXPECT_EQ(result.extractionType, Type::setupResponseOnly);
    EXPECT_FALSE(result.setupResponse.settings().appSettings().isLegalUpdateScreenEnabled());
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_TRUE(cached[0].appSettings);
    EXPECT_EQ(cached[0].data, answerWithURLs(false, false).data());
    const auto calls = recorder->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, tinglet::TrackedCall::Kind::started);
    EXPECT_EQ(calls[0].event.categories, std::vector<std::string>{"app_settings_extraction"});
    // The start is reported before the source is known, so the type appears on the completed call
    // alone.
    EXPECT_TRUE(calls[0].event.info.empty());
    EXPECT_EQ(calls[1].kind, tinglet::TrackedCall::Kind::completed);
    EXPECT_EQ(recordedType(1), "setup_response_only");
    EXPECT_TRUE(backend->downloads.empty());
}

TEST_F(ExtractionTest, AnEqualHashTakesTheCachedSettings) {
    const auto first = extract(answerWithURLs(false, false)).setupResponse;
    // Under another hash this answer would lead to a download and to other settings. The equal
    // hash must win over both.
    Answer changed = answerWithURLs(true, false);  // same hash, other settings and an address
    changed.settings().set("is_legal_update_screen_enabled", true);
    const auto result = extract(changed, first);
    EXPECT_EQ(result.extractionType, Type::cache);
    EXPECT_EQ(result.setupResponse.settings().appSettings(), first.settings().appSettings());
    EXPECT_EQ(result.setupResponse.settings().asJSONValue(), first.settings().asJSONValue());
    EXPECT_TRUE(backend->downloads.empty());
    ASSERT_EQ(cached.size(), 2u);
    // The response is cached again, but without app settings, since those already stored still
    // apply.
    EXPECT_FALSE(cached[1].appSettings);

    // Both without a hash: still the cache; only one of them with a hash: not.
    Answer noHash = answerWithURLs(false, false);
    noHash.object().erase("settings_hash");
    const auto unhashed = extract(noHash).setupResponse;
    EXPECT_EQ(extract(noHash, unhashed).extractionType, Type::cache);
    // A missing hash equals another missing one but not a present one, so the settings are taken
    // from the answer.
    EXPECT_EQ(extract(noHash, first).extractionType, Type::setupResponseOnly);
}

TEST_F(ExtractionTest, DefaultDocumentUnderTheAnswersSettings) {
    backend->documents["https://cdn.test/default.json"] =
        R"({"is_legal_update_screen_enabled":true,"banner_text":"doc","nested":{"x":1,"y":2}})";
    Answer answer = answerWithURLs(true, false);
    // The answer lies over the document: "y" becomes 3 and "x" keeps the document's 1. The legal
    // update flag and the banner text also follow the answer, although the document sets both.
    answer.settings().set("nested", parse(R"({"y":3})"));
    const auto result = extract(answer);
    EXPECT_EQ(result.extractionType, Type::defaultURLOnly);
    EXPECT_FALSE(result.setupResponse.settings().appSettings().isLegalUpdateScreenEnabled());
    const auto& mirror = *result.setupResponse.settings().asJSONValue().objectValue();
    EXPECT_EQ(mirror.at("nested"), brasko::JSONValue::dictionaryLiteral({{"x", 1}, {"y", 3}}));
    EXPECT_EQ(mirror.at("banner_text"), brasko::JSONValue("Hello"));
    EXPECT_EQ(recordedType(1), "default_url_only");
}

TEST_F(ExtractionTest, OverridesDocumentOverTheDefaultDocument) {
    backend->documents["https://cdn.test/default.json"] =
        R"({"is_legal_update_screen_enabled":false,"banner":{"text":"d","color":"blue"}})";
    backend->documents["https://cdn.test/overrides.json"] =
        R"({"is_legal_update_screen_enabled":true,"banner":{"text":"o"}})";
    // With both addresses the overrides lie over the default document: the text "o" replaces "d",
    // and the colour stays "blue" because the overrides do not mention it.
    const auto result = extract(answerWithURLs(true, true));
    EXPECT_EQ(result.extractionType, Type::defaultAndOverridesURLs);
    EXPECT_TRUE(result.setupResponse.settings().appSettings().isLegalUpdateScreenEnabled());
    const auto& mirror = *result.setupResponse.settings().asJSONValue().objectValue();
    EXPECT_EQ(mirror.at("banner"), brasko::JSONValue::dictionaryLiteral({{"text", "o"}, {"color", "blue"}}));
    EXPECT_FALSE(mirror.contains("banner_text"));  // the answer's own settings are not used
    EXPECT_EQ(backend->downloads.size(), 2u);
}

TEST_F(ExtractionTest, FailuresAreReportedWithTheirTypeAndNothingIsCached) {
    struct Case {
        bool withDefault;
        bool withOverrides;
        // Null means that the backend has no such document, so downloading it fails.
        const char* defaultDocument;
        const char* type;
        // Null marks the case of a failed download, which is reported with the address instead of
        // an error type.
        const char* errorType;
    };
    const Case cases[] = {
        {true, true, nullptr, "default_and_overrides_urls", nullptr},  // default download fails
        {false, true, nullptr, "overrides_url_only", "missing_defaults_with_overrides_url"},
        {true, true, R"({"is_legal_update_screen_enabled":"yes"})", "default_and_overrides_urls",
         "invalid_app_settings_dictionary"},
    };
    for (const auto& c : cases) {
        backend->documents.clear();
        // Present in each case, so a missing overrides document cannot be the cause of a failure.
        backend->documents["https://cdn.test/overrides.json"] = "{}";
        if (c.defaultDocument) backend->documents["https://cdn.test/default.json"] = c.defaultDocument;
        // The calls are read by index, so those of the case before must be gone. The cached
        // entries are not cleared, which lets the check after the loop cover all cases.
        recorder->clear();
        const VantorError error = extractFailing(answerWithURLs(c.withDefault, c.withOverrides));
        const auto calls = recorder->calls();
        ASSERT_EQ(calls.size(), 2u) << c.type;
        EXPECT_EQ(calls[1].kind, tinglet::TrackedCall::Kind::failed);
        EXPECT_EQ(calls[1].event.severity, tinglet::DebugEvent::Severity::error);
        EXPECT_EQ(calls[1].event.description, "Failed to extract the app settings");
        // The source is known by the time of the failure, so it is reported here as it is on
        // success.
        EXPECT_EQ(recordedType(1), c.type);
        if (c.errorType) {
            EXPECT_EQ(calls[1].event.info.at("error_type"), brasko::JSONValue(c.errorType)) << c.type;
        } else {
            EXPECT_TRUE(error.as<VantorError::NetworkRequestFailed>());
            EXPECT_EQ(calls[1].event.info.at("settings_url"),
                      brasko::JSONValue("https://cdn.test/default.json"));
        }
        EXPECT_FALSE(calls[1].event.info.contains("response_body"));
    }
    EXPECT_TRUE(cached.empty());
}

TEST_F(ExtractionTest, AnAnswerThatIsNoSetupResponseFailsSilently) {
    Answer answer;
    // An array instead of an object at the top. It is refused before the extraction is reported as
    // started, so the recorder stays empty, without even a failed call.
    answer.root = parse(R"([{"name":"onboarding"}])");
    const VantorError error = extractFailing(answer);
    EXPECT_TRUE(error.as<VantorError::InvalidResponseType>());
    EXPECT_TRUE(recorder->calls().empty());
    EXPECT_TRUE(cached.empty());
}

}  // namespace
}  // namespace vantor::test
