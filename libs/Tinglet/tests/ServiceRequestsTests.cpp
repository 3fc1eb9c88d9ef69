// The two service calls: how they are built, how replies are classified,
// and the library's reports about itself.
#include <gtest/gtest.h>

#include "Tinglet/Categories.hpp"
#include "Tinglet/ErrorInfo.hpp"
#include "Tinglet/TingletAPIManager.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "platform/testing/World.hpp"

namespace tinglet {
namespace {

using brasko::JSONValue;
using Kind = RequestExecutor::Error::Kind;

// Serves as the user id of the API and also as the id that the event builders' generator returns.
const auto userID = *platform::UUID::fromString("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");

// What one call handed to the executor, copied so that it can be checked after the call has
// returned.
struct Sent {
    std::string url;
    RequestExecutor::HTTPMethod method;
    std::map<std::string, std::string> query;
    std::optional<std::string> body;
};

/// An executor that records each call and answers `reply`.
RequestExecutor recording(std::vector<Sent>& sent, RequestExecutor::Result reply) {
    // The list is captured by reference and must outlive the executor; the reply is copied, so
    // every call gets the same one.
    return RequestExecutor{[&sent, reply](const platform::URL& url, RequestExecutor::HTTPMethod method,
                                          const std::map<std::string, std::string>& query,
                                          const std::optional<RequestExecutor::Body>& body) {
        // The body arrives as a callable that produces the data, so it is invoked here to get the
        // text. No body stays nullopt, which keeps it apart from an empty one.
        sent.push_back({url.absoluteString(), method, query,
                        body ? std::optional<std::string>(std::string((*body)().view())) : std::nullopt});
        return reply;
    }};
}

// A clock that stands still, so the times in requests and events are exact values.
zntchronel::TimeProvider at(double seconds) {
    return {[seconds] { return platform::Date::withTimeIntervalSince1970(seconds); },
            [] { return platform::Calendar::current(); }};
}

DebugEventWithMetadata sample() {
    // The info key is in camel case on purpose: the test below checks that the encoder leaves such
    // keys alone.
    DebugEventWithMetadata event(DebugEvent(DebugEvent::Severity::info, {"a"}, std::nullopt, std::nullopt,
                                            {{"camelKey", 1}}),
                                 userID, platform::Date::withTimeIntervalSince1970(5), CallSite{"f", "g", 1});
    return event;
}

TEST(TingletAPIManager, BuildsBothCallsUnderTheBaseURLsOwnPath) {
    std::vector<Sent> sent;
    // The base URL has a path of its own, "/base", which must be kept in front of the service
    // paths. The same reply serves both calls: the set-up has to decode it, and the send succeeds
    // with it too.
    auto api = TingletAPIManager::live(Environment::custom(*platform::URL::make("https://host.test/base")), userID,
                                       "events-app", "znt-app", "1.2",
                                       recording(sent, platform::Data::fromString(
                                                           R"({"send_next_batch_interval":5,"rules":[]})")),
                                       at(1000.5));
    ASSERT_TRUE(api.setup());
    EXPECT_TRUE(api.sendEvents({}, true));  // nothing to send: no request
    ASSERT_TRUE(api.sendEvents({sample()}, false));
    // Three calls but two requests, because the empty send returns success without reaching the
    // executor.
    ASSERT_EQ(sent.size(), 2u);

    EXPECT_EQ(sent[0].url, "https://host.test/base/v1/public/setup/znt-app");
    EXPECT_EQ(sent[0].method, RequestExecutor::HTTPMethod::get);
    EXPECT_EQ(sent[0].query,
              (std::map<std::string, std::string>{{"user_id", userID.uuidString()}, {"app_version", "1.2"}}));
    EXPECT_FALSE(sent[0].body);

    EXPECT_EQ(sent[1].url, "https://host.test/base/v2/public/apps/events-app/events");
    EXPECT_EQ(sent[1].method, RequestExecutor::HTTPMethod::post);
    // The sampling flag travels in the query; the last check of this test makes sure that it is
    // not repeated in the body.
    EXPECT_EQ(sent[1].query, (std::map<std::string, std::string>{{"should_sample", "false"}}));
    ASSERT_TRUE(sent[1].body);
    const std::string& body = *sent[1].body;
    // The three positions show that the top-level keys are written in alphabetical order.
    EXPECT_LT(body.find("\"payloads\""), body.find("\"sent_at\""));
    EXPECT_LT(body.find("\"sent_at\""), body.find("\"user_id\""));
    // The value is the fixed clock's time in seconds since 1970, fraction included. The search
    // text has spaces around the colon, so it depends on the encoder's layout.
    EXPECT_NE(body.find("\"sent_at\" : 1000.5"), std::string::npos) << body;
    EXPECT_NE(body.find("\"user_id\" : \"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9\""), std::string::npos);
    EXPECT_NE(body.find("\"created_at\""), std::string::npos);
    // The event's own fields are written in snake case, as created_at shows, while keys inside
    // info are the caller's data and keep their spelling.
    EXPECT_NE(body.find("\"camelKey\""), std::string::npos);
    EXPECT_EQ(body.find("should_sample"), std::string::npos);
}

TEST(TingletAPIManager, FixedEnvironmentsAndAnUndecodableAnswer) {
    EXPECT_EQ(Environment::staging().baseURL().absoluteString(), tingletStagingBaseURL);
    EXPECT_EQ(Environment::production().baseURL().absoluteString(), tingletProductionBaseURL);
    std::vector<Sent> sent;
    // The executor succeeds here, but its reply lacks the interval, so the failure has to come
    // from decoding in the API manager.
    auto api = TingletAPIManager::live(Environment::production(), userID, "e", "z", "",
                                       recording(sent, platform::Data::fromString(R"({"rules":[]})")), at(0));
    auto result = api.setup();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), Kind::decodingFailed);
    // rfind from position 0 checks the beginning only. The rest of the wording is left open, apart
    // from the missing key's name, which must appear in it.
    EXPECT_EQ(result.error().localizedDescription().rfind("Failed to decode the response: ", 0), 0u);
    EXPECT_NE(result.error().localizedDescription().find("send_next_batch_interval"), std::string::npos);
    // The set-up call uses the second app id, "z"; "e" is the one for sending events.
    EXPECT_EQ(sent[0].url, std::string(tingletProductionBaseURL) + "/v1/public/setup/z");
}

TEST(RequestExecutor, ClassifiesRepliesWithExactDescriptions) {
    const auto url = *platform::URL::make("https://h.test/x");
    // Builds a reply that carries a status and no headers.
    auto http = [&](int status) { return platform::net::HTTPURLResponse(url, status, {}); };
    struct Case {
        const char* name;
        std::optional<platform::Data> data;
        std::optional<platform::net::HTTPURLResponse> response;
        std::optional<platform::Error> error;
        std::optional<Kind> kind;  // none: success
        std::string description;
    };
    // The status is judged before the body: a 500 without a body is an unsuccessful response,
    // while a 200 without one is missing data. An empty body is not a missing body, so 204
    // succeeds, and 199 ends in an empty text where a missing or non-UTF-8 body gives "N/A".
    // Without an HTTP reply, a transport error is reported as generic, and even data in hand does
    // not help if there is neither reply nor error.
    const Case cases[] = {
        {"404 with body", platform::Data::fromString("x"), http(404), std::nullopt, Kind::unsuccessfulResponse,
         "The request failed [404]: x"},
        {"500 without body", std::nullopt, http(500), std::nullopt, Kind::unsuccessfulResponse,
         "The request failed [500]: N/A"},
        {"non-UTF-8 body", platform::Data::fromString("\xff\xfe"), http(503), std::nullopt, Kind::unsuccessfulResponse,
         "The request failed [503]: N/A"},
        {"199", platform::Data(), http(199), std::nullopt, Kind::unsuccessfulResponse, "The request failed [199]: "},
        {"2xx empty body", platform::Data(), http(204), std::nullopt, std::nullopt, ""},
        {"2xx without body", std::nullopt, http(200), std::nullopt, Kind::unavailableResponseData,
         "Response data was not available"},
        {"transport error", std::nullopt, std::nullopt,
         platform::Error("NSURLErrorDomain", -1001, {{"NSLocalizedDescription", "The request timed out."}}),
         Kind::generic, "A generic error was found: The request timed out."},
        {"no HTTP reply", platform::Data::fromString("x"), std::nullopt, std::nullopt, Kind::malformedResponse,
         "The request was completed but the response was not available"},
    };
    for (const auto& c : cases) {
        auto result = RequestExecutor::classify(c.data, c.response, c.error);
        // A successful result has no error to read, so these rows end here.
        if (!c.kind) {
            EXPECT_TRUE(result) << c.name;
            continue;
        }
        // ASSERT and not EXPECT, because the next lines call error(), which must not be done on a
        // result that holds a value.
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind(), *c.kind) << c.name;
        EXPECT_EQ(result.error().localizedDescription(), c.description) << c.name;
        // The numeric code is the kind's own value. The event builders pass it on as error_code,
        // so reordering the enumerators would change what is reported.
        EXPECT_EQ(result.error().code(), static_cast<long>(*c.kind)) << c.name;
    }
    EXPECT_EQ(RequestExecutor::methodFromName("GET"), RequestExecutor::HTTPMethod::get);
    // Method names are matched with their case, so a lowercase "get" is not recognised.
    EXPECT_FALSE(RequestExecutor::methodFromName("get"));
}

TEST(RequestExecutor, LiveSendsJSONHeadersMethodAndQuery) {
    platform::test::World world(platform::test::World::Mode::threaded);
    auto transport = std::make_shared<platform::net::InProcessTransport>();
    // The stub answers a GET for this path with 404, which shows that a reply from the transport
    // goes through the same classification as above.
    transport->route("GET", "/x", platform::net::StubResponse{404, {}, "x"});
    platform::net::setTransport(transport);
    auto result = RequestExecutor::live().syncExecute(*platform::URL::make("https://h.test/x"),
                                                      RequestExecutor::HTTPMethod::get, {{"a", "1 2"}, {"b", "c"}});
    // The transport is replaced before the first ASSERT, since a failing ASSERT returns at once
    // and would leave the in-process one set for later tests.
    platform::net::setTransport(platform::net::makeCurlTransport());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().localizedDescription(), "The request failed [404]: x");
    ASSERT_EQ(transport->requests().size(), 1u);
    const auto request = transport->requests()[0];
    EXPECT_EQ(request.httpMethod(), "GET");
    EXPECT_EQ(request.value("Content-Type"), "application/json");
    EXPECT_EQ(request.timeoutInterval(), 60);
    // The query is read back from the final URL. The value "1 2" contains a space, so the URL can
    // only be valid if the executor escapes it.
    auto items = platform::URLComponents::make(*request.url())->queryItems();
    ASSERT_TRUE(items);
    EXPECT_EQ(items->size(), 2u);
    EXPECT_FALSE(request.httpBody());
}

TEST(SelfMonitoring, TheSixBuildersGiveTheirCategoriesSeverityInfoAndCode) {
    // The builders use only the id generator, the info providers and the clock, so queue and
    // scheduler may be null. One provider deliberately has the key "request_duration", which some
    // events also set themselves, to show which value wins.
    ThrowingOperation::Environment environment{
        {}, InfoProviders{{"request_duration", [] { return JSONValue("meta"); }}, {"m", [] { return JSONValue(1); }}},
        [] { return userID; }, nullptr, nullptr, at(50), {}, FileStorage<SetupResponse>::nothing()};
    const auto error = RequestExecutor::Error::unsuccessfulResponse(500, std::nullopt);
    // Most builders take an exception pointer; the batch failure takes the error itself, so both
    // forms are needed.
    const auto errorPtr = std::make_exception_ptr(error);
    using S = DebugEvent::Severity;
    struct Case {
        DebugEventWithMetadata event;
        std::vector<std::string> categories;
        S severity;
        std::string description;
        std::optional<std::string> code;
        std::vector<std::string> keys;
    };
    // The order of the rows matters, because some are read by index after the loop. The failed
    // set-up differs from the other failures: its severity is error and its text is stored under
    // "error" instead of "error_description". The completed set-up has no code.
    const std::vector<Case> cases{
        {networkFailureEvent(at(50)._time(), errorPtr, environment.idGenerator, environment.infoProviders, 1.5),
         {"tinglet_meta", "network", "generic"}, S::warning, "A network operation failed.", "1",
         {"error_description", "m", "request_duration"}},
        {storagePathsFailureEvent(errorPtr, at(50)._time(), environment.idGenerator, environment.infoProviders),
         {"tinglet_meta", "file_system", "searching_files"}, S::warning,
         "An error occurred when requesting the paths to save the file based storages.", "1",
         {"error_description", "m", "request_duration"}},
        {fileSystemFailureEvent(errorPtr, &Categories::FileSystem::writingProcessID, environment),
         {"tinglet_meta", "file_system", "writing_process_id"}, S::warning,
         "An operation on the device file system failed.", "1", {"error_description", "m", "request_duration"}},
        {sendNextBatchFailureEvent(at(50)._time(), 100, error, environment.idGenerator, 2.0, environment.infoProviders),
         {"tinglet_meta", "network", "send_next_batch", "failed"}, S::warning,
         "A network operation to send events to Tinglet failed.", "1",
         {"chunk_size", "error_description", "m", "request_duration"}},
        {setupFailedEvent(errorPtr, environment, 0.25), {"tinglet_meta", "network", "setup", "failed"}, S::error,
         "Setup call failed.", "1", {"error", "m", "request_duration"}},
        {setupCompletedEvent({}, environment, 0.5), {"tinglet_meta", "network", "setup", "completed"}, S::info,
         "Setup call completed.", std::nullopt, {"m", "request_duration"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.event.categories, c.categories);
        EXPECT_EQ(c.event.severity, c.severity);
        EXPECT_EQ(c.event.description, c.description);
        EXPECT_EQ(c.event.errorCode, c.code);
        // Id and creation time come from the fixed generator and the clock at 50, whichever
        // builder made the event.
        EXPECT_EQ(c.event.id, userID);
        EXPECT_EQ(c.event.createdAt, 50);
        // Comparing the complete key list also catches a key that should not be there, such as
        // "errors" on a completed set-up without errors.
        std::vector<std::string> keys;
        for (const auto& [key, value] : c.event.info) keys.push_back(key);
        EXPECT_EQ(keys, c.keys);
    }
    // Index 3 is the batch failure, the only event here that tells how many events were in the
    // send.
    EXPECT_EQ(cases[3].event.info.at("chunk_size"), JSONValue(100));
    EXPECT_EQ(cases[3].event.info.at("error_description"), JSONValue("The request failed [500]: N/A"));
    EXPECT_EQ(cases[0].event.info.at("request_duration"), JSONValue(1.5));  // the event's own value wins
    // A failure to find the paths has no duration of its own, so the provider's value under the
    // same key stays visible.
    EXPECT_EQ(cases[1].event.info.at("request_duration"), JSONValue("meta"));
    // A failure outside the call: no duration of its own.
    EXPECT_EQ(setupFailedEvent(errorPtr, environment, std::nullopt).info.at("request_duration"), JSONValue("meta"));
    // With decoding errors the completed event gains an "errors" list holding each one's
    // description; for a std::exception such as this one, that is the text from what().
    auto withErrors = setupCompletedEvent({std::make_exception_ptr(std::runtime_error("bad rule"))}, environment, 1);
    EXPECT_EQ(withErrors.info.at("errors"), (JSONValue{"bad rule"}));
}

}  // namespace
}  // namespace tinglet
