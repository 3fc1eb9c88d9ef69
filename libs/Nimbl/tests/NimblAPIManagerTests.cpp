/*
 * Exercises the upload of events from end to end against a sandbox service: batches go through
 * NimblAPIManagerImpl and a live URL session, and the tests look at what the service received. A
 * recording wrapper around the session keeps the requests, send waits for the completion, and body
 * unpacks a received upload. Values left in defaults by one upload are expected in the next, so
 * the order of sends within a test matters. Two free functions, uploadSignature and gzip, are
 * tested on their own at the end.
 */
#include <gtest/gtest.h>

#include "Nimbl/NimblAPIManager.hpp"
#include "NimblTestSupport.hpp"
#include "SandboxTestSupport.hpp"
#include "Tinglet/TingletRecorder.hpp"
#include "platform/foundation/JSONDecoder.hpp"

namespace nimbl {
namespace {

using brasko::JSONValue;

StoredEvent storedEvent(std::string id, JSONDictionary data = {}) {
    return StoredEvent{EventType::userAction(), std::move(id), 10, std::nullopt, "znt",
                       User{{}, {{"userdefaults_id", "UD-1"}}}, std::move(data)};
}

/// A JSON number as a double (whole numbers read back as ints).
std::optional<double> number(const JSONValue& value) {
    // Only a value whose kind is int is converted here, so a 10 read back from the body compares
    // equal to a stored 10.0.
    if (auto i = value.intValue(); i && value.kind() == JSONValue::Kind::int_) return static_cast<double>(*i);
    return value.doubleValue();
}

struct Outcome {
    std::vector<StoredEvent> events;
    bool delivered = false;
    std::optional<UploadError> error;
};

class Upload : public ::testing::Test {
protected:
    void start(std::string base, std::vector<std::string> secondary = {}) {
        std::vector<platform::URL> urls;
        for (const auto& s : secondary) urls.push_back(*platform::URL::make(s));
        const auto live = NimblURLSession::live(platform::net::URLSession::shared());
        NimblURLSession recording{[this, live](platform::URLRequest request, NimblURLSession::Completion completion) {
            // Copied before the request is moved on, since its content can't be relied on
            // afterwards.
            requests.push_back(request);
            return live.dataTask(std::move(request), std::move(completion));
        }};
        // Some arguments come back as headers: true in Nimbl-Tester, "UD-1" in Nimbl-Client-ID and
        // "iOS-4.0.0" in Nimbl-Version. The manager is created without its dependencies, so a test
        // calls start before send.
        manager->start(APIManagerDependencies{*platform::URL::make(base), urls, recording, defaults, true, "znt",
                                              "iOS-4.0.0", service.key, "UD-1",
                                              tinglet::Tinglet::recording(recorder)});
    }
    Outcome send(std::vector<StoredEvent> events) {
        std::optional<Outcome> outcome;
        // Writes to a local by reference, which is why send waits for this call before it returns.
        manager->send(std::move(events), [&](std::vector<StoredEvent> sent, bool delivered, std::optional<UploadError> error) {
            outcome = Outcome{std::move(sent), delivered, std::move(error)};
        });
        world.runUntil([&] { return outcome.has_value(); });
        EXPECT_TRUE(outcome.has_value());
        // A completion that did not come fails the check above and yields an undelivered Outcome,
        // instead of an empty optional being read.
        return outcome.value_or(Outcome{});
    }
    JSONValue body(std::size_t upload) {
        const auto text = test::gunzip(service.uploads().at(upload).body);
        EXPECT_TRUE(text);
        return platform::JSONDecoder{}.decode<JSONValue>(text.value_or("null"));
    }

    platform::test::World world;
    test::TrustedEventsSandbox service{world};
    std::shared_ptr<storages::KVStorage> defaults = test::worldDefaults();
    std::shared_ptr<tinglet::TingletRecorder> recorder = std::make_shared<tinglet::TingletRecorder>();
    std::shared_ptr<NimblAPIManagerImpl> manager = std::make_shared<NimblAPIManagerImpl>();
    std::vector<platform::URLRequest> requests;
};

TEST_F(Upload, SendsASortedSignedGzipBodyAndEchoesTheAnswersValues) {
    start(service.url());
    const Outcome first = send({storedEvent("E1"), storedEvent("E2")});
    EXPECT_TRUE(first.delivered);
    EXPECT_FALSE(first.error);
    EXPECT_EQ(service.storedEvents(), 2);
    const JSONValue firstBody = body(0);
    ASSERT_TRUE(firstBody.objectValue());
    EXPECT_EQ(firstBody.objectValue()->size(), 1u);  // only "events" on the first upload
    const auto& events = *firstBody.objectValue()->at("events").arrayValue();
    ASSERT_EQ(events.size(), 2u);
    // The events were built without a request time, so the manager must have filled it in before
    // encoding.
    EXPECT_TRUE(number(events[0].objectValue()->at("request_timestamp")));
    // Sorted at every level: the raw text lists keys in order.
    const std::string raw = *test::gunzip(service.uploads()[0].body);
    EXPECT_LT(raw.find("\"app\""), raw.find("\"data\""));
    // The opening quote is part of the search, so "timestamp" cannot match inside
    // "request_timestamp".
    EXPECT_LT(raw.find("\"request_timestamp\""), raw.find("\"timestamp\""));

    // Read before the next send, which has to carry the values stored by this upload and may
    // replace them. The last timestamp is 10.0 because storedEvent gives each event the time 10.
    const auto delta = defaults->value(NimblAPIManagerImpl::deltaKey());
    const auto last = defaults->value(NimblAPIManagerImpl::lastEventTimestampKey());
    ASSERT_TRUE(delta && last);
    EXPECT_EQ(*last, 10.0);
    send({storedEvent("E3")});
    const JSONValue second = body(1);
    EXPECT_EQ(number(second.objectValue()->at("delta")), *delta);
    EXPECT_EQ(number(second.objectValue()->at("last_event_timestamp")), *last);
    std::vector<std::string> keys;
    for (const auto& [key, value] : *second.objectValue()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"delta", "events", "last_event_timestamp"}));
}

TEST_F(Upload, HeadersAreExactAndInOrder) {
    start(service.url());
    send({storedEvent("E1")});
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.httpMethod(), "POST");
    EXPECT_EQ(request.timeoutInterval(), 60);
    std::vector<std::string> names;
    for (const auto& [name, value] : request.allHTTPHeaderFields()) names.push_back(name);
    // The names are not in alphabetical order, so this comparison fixes the order of the headers
    // as well as the set: adding or moving one fails here.
    EXPECT_EQ(names, (std::vector<std::string>{"Content-Type", "Content-Encoding", "Znt-Id", "Nimbl-Client-ID",
                                              "Nimbl-Tester", "Nimbl-Version", "Quillet-Protocol", "Quillet-Timestamp",
                                              "Quillet-Request-Id", "Quillet-Signature"}));
    EXPECT_EQ(request.value("Content-Type"), "application/json");
    EXPECT_EQ(request.value("Content-Encoding"), "gzip");
    EXPECT_EQ(request.value("Znt-Id"), "znt");
    EXPECT_EQ(request.value("Nimbl-Client-ID"), "UD-1");
    EXPECT_EQ(request.value("Nimbl-Tester"), "true");
    EXPECT_EQ(request.value("Nimbl-Version"), "iOS-4.0.0");
    EXPECT_EQ(request.value("Quillet-Protocol"), "Sha512");
    // SHA-512 gives 64 bytes, and two hex digits per byte make 128 characters.
    EXPECT_EQ(request.value("Quillet-Signature")->size(), 128u);
    EXPECT_TRUE(platform::UUID::fromString(*request.value("Quillet-Request-Id")));
    // The service accepted the signature made over "http://" for an https URL.
    EXPECT_EQ(service.storedEvents(), 1);
}

TEST_F(Upload, ErrorAnswersMapToTheServicesErrors) {
    start(service.url());
    struct Case {
        const char* answer;
        std::string text;
    };
    // The status and the error_code are matched together: 101 means a failed validation with 422
    // but is unknown with 400. For an unknown answer the text shows the HTTP status, not the
    // error_code, so 602 with 400 reads as 400.
    const Case cases[] = {
        {R"(422 {"error_code":100,"message":"M"})", "Missing a required data: M"},
        {R"(422 {"error_code":101,"message":"M"})", "Failed event validation: M"},
        {R"(422 {"error_code":102,"message":"M"})", "Invalid data format: M"},
        {R"(400 {"error_code":601,"message":"M"})", "Reply attack detected"},
        {R"(400 {"error_code":603,"message":"M"})", "Invalid Quillet signature"},
        {R"(400 {"error_code":604,"message":"M"})", "Malformed Id request"},
        {R"(400 {"error_code":602,"message":"M"})", "Unknown error with code: 400"},
        {R"(400 {"error_code":101,"message":"M"})", "Unknown error with code: 400"},
        {R"(500 not json)", "Unknown error with code: 500"},
    };
    // Stored once before the loop, so its absence afterwards shows that a failed upload removes
    // it.
    defaults->store(1.0, NimblAPIManagerImpl::deltaKey());
    for (const auto& c : cases) {
        service.sandbox->setSetting("events.answer./v4/events", c.answer);
        // Two cases share the text for code 400, so without clearing, the later one could pass on
        // the earlier one's output.
        world.console().clear();
        const Outcome outcome = send({storedEvent("E1")});
        EXPECT_FALSE(outcome.delivered) << c.answer;
        ASSERT_TRUE(outcome.error) << c.answer;
        EXPECT_EQ(description(*outcome.error), c.text);
        EXPECT_TRUE(world.console().contains("[NIMBL] Server Error: " + c.text)) << c.answer;
    }
    EXPECT_EQ(defaults->value(NimblAPIManagerImpl::deltaKey()), std::nullopt);  // removed after a failure
}

TEST_F(Upload, FallsBackOnceThroughTheOtherEndpointsAndStartsNextTimeWhereItSucceeded) {
    const std::string a = service.url("/a/v4/events");
    const std::string b = service.url("/b/v4/events");
    // The list repeats b and includes the primary a. Neither adds an attempt, as the four uploads
    // at the end show: a and b for E1, then b and a for E2.
    start(a, {b, b, a});
    service.sandbox->setSetting("events.answer./a/v4/events", "503");
    const Outcome outcome = send({storedEvent("E1")});
    EXPECT_TRUE(outcome.delivered);
    auto uploads = service.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].path, "/a/v4/events");
    EXPECT_EQ(uploads[1].path, "/b/v4/events");
    EXPECT_NE(uploads[0].header("Quillet-Request-Id"), uploads[1].header("Quillet-Request-Id"));
    EXPECT_EQ(manager->currentEndpoint()->absoluteString(), b);

    // Now both answer 503, as the setting for a still holds. The upload begins at b, tries a once
    // and gives up.
    service.sandbox->setSetting("events.answer./b/v4/events", "503");
    const Outcome failed = send({storedEvent("E2")});
    EXPECT_FALSE(failed.delivered);
    uploads = service.uploads();
    ASSERT_EQ(uploads.size(), 4u);
    EXPECT_EQ(uploads[2].path, "/b/v4/events");
    EXPECT_EQ(uploads[3].path, "/a/v4/events");
}

TEST_F(Upload, UnencodableEventsAreDroppedAndReportedAndAnAllBadBatchCountsAsDelivered) {
    start(service.url());
    const double inf = std::numeric_limits<double>::infinity();
    // JSON has no form for infinity, so encoding fails at k, three levels down: data, action_info,
    // k. The recorded coding path below lists these steps.
    const auto bad = storedEvent("BAD", {{"action_info", JSONValue::object({{"k", JSONValue::double_(inf)}})}});
    const Outcome outcome = send({storedEvent("E1"), bad});
    EXPECT_TRUE(outcome.delivered);
    EXPECT_EQ(outcome.events.size(), 2u);  // the completion lists the whole batch
    EXPECT_EQ(service.storedEvents(), 1);
    const auto calls = recorder->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].event.categories, std::vector<std::string>{"json_encoding_error"});
    EXPECT_EQ(calls[0].event.severity, tinglet::DebugEvent::Severity::error);
    EXPECT_EQ(calls[0].event.info.at("event_info_keys"), JSONValue::array({"k"}));
    EXPECT_EQ(calls[0].event.info.at("error_coding_path"), JSONValue::array({"data", "action_info", "k"}));

    // A marker value: a successful upload stores its own delta and a failed one removes it, so a
    // remaining 7.0 shows that neither path ran.
    defaults->store(7.0, NimblAPIManagerImpl::deltaKey());
    const std::size_t sent = service.uploads().size();
    const Outcome allBad = send({bad});
    EXPECT_TRUE(allBad.delivered);
    EXPECT_FALSE(allBad.error);
    EXPECT_EQ(service.uploads().size(), sent);  // no request
    EXPECT_EQ(defaults->value(NimblAPIManagerImpl::deltaKey()), 7.0);  // untouched
}

TEST(UploadSignature, ReplacesHttpsWithHttpAndSignsTheHexBody) {
    const platform::Data body = platform::Data::fromString("ab");
    EXPECT_EQ(uploadSignature("https://x/v4/events", body, "1", "ID", "k"),
              uploadSignature("http://x/v4/events", body, "1", "ID", "k"));
    // Only the third argument differs, 1 against 2, so it must be part of what is signed.
    EXPECT_NE(uploadSignature("https://x/v4/events", body, "1", "ID", "k"),
              uploadSignature("https://x/v4/events", body, "2", "ID", "k"));
    EXPECT_EQ(uploadSignature("u", body, "t", "r", "k").size(), 128u);
}

TEST(Gzip, MakesOneCompleteGzipMember) {
    const std::string text(10000, 'a');
    const platform::Data compressed = gzip(platform::Data::fromString(text));
    // Stops the test here if the result is too short, so the two index reads below stay in range.
    // Gzip data begins with the bytes 0x1f and 0x8b.
    ASSERT_GE(compressed.size(), 2u);
    EXPECT_EQ(compressed.bytes()[0], 0x1f);
    EXPECT_EQ(compressed.bytes()[1], 0x8b);
    // Unpacking must give back all 10000 characters, so a stream cut off before its end would fail
    // here.
    EXPECT_EQ(test::gunzip(std::string(compressed.view())), text);
}

}  // namespace
}  // namespace nimbl
