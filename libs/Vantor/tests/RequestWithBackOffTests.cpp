/*
 * Checks the two request functions above the network client: the general one, which decodes an
 * answer to the type the caller wants, and the setup one, which insists on a setup response. Both
 * get the same fake backend, cached response, recorder and back-off manager from the fixture. A
 * test sets the backend's answer or error, runs a task, then reads the result, the recorded events
 * and the number of cache calls. The last test shows that waiting depends on the shared manager
 * and not on which function was called.
 */
#include <gtest/gtest.h>

#include "ClientTestSupport.hpp"
#include "FakeBackend.hpp"
#include "Vantor/RequestWithBackOff.hpp"
#include "Vantor/ServerError.hpp"
#include "VantorTestSupport.hpp"
#include "platform/testing/World.hpp"

namespace vantor::test {
namespace {

using Method = HTTPRequest::Method;

class RequestWithBackOffTest : public ::testing::Test {
protected:
    // Response is what the caller wants decoded; AppSettings is used beside it to see whether the
    // same answer is also a setup response.
    template <class Response>
    platform::Task<Response> general(std::string path = "/v2/users/legal") {
        return VantorImplementation::requestWithBackOff<Response, AppSettings>(
            std::move(path), Method::get, {}, {}, {}, fakeClient(backend), cachedResponse, cacheCallback(),
            tinglet::Tinglet::recording(recorder), manager);
    }

    platform::Task<SetupResponse<AppSettings>> setup() {
        return VantorImplementation::requestSetupResponseWithBackOff<AppSettings>(
            "/v2/users/setup", Method::get, {}, {}, {}, fakeClient(backend), cachedResponse, cacheCallback(),
            tinglet::Tinglet::recording(recorder), manager);
    }

    // Only counts. It leaves cachedResponse alone, so a test that wants a cached response has to
    // set one itself.
    VantorImplementation::CacheSetupResponse<AppSettings> cacheCallback() {
        return [this](const platform::Data&, const SetupResponseWithoutAppSettings<AppSettings>&,
                      const std::optional<AppSettingsWithAsJSONValue<AppSettings>>&) { ++cacheCalls; };
    }

    template <class T>
    std::exception_ptr failure(platform::Task<T> task) {
        return failureOf(world, std::move(task));
    }

    /// The "API request" events of the recorder, in order.
    std::vector<tinglet::TrackedCall> apiEvents() const {
        // Leaves out the extraction events, so that index 0 is the start of a request and index 1
        // its end.
        std::vector<tinglet::TrackedCall> events;
        for (auto& call : recorder->calls()) {
            if (call.event.description == std::optional<std::string>("API request")) events.push_back(call);
        }
        return events;
    }

    static std::string text(const tinglet::DebugEvent& event, const std::string& key) {
        auto found = event.info.find(key);
        return found != event.info.end() && found->second.stringValue() ? *found->second.stringValue() : "<none>";
    }

    static platform::Data setupAnswer() {
        Answer answer;
        // Without this address there is no document to download, and the settings come from the
        // setup response alone, reported as "setup_response_only".
        answer.object().erase("default_settings_url");
        return answer.data();
    }

    platform::test::World world;
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    std::shared_ptr<tinglet::TingletRecorder> recorder = std::make_shared<tinglet::TingletRecorder>();
    std::shared_ptr<brasko::BackoffManager> manager = std::make_shared<brasko::BackoffManager>(1, 10, 2);
    std::optional<SetupResponse<AppSettings>> cachedResponse;
    int cacheCalls = 0;
};

TEST_F(RequestWithBackOffTest, AnOrdinaryAnswerIsDecodedAndReportedAsAPair) {
    // An array cannot be a setup response, so this answer must pass through without touching the
    // cache.
    backend->answer = platform::Data::fromString(R"([{"name":"onboarding"}])");
    const brasko::JSONValue value = world.run(general<brasko::JSONValue>());
    EXPECT_TRUE(value.arrayValue());
    const auto events = apiEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, tinglet::TrackedCall::Kind::started);
    EXPECT_EQ(events[1].kind, tinglet::TrackedCall::Kind::completed);
    ASSERT_TRUE(events[0].operationID);
    // The shared operation ID is what ties the end of a request to its start.
    EXPECT_EQ(events[0].operationID, events[1].operationID);
    EXPECT_EQ(events[1].event.categories, (std::vector<std::string>{"networking", "api"}));
    EXPECT_EQ(events[1].event.severity, tinglet::DebugEvent::Severity::info);
    EXPECT_EQ(text(events[1].event, "path"), "/v2/users/legal");
    EXPECT_EQ(events[1].event.info.at("setup_response_is_cached"), brasko::JSONValue(false));
    EXPECT_EQ(text(events[1].event, "setup_response_change"), "not_present");
    // With no setup response in the answer, the key is missing altogether rather than set to some
    // empty value.
    EXPECT_FALSE(events[1].event.info.contains("app_settings_extraction_type"));
    EXPECT_EQ(recorder->calls().size(), 2u);  // extraction reports nothing here
    EXPECT_EQ(cacheCalls, 0);
}

TEST_F(RequestWithBackOffTest, AnyAnswerThatIsASetupResponseRefreshesTheCache) {
    backend->answer = setupAnswer();
    world.run(general<brasko::JSONValue>("/v2/secret/experiments"));
    EXPECT_EQ(cacheCalls, 1);
    EXPECT_EQ(text(apiEvents()[1].event, "setup_response_change"), "changed");
    EXPECT_EQ(text(apiEvents()[1].event, "app_settings_extraction_type"), "setup_response_only");

    // The cached response is decoded from the very answer the backend gives again, so the second
    // call must report "same" and take its settings from the cache.
    cachedResponse = platform::JSONDecoder().decode<SetupResponse<AppSettings>>(setupAnswer());
    // Without this, index 1 would still be the end of the first call.
    recorder->clear();
    world.run(general<brasko::JSONValue>("/v2/secret/experiments"));
    EXPECT_EQ(text(apiEvents()[1].event, "setup_response_change"), "same");
    EXPECT_EQ(text(apiEvents()[1].event, "app_settings_extraction_type"), "cache");
    EXPECT_EQ(apiEvents()[1].event.info.at("setup_response_is_cached"), brasko::JSONValue(true));
}

TEST_F(RequestWithBackOffTest, AnUndecodableAnswerFailsWithInvalidResponseType) {
    backend->answer = setupAnswer();  // a setup answer, but not an array
    // The object cannot be decoded as a vector<int>. Decoding for the caller comes first, so its
    // failure also keeps a perfectly good setup response from reaching the cache.
    const auto error = carried<VantorError>(failure(general<std::vector<int>>()));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->as<VantorError::InvalidResponseType>());
    EXPECT_EQ(cacheCalls, 0);  // extraction is not attempted
    const auto events = apiEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, tinglet::TrackedCall::Kind::failed);
    // A failed request is still reported at info level.
    EXPECT_EQ(events[1].event.severity, tinglet::DebugEvent::Severity::info);
    EXPECT_EQ(text(events[1].event, "setup_response_change"), "not_present");
    EXPECT_EQ(text(events[1].event, "error_type"), "decoding_response");
}

TEST_F(RequestWithBackOffTest, NetworkFailuresAreReportedWithTheirDetailsAndRethrown) {
    // The fake backend throws this error instead of answering.
    backend->requestError = std::make_exception_ptr(
        VantorError::invalidErrorResponseType(nullptr, platform::Data::fromString("<html/>"), 502));
    const auto error = carried<VantorError>(failure(general<brasko::JSONValue>()));
    // The caller gets the same kind of error that the backend threw, not one wrapped by the
    // reporting.
    ASSERT_TRUE(error && error->as<VantorError::InvalidErrorResponseType>());
    const auto events = apiEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, tinglet::TrackedCall::Kind::failed);
    EXPECT_EQ(events[0].operationID, events[1].operationID);
    EXPECT_EQ(events[1].event.info.at("http_status_code"), brasko::JSONValue(502));
    // The raw body data is turned into text for the event.
    EXPECT_EQ(text(events[1].event, "response_body"), "<html/>");
}

TEST_F(RequestWithBackOffTest, TheSetupVariantReportsExtractionAndFailsOnOtherAnswers) {
    backend->answer = setupAnswer();
    const auto response = world.run(setup());
    EXPECT_FALSE(response.settings().appSettings().isLegalUpdateScreenEnabled());
    EXPECT_EQ(cacheCalls, 1);
    auto calls = recorder->calls();
    // The general function records two calls for an ordinary answer; here the extraction adds its
    // own pair, nested between the start and the end of the request.
    ASSERT_EQ(calls.size(), 4u);  // API start, extraction start and completion, API completion
    EXPECT_EQ(calls[1].event.categories, std::vector<std::string>{"app_settings_extraction"});
    EXPECT_EQ(text(calls[3].event, "app_settings_extraction_type"), "setup_response_only");
    EXPECT_EQ(text(calls[3].event, "setup_response_change"), "changed");

    recorder->clear();
    // Valid JSON that the general function could return as a JSONValue, but not a setup response,
    // so this variant must fail.
    backend->answer = platform::Data::fromString(R"({"unexpected":true})");
    const auto error = carried<VantorError>(failure(setup()));
    ASSERT_TRUE(error && error->as<VantorError::InvalidResponseType>());
    const auto events = apiEvents();
    // The request still ends with one failed event, so the pair is complete.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, tinglet::TrackedCall::Kind::failed);
    EXPECT_EQ(text(events[1].event, "error_type"), "decoding_response");
}

TEST_F(RequestWithBackOffTest, FailuresOfAllCallsShareOneBackOff) {
    backend->requestError = std::make_exception_ptr(VantorError::networkRequestFailed());
    // Three failures in a row through both functions, counted by one manager.
    failure(general<brasko::JSONValue>());
    failure(setup());
    failure(general<brasko::JSONValue>());
    // Taken before the next call, because the wait belongs to the start of that call and not to
    // the end of the failed one.
    const auto thirdEnded = world.now();
    backend->requestError = nullptr;
    backend->answer = platform::Data::fromString("[]");
    world.runAdvancing(general<brasko::JSONValue>());
    // The wait grows with each failure and is 4 seconds after the third, the same as 1 doubled
    // twice. If each function counted for itself, the general one would have seen only two
    // failures and waited less.
    EXPECT_NEAR(platform::Clock::toSeconds(world.now() - thirdEnded), 4.0, 0.01);

    const auto succeeded = world.now();
    world.runAdvancing(general<brasko::JSONValue>());
    // An exact comparison, with no tolerance: after a success the next call may not wait at all.
    EXPECT_EQ(world.now(), succeeded);  // a success clears the wait
}

}  // namespace
}  // namespace vantor::test
