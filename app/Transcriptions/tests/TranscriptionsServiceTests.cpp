// The transcript endpoint client against the sandbox over HTTPS: what the
// fetch and the update send, how every kind of reply is turned into one
// outcome, and call ids that cannot leave their path segment.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "QuorvoTranscriptions/TranscriptionsService.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/Sandbox.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"
#include "sandbox/testing/FixedReply.hpp"
#include "sandbox/testing/RecordedCalls.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

using namespace quorvo::transcriptions;
using quorvo::sdk::TranscriptionObject;
using quorvo::sdk::TranscriptionStatus;
using quorvo::sdk::test::Replies;
using quorvo::sdk::test::TestRoot;
namespace accounts = quorvo::sandbox::test;

namespace {

// Counts the callbacks of one request and keeps the record it delivered. The callbacks capture
// `this`, so an instance has to stay in place until its request has answered; `fetch` and the
// update test both wait before letting go of theirs.
struct Reported : Replies {
    std::shared_ptr<TranscriptionObject> record;
    int pendings = 0;

    // Stores the record as well as counting, so a test can tell a success that brought a null
    // record from one that brought data.
    TranscriptionsService::SuccessCallback success() {
        return [this](std::shared_ptr<TranscriptionObject> r) {
            ++successes;
            record = std::move(r);
        };
    }
    // Counted apart from `successes`, because a pending reply hands over no record and must not
    // pass for a finished fetch.
    TranscriptionsService::DoneCallback pending() {
        return [this] { ++pendings; };
    }
    // The update's success carries no record, so this only counts and `record` stays null.
    TranscriptionsService::DoneCallback done() {
        return [this] { ++successes; };
    }
    // Adds `pendings` because `total()` comes from the base, which does not know that counter.
    // `wait` relies on this sum to see a callback of whichever kind.
    int all() const { return total() + pendings; }
};

// An unfinished piece of a reply: the cases paste it after `"data":` and close the outer object
// themselves, some adding `"words"` first. Its call id differs from the one the tests ask for,
// which shows where the record's `uuid` comes from.
const char* const completeData =
    R"({"transcription_id":"tr-1","call_id":"other-call","date_created":"2026-12-02",)"
    R"("transcription":[{"start_time":0.5,"speaker":1,"speaker_label":"spk_1","end_time":1.5,"transcript":"hi"}]})";

class TranscriptionsServiceTest : public ::testing::Test {
protected:
    // The order matters: the sandbox has to run before its base URL is known, the session needs
    // the user's id, and the root is signed in before the service uses it. The language is passed
    // as a function reading the fixture's field, so a test can change it after set-up.
    void SetUp() override {
        sandbox.start(world);
        root = TestRoot::make(sandbox->baseURL());
        userId = *accounts::userWithPhoneNumber(*sandbox, std::string(accounts::demoPhoneNumber));
        token = accounts::createSession(*sandbox, userId);
        root->signIn(token);
        service = std::make_shared<TranscriptionsService>(root, [this] { return language; });
    }

    // Waits for the first callback, then runs the world until idle so that a second, unwanted one
    // would also be counted. The fatal assertion leaves only this helper, not the calling test,
    // which carries on with an empty `Reported`.
    void wait(const Reported& reported) {
        ASSERT_TRUE(quorvo::sdk::test::settleUntil(world, [&] { return reported.all() > 0; })) << "no callback";
        world.runUntilIdle();
        EXPECT_EQ(reported.all(), 1);
    }

    // The callbacks point at the local `r`, so the wait has to come before the return.
    Reported fetch(const std::string& callID) {
        Reported r;
        service->fetchTranscription(callID, r.success(), r.pending(), r.cancelled(), r.failed());
        wait(r);
        return r;
    }

    // Creates the fixed reply once and afterwards only swaps its content, so a loop can call this
    // for each case. The changed base stays for the rest of the test, so checks against the real
    // endpoint have to come first.
    void serveFake(int status, std::string body) {
        if (!fake) fake = std::make_unique<quorvo::sandbox::test::FixedReply>(*sandbox);
        fake->set(status, std::move(body));
        root->base = sandbox->baseURL() + "/fake";
    }

    // Needs at least one request already received, since `back()` on an empty list is undefined.
    quorvo::sandbox::Request lastRequest() const { return sandbox->receivedRequests().back(); }

    // Declared first and therefore destroyed last, after the sandbox that was started on it.
    platform::test::World world{platform::test::World::Mode::threaded};
    accounts::TrustedSandbox sandbox;
    std::shared_ptr<TestRoot> root;
    std::shared_ptr<TranscriptionsService> service;
    // Declared after the sandbox it is built on, so it is destroyed before it. Stays null until a
    // test calls `serveFake`.
    std::unique_ptr<quorvo::sandbox::test::FixedReply> fake;
    std::int64_t userId = 0;
    std::string token;
    std::string language = "de-CH";
};

TEST_F(TranscriptionsServiceTest, FetchSendsLanguageTokenAndFormatAndReadsTheRecord) {
    accounts::setTranscript(*sandbox, "demo-call-01", "completed",
                            R"([{"start_time":1,"end_time":2,"speaker":0,"speaker_label":"spk_0","transcript":"x"}])");
    auto r = fetch("demo-call-01");
    ASSERT_TRUE(r.record) << r.message();
    const auto sent = lastRequest();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.path, "/v3/call/demo-call-01/transcription");
    EXPECT_EQ(sent.queryValue("lang"), "de-CH");
    EXPECT_EQ(sent.queryValue("token"), token);
    EXPECT_EQ(sent.header("Transcription-Format"), "aws-simplified");
    EXPECT_EQ(r.record->uuid, "demo-call-01");
    EXPECT_EQ(r.record->status, TranscriptionStatus::completed);
    ASSERT_TRUE(r.record->transcriptionData && r.record->transcriptionData->transcriptions);
    EXPECT_EQ((*r.record->transcriptionData->transcriptions)[0].transcript, "x");
    // After a fetch both fields hold equal data, so the temporary one starts out without edits.
    EXPECT_EQ(r.record->tempTranscriptionData, r.record->transcriptionData);
    EXPECT_TRUE(r.record->words.empty());

    // The words the sandbox heard come with the lines.
    accounts::setTranscript(*sandbox, "demo-call-01", "completed", "[]", "tr-1",
                            R"([{"word":"hello","starts":1.25,"ends":1.5,"duration":0.25}])");
    auto timed = fetch("demo-call-01");
    ASSERT_TRUE(timed.record) << timed.message();
    // The values stand in the order start, end, duration, word, whereas the JSON names the word
    // first.
    EXPECT_EQ(timed.record->words, (std::vector<TranscriptionObject::Word>{{1.25, 1.5, 0.25, "hello"}}));

    // The language is read at each fetch.
    language = "en-US";
    fetch("demo-call-01");
    EXPECT_EQ(lastRequest().queryValue("lang"), "en-US");
}

TEST_F(TranscriptionsServiceTest, EveryKindOfReplyHasOneOutcome) {
    const std::string data = completeData;
    // `message` is compared only for failures; `recordStatus`, `hasLines` and `words` only for
    // successes. The defaults describe a completed record with lines and no timed words, so a case
    // spells out just what differs.
    struct Case {
        const char* name;
        int status;
        std::string body;
        enum { success, pending, failure } outcome;
        std::string message;
        TranscriptionStatus recordStatus = TranscriptionStatus::completed;
        bool hasLines = true;
        std::size_t words = 0;
    };
    // The cases fix how strict decoding is. A failed status wins over unusable data: `7` still
    // gives the transcription failure, not a decoding error. Lines that are null or missing fail
    // the fetch, while lines of the wrong shape give a record without lines. Malformed words never
    // fail it and leave the list empty, but a word lacking its end and duration still counts,
    // hence 2 for "timed words". A 404 body that is not UTF-8 drops out of the message.
    const std::vector<Case> cases{
        {"pending with data", 200, R"({"status":"pending","data":)" + data + "}", Case::pending, ""},
        {"failed", 200, R"({"status":"failed","data":7})", Case::failure, "Failed to transcribe your recording"},
        {"completed", 200, R"({"status":"completed","data":)" + data + "}", Case::success, ""},
        {"started", 200, R"({"status":"started","data":)" + data + "}", Case::success, "",
         TranscriptionStatus::started},
        {"unknown status", 200, R"({"status":"processing","data":)" + data + "}", Case::success, "",
         TranscriptionStatus::unknown},
        {"lines an object", 200,
         R"({"status":"completed","data":{"transcription_id":"t","call_id":"other-call","date_created":"d","transcription":{}}})",
         Case::success, "", TranscriptionStatus::completed, false},
        {"start time a text", 200,
         R"({"status":"completed","data":{"transcription_id":"t","call_id":"other-call","date_created":"d","transcription":[{"start_time":"1"}]}})",
         Case::success, "", TranscriptionStatus::completed, false},
        {"lines null", 200,
         R"({"status":"completed","data":{"transcription_id":"t","call_id":"c","date_created":"d","transcription":null}})",
         Case::failure, "The response from the API could not be JSON decoded"},
        {"lines missing", 200,
         R"({"status":"completed","data":{"transcription_id":"t","call_id":"c","date_created":"d"}})", Case::failure,
         "The response from the API could not be JSON decoded"},
        {"no transcription id", 200,
         R"({"status":"completed","data":{"call_id":"c","date_created":"d","transcription":[]}})", Case::failure,
         "The response from the API could not be JSON decoded"},
        {"timed words", 200,
         R"({"status":"completed","data":)" + data +
             R"(,"words":[{"word":"hi","starts":0.5,"ends":0.9,"duration":0.4},{"word":"there","starts":1.0}]})",
         Case::success, "", TranscriptionStatus::completed, true, 2},
        {"words a text", 200, R"({"status":"completed","data":)" + data + R"(,"words":"hi there"})", Case::success, "",
         TranscriptionStatus::completed, true, 0},
        {"a word's time a text", 200,
         R"({"status":"completed","data":)" + data + R"(,"words":[{"word":"hi","starts":"0.5"}]})", Case::success, "",
         TranscriptionStatus::completed, true, 0},
        {"a word a number", 200, R"({"status":"completed","data":)" + data + R"(,"words":[{"word":7}]})",
         Case::success, "", TranscriptionStatus::completed, true, 0},
        {"not JSON", 200, "<html>", Case::failure, "The response from the API could not be JSON decoded"},
        {"status not a text", 200, R"({"status":3})", Case::failure,
         "The response from the API could not be JSON decoded"},
        {"404 text", 404, "no such call", Case::failure, "Download error 404: no such call"},
        {"404 not UTF-8", 404, std::string("\xff\xfe", 2), Case::failure, "Unhandled code 404"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveFake(c.status, c.body);
        auto r = fetch("demo-call-01");
        EXPECT_EQ(r.pendings, c.outcome == Case::pending ? 1 : 0);
        EXPECT_EQ(r.successes, c.outcome == Case::success ? 1 : 0);
        EXPECT_EQ(r.failures, c.outcome == Case::failure ? 1 : 0);
        if (c.outcome == Case::failure) {
            EXPECT_EQ(r.message(), c.message);
            // Domain and code are the same for a decoding error and a 404, so the HTTP status can
            // be read only from the message.
            EXPECT_EQ(r.error->domain(), "QuorvoSDK.TranscriptionsService");
            EXPECT_EQ(r.error->code(), 0);
            EXPECT_FALSE(r.timedOut);
        }
        if (c.outcome == Case::success) {
            ASSERT_TRUE(r.record);
            EXPECT_EQ(r.record->uuid, "other-call");  // the reply's call, not the one asked for
            EXPECT_EQ(r.record->status, c.recordStatus);
            EXPECT_EQ(r.record->transcriptionData->transcriptions.has_value(), c.hasLines);
            EXPECT_EQ(r.record->words.size(), c.words);
        }
    }
}

TEST_F(TranscriptionsServiceTest, UpdatePostsTheBareLineArrayAndOnly200Succeeds) {
    accounts::setTranscript(*sandbox, "demo-call-01", "completed", "[]");
    TranscriptionObject record;
    quorvo::sdk::TranscriptionData data;
    // The two absent values must leave no key in the body, as the comparison below expects only
    // start, end and transcript.
    data.transcriptions = std::vector<quorvo::sdk::TranscriptionResult>{{1.0, std::nullopt, std::nullopt, 2.0, "edited"}};
    record.transcriptionData = data;
    // Left empty on purpose of the check: the body must hold the "edited" line, which proves that
    // the update sends `transcriptionData` and not the temporary copy.
    record.tempTranscriptionData = quorvo::sdk::TranscriptionData{};

    Reported saved;
    service->updateTranscription(record, "demo-call-01", saved.done(), saved.cancelled(), saved.failed());
    wait(saved);
    EXPECT_EQ(saved.successes, 1) << saved.message();
    const auto sent = lastRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/v3/call/demo-call-01/transcription");
    EXPECT_FALSE(sent.queryValue("lang"));
    EXPECT_FALSE(sent.header("Transcription-Format"));
    // Both sides are parsed, so key order and spacing do not matter, but an object wrapped around
    // the array would fail.
    EXPECT_EQ(nlohmann::json::parse(sent.body),
              nlohmann::json::parse(R"([{"start_time":1.0,"end_time":2.0,"transcript":"edited"}])"));

    // Even another 2xx status counts as a failure for the update.
    serveFake(201, "created");
    Reported created;
    service->updateTranscription(record, "demo-call-01", created.done(), created.cancelled(), created.failed());
    wait(created);
    EXPECT_EQ(created.message(), "Unhandled code 201: created");

    // Nothing to send: nothing is sent.
    const auto before = sandbox->receivedRequests().size();
    // First the data exists without lines, then the data itself is absent; both must end in the
    // same failure. There is no `wait` here, so the failure has to arrive before
    // `updateTranscription` returns.
    record.transcriptionData->transcriptions.reset();
    Reported empty;
    service->updateTranscription(record, "demo-call-01", empty.done(), empty.cancelled(), empty.failed());
    EXPECT_EQ(empty.message(), "Something went wrong");
    record.transcriptionData.reset();
    Reported none;
    service->updateTranscription(record, "demo-call-01", none.done(), none.cancelled(), none.failed());
    EXPECT_EQ(none.message(), "Something went wrong");
    // Gives a request sent by mistake time to reach the sandbox before the counts are compared.
    world.runUntilIdle();
    EXPECT_EQ(sandbox->receivedRequests().size(), before);
}

// Put into the path unescaped, these ids would add a segment, start a query or climb out of the
// call's path. Each must instead reach the endpoint as an unknown call and come back as a 404.
TEST_F(TranscriptionsServiceTest, ACallIdStaysOneEscapedPathSegment) {
    for (const std::string id : {"a/b", "x?lang=fr", "two words", "..", "../demo-call-01"}) {
        SCOPED_TRACE(id);
        auto r = fetch(id);
        EXPECT_EQ(r.failures, 1);
        EXPECT_TRUE(r.message().starts_with("Download error 404")) << r.message();
        const auto sent = lastRequest();
        EXPECT_TRUE(sent.path.starts_with("/v3/call/")) << sent.path;
        EXPECT_TRUE(sent.path.ends_with("/transcription")) << sent.path;
        // Cuts off the 9 characters of "/v3/call/" and the 14 of "/transcription". For "a/b" sent
        // as "/v3/call/a%2Fb/transcription", 28 characters long, that leaves the 5 of "a%2Fb".
        const auto segment = sent.path.substr(9, sent.path.size() - 9 - 14);
        EXPECT_EQ(segment.find('/'), std::string::npos) << sent.path;
        EXPECT_EQ(segment.find('?'), std::string::npos) << sent.path;
        EXPECT_EQ(sent.queryValue("lang"), "de-CH");  // the only query item besides the token
        // Language and token make two; an item leaking out of "x?lang=fr" would change the count
        // or the language.
        EXPECT_EQ(sent.query.size(), 2u);
    }
}

}  // namespace
