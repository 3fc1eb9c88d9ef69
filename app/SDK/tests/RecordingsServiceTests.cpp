// The recordings service against the sandbox over HTTPS on loopback: cursor
// paging into the cursor store, one call by id, delete and relabel (only
// 200 succeeds), share links, the dial-in body and replies, the audio the
// recordings point to, ids that try to change the path, and exactly one
// callback on every path.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include <filesystem>

#include "QuorvoSDK/RecordingsService.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "sandbox/HttpTypes.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"
#include "sandbox/testing/FixedReply.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sdk;
using namespace quorvo::sdk::test;
namespace sb = quorvo::sandbox;
namespace accounts = quorvo::sandbox::test;

namespace {

// Serves as the expected total and as the bound that ends the paging loop if a cursor ever led
// back to an earlier page.
constexpr std::size_t demoCallCount = 24;

/// What one operation reported through its callbacks.
template <class Value>
struct Reported {
    int calls = 0;
    std::optional<NetworkResult<Value>> result;

    // The callback writes through a pointer to this object, so it has to run while the object is
    // alive and in place. The fetch helpers wait for it before they return their result.
    std::function<void(NetworkResult<Value>)> completion() {
        return [this](NetworkResult<Value> r) {
            ++calls;
            result = std::move(r);
        };
    }
    // Needs a successful result: check isSuccess first, as both dereferences are unchecked.
    const Value& value() const { return *result->value(); }
    // Gives an empty string when there is no result or no error, so it can be streamed into an
    // assertion message in either case.
    std::string message() const { return result && result->error() ? result->error()->localizedDescription() : ""; }
};

/// Separate success, cancelled and failure callbacks.
template <class Value>
struct Callbacks : Replies {
    // Kept apart from the counters of the base, whose total does not include it; calls() adds it
    // so that a stray callback of this kind is noticed too.
    int notAcceptable = 0;
    std::optional<Value> value;

    int calls() const { return total() + notAcceptable; }
    std::function<void(Value)> success() {
        return [this](Value v) {
            ++successes;
            value = std::move(v);
        };
    }
    Request::FailureCallback failure() { return failed(); }
};

// Stands in as the value type for operations whose success callback carries no value. Those tests
// raise the success counter themselves.
struct Nothing {};

class RecordingsServiceTest : public ::testing::Test {
protected:
    // The order matters: the base URL exists once the sandbox runs, the session needs the user's
    // id, and the service is built on a root that is already signed in.
    void SetUp() override {
        sandbox.start(world);
        root = TestRoot::make(sandbox->baseURL());
        // Dereferenced unchecked, so the sandbox has to hold the demo user from the start.
        userId = *accounts::userWithPhoneNumber(*sandbox, std::string(accounts::demoPhoneNumber));
        root->signIn(accounts::createSession(*sandbox, userId));
        service = std::make_shared<RecordingsService>(root);
    }
    /// Settles until `done`, then once more so that a second callback would show.
    void wait(const std::function<bool()>& done) {
        // A failed ASSERT leaves only this helper, not the test that called it. The caller then
        // carries on with zero calls and an empty result.
        ASSERT_TRUE(settleUntil(world, done)) << "no callback";
        world.runUntilIdle();
    }

    Reported<CallResponse> fetch(RecordingType type, std::optional<std::string> cursor) {
        Reported<CallResponse> out;
        service->fetchCalls(type, cursor, out.completion());
        wait([&] { return out.calls > 0; });
        return out;
    }

    // Goes through the category request, which has its own path, cursor and treatment of the
    // status code.
    Reported<CallResponse> fetchList(const std::string& list, std::optional<std::string> cursor) {
        Reported<CallResponse> out;
        service->fetchCategoryCalls(list, cursor, out.completion());
        wait([&] { return out.calls > 0; });
        return out;
    }

    Reported<Call> fetchOne(const std::string& id) {
        Reported<Call> out;
        service->fetchCall(id, out.completion());
        wait([&] { return out.calls > 0; });
        return out;
    }

    // Returns a copy of the newest request. Read it before the next operation, since any further
    // fetch, even one made to verify a result, becomes the last request.
    sb::Request lastRequest() const { return sandbox->receivedRequests().back(); }

    /// Serves `status` and `body` for every method under "/fake" and points
    /// the root there, so that replies the sandbox never gives can be tried.
    void serveFake(int status, std::string body) {
        // The reply source is made once per test; later calls only swap what it answers.
        if (!fake) fake = std::make_unique<quorvo::sandbox::test::FixedReply>(*sandbox);
        fake->set(status, std::move(body));
        // The root stays pointed at the fake for the rest of the test, so checks against the real
        // sandbox have to come before the first call.
        root->base = sandbox->baseURL() + "/fake";
    }

    // The id is filled in and the rest is left as in an empty call, which is enough for operations
    // that address a call by its id.
    static Call callWithID(std::string id) {
        Call call = Call::empty();
        call.id = std::move(id);
        return call;
    }

    // Declared before the sandbox that is started with it, so it is destroyed after it.
    platform::test::World world{platform::test::World::Mode::threaded};
    quorvo::sandbox::test::TrustedSandbox sandbox;
    std::shared_ptr<TestRoot> root;
    std::shared_ptr<RecordingsService> service;
    std::int64_t userId = 0;
    // Built from the sandbox and declared after it, so it is destroyed first.
    std::unique_ptr<quorvo::sandbox::test::FixedReply> fake;
};

std::vector<std::string> idsOf(const CallResponse& page) {
    std::vector<std::string> ids;
    for (const auto& call : page.calls) ids.push_back(call.id);
    return ids;
}

}  // namespace

// The cursor is the id of the first call of the next page: calls 01 to 10 come first, with
// "demo-call-11" as the cursor. The later pages are asked for with the cursor taken from the
// store, which proves that it was saved.
TEST_F(RecordingsServiceTest, PagesFollowTheCursorToTheEndAndStoreEachCursor) {
    sandbox->setSetting("recordings.page_size", "10");  // three pages of the 24 demo calls
    auto first = fetch(RecordingType::all, std::nullopt);
    ASSERT_TRUE(first.result->isSuccess()) << first.message();
    EXPECT_EQ(first.calls, 1);
    auto request = lastRequest();
    EXPECT_EQ(request.path, "/v3/recording/");
    // Without a cursor the parameter is left out altogether; an empty string would be sent as an
    // empty parameter.
    EXPECT_FALSE(request.queryValue("cursor"));
    EXPECT_TRUE(request.queryValue("token"));
    ASSERT_EQ(first.value().calls.size(), 10u);
    EXPECT_EQ(first.value().calls.front().id, "demo-call-01");
    EXPECT_EQ(first.value().nextCursor, "demo-call-11");
    EXPECT_EQ(service->cursorStore()->nextCursorID(), "demo-call-11");

    std::vector<std::string> all = idsOf(first.value());
    while (!service->cursorStore()->nextCursorID().empty()) {
        // Switching to voice recordings does not narrow the list: this type uses the same path as
        // all, so the loop still collects the calls of every kind.
        auto next = fetch(RecordingType::voiceRecording, service->cursorStore()->nextCursorID());
        ASSERT_TRUE(next.result->isSuccess()) << next.message();
        EXPECT_EQ(lastRequest().path, "/v3/recording/");
        // With 10 calls collected the second page starts at 11, and with 20 the third starts at
        // 21. The third brings the last 4 and an empty cursor, which ends the loop.
        EXPECT_EQ(lastRequest().queryValue("cursor"), all.size() == 10 ? "demo-call-11" : "demo-call-21");
        auto ids = idsOf(next.value());
        all.insert(all.end(), ids.begin(), ids.end());
        ASSERT_LE(all.size(), demoCallCount);
    }
    EXPECT_EQ(all.size(), demoCallCount);
    EXPECT_EQ(all.back(), "demo-call-24");
    // Paging the main list leaves the cursor of the category list as it was.
    EXPECT_EQ(service->cursorStore()->nextCursorIDByCategory(), "");

    // The seeded calls carry what the app shows: meetings, transcripts, lists, audio.
    const Call& meeting = first.value().calls[3];
    ASSERT_TRUE(meeting.meeting);
    EXPECT_EQ(meeting.meeting->summary, "Weekly planning");
    EXPECT_EQ(first.value().calls[1].transcription->status, FileTranscriptionStatus::completed);
    EXPECT_EQ(first.value().calls[6].transcription->status, FileTranscriptionStatus::unknown);
    // A call may come without recordings, so readers of a page have to check before using them.
    EXPECT_FALSE(first.value().calls[5].recordings);
    EXPECT_EQ(first.value().calls[7].audioRecording()->filetype, FileType::mp3);
    EXPECT_EQ(first.value().calls[0].categories.size(), 2u);
}

TEST_F(RecordingsServiceTest, AnEmptyCursorIsSentEmptyAndKindsUseTheirPaths) {
    auto page = fetch(RecordingType::phoneRecording, std::string());
    ASSERT_TRUE(page.result->isSuccess()) << page.message();
    auto request = lastRequest();
    EXPECT_EQ(request.path, "/v3/recording/call");
    EXPECT_EQ(request.queryValue("cursor"), "");
    // Looks at the raw target, where the empty parameter must really be present and be followed by
    // another one.
    EXPECT_NE(request.target.find("cursor=&"), std::string::npos) << request.target;
    for (const auto& call : page.value().calls) {
        // A call without recordings has no type to check, so the expected type is put in its place
        // and the comparison passes.
        EXPECT_EQ(call.recordings ? call.recordings->front().recordingType : RecordingType::phoneRecording,
                  RecordingType::phoneRecording);
    }

    auto meetings = fetch(RecordingType::event, std::nullopt);
    ASSERT_TRUE(meetings.result->isSuccess()) << meetings.message();
    EXPECT_EQ(lastRequest().path, "/v3/recording/meeting");
    EXPECT_EQ(meetings.value().calls.size(), 3u);
    EXPECT_FALSE(meetings.value().nextCursor);
    // A page without a next cursor stores an empty string, which the paging loop takes as the end.
    EXPECT_EQ(service->cursorStore()->nextCursorID(), "");  // the last page
    for (const auto& call : meetings.value().calls) EXPECT_TRUE(call.meeting) << call.id;
}

// Both cursors get marker values, then a main page and a category page fail; neither failure may
// overwrite a marker.
TEST_F(RecordingsServiceTest, AFailedPageKeepsTheCursors) {
    auto store = std::make_shared<InMemoryRecordingsCursorStore>();
    store->setNextCursorID("kept");
    store->setNextCursorIDByCategory("kept too");
    service->setCursorStore(store);

    // An unknown cursor is answered 404 with a body that is no page.
    auto unknown = fetch(RecordingType::all, "no-such-call");
    ASSERT_TRUE(unknown.result->isFailure());
    EXPECT_EQ(unknown.message(), "The response from the API could not be JSON decoded");
    EXPECT_EQ(unknown.result->error()->domain(), "QuorvoSDK.RecordingsService");
    EXPECT_EQ(unknown.result->error()->code(), 0);

    auto list = fetchList("list-work", "no-such-call");
    ASSERT_TRUE(list.result->isFailure());
    EXPECT_EQ(list.message(), "Couldn't fetch recordings");
    EXPECT_EQ(list.result->error()->code(), 404);

    EXPECT_EQ(store->nextCursorID(), "kept");
    EXPECT_EQ(store->nextCursorIDByCategory(), "kept too");
}

// The category holds six of the demo calls, 01, 05, 09, 13, 17 and 21. With three per page, the
// first page leaves "demo-call-13" as the cursor and the second leaves none.
TEST_F(RecordingsServiceTest, AListIsPagedIntoItsOwnCursor) {
    sandbox->setSetting("recordings.page_size", "3");
    // A marker that shows whether category paging writes to the main list's cursor.
    service->cursorStore()->setNextCursorID("untouched");
    auto page = fetchList("list-work", std::nullopt);
    ASSERT_TRUE(page.result->isSuccess()) << page.message();
    EXPECT_EQ(lastRequest().path, "/v3/recording/category/list-work");
    EXPECT_EQ(idsOf(page.value()), (std::vector<std::string>{"demo-call-01", "demo-call-05", "demo-call-09"}));
    EXPECT_EQ(service->cursorStore()->nextCursorIDByCategory(), "demo-call-13");
    auto rest = fetchList("list-work", service->cursorStore()->nextCursorIDByCategory());
    ASSERT_TRUE(rest.result->isSuccess()) << rest.message();
    EXPECT_EQ(idsOf(rest.value()), (std::vector<std::string>{"demo-call-13", "demo-call-17", "demo-call-21"}));
    EXPECT_EQ(service->cursorStore()->nextCursorIDByCategory(), "");
    EXPECT_EQ(service->cursorStore()->nextCursorID(), "untouched");
}

// One call is fetched by asking for the page whose cursor is its id and taking the first entry.
// That reply also carries a next cursor, which must not reach the store.
TEST_F(RecordingsServiceTest, FetchCallAnswersTheFirstCallOfThePageItBeginsAndLeavesTheCursors) {
    service->cursorStore()->setNextCursorID("main-list");
    service->cursorStore()->setNextCursorIDByCategory("one-list");
    auto one = fetchOne("demo-call-05");
    ASSERT_TRUE(one.result->isSuccess()) << one.message();
    EXPECT_EQ(one.value().id, "demo-call-05");
    EXPECT_EQ(lastRequest().path, "/v3/recording/");
    EXPECT_EQ(lastRequest().queryValue("cursor"), "demo-call-05");
    // A call fetched alone (a push tap, the statistics) is not a page of the
    // main list: paging on goes on from where the list stood.
    EXPECT_EQ(service->cursorStore()->nextCursorID(), "main-list");
    EXPECT_EQ(service->cursorStore()->nextCursorIDByCategory(), "one-list");

    // An unknown id gets an error body that is not a page, so it ends as a decoding failure.
    auto missing = fetchOne("gone");
    ASSERT_TRUE(missing.result->isFailure());
    EXPECT_EQ(missing.message(), "The response from the API could not be JSON decoded");

    // This is a well-formed page but has no first call to return, so it counts as undecodable. Its
    // cursor "x" must not be stored either.
    serveFake(200, R"({"calls":[],"next_cursor":"x"})");
    auto empty = fetchOne("demo-call-05");
    ASSERT_TRUE(empty.result->isFailure());
    EXPECT_EQ(empty.message(), "The response from the API could not be JSON decoded");
    EXPECT_EQ(empty.calls, 1);
    EXPECT_EQ(service->cursorStore()->nextCursorID(), "main-list");
}

TEST_F(RecordingsServiceTest, RepliesOfTheWrongShapeAreFailuresNeverStoredSuccesses) {
    // The bodies are, in turn, an object where the list belongs, a call that has nothing but an
    // id, a numeric cursor, an array at the top level and text that is not JSON.
    for (const char* body : {R"({"calls":{}})", R"({"calls":[{"id":"a"}]})", R"({"calls":[],"next_cursor":7})",
                             R"([1,2])", "<html>"}) {
        serveFake(200, body);
        // Set again in each round, so a cursor stored by one body cannot go unnoticed behind
        // another.
        service->cursorStore()->setNextCursorID("before");
        auto page = fetch(RecordingType::all, std::nullopt);
        ASSERT_TRUE(page.result->isFailure()) << body;
        EXPECT_EQ(page.message(), "The response from the API could not be JSON decoded") << body;
        EXPECT_EQ(service->cursorStore()->nextCursorID(), "before") << body;
    }
    // Any status whose body is a page is a page for fetchCalls, never for a list.
    serveFake(500, R"({"calls":[]})");
    EXPECT_TRUE(fetch(RecordingType::all, std::nullopt).result->isSuccess());
    auto list = fetchList("l", std::nullopt);
    ASSERT_TRUE(list.result->isFailure());
    EXPECT_EQ(list.result->error()->code(), 500);
}

TEST_F(RecordingsServiceTest, DeleteAndRelabelSucceedOnlyOn200) {
    Callbacks<Call> label;
    Call call = callWithID("demo-call-02");
    // The label differs from the new one, so a success callback that passed the call back
    // unchanged would fail the check.
    call.label = "old";
    service->updateLabel(call, "Budget call", label.success(), label.cancelled(), label.failure());
    wait([&] { return label.calls() > 0; });
    ASSERT_EQ(label.successes, 1) << label.message();
    EXPECT_EQ(label.calls(), 1);
    EXPECT_EQ(label.value->label, "Budget call");
    EXPECT_EQ(label.value->id, "demo-call-02");
    EXPECT_EQ(lastRequest().method, "PUT");
    EXPECT_EQ(lastRequest().path, "/v3/call/demo-call-02/label");
    EXPECT_EQ(lastRequest().body, R"({"label":"Budget call"})");
    // Reads the call back from the sandbox to show that the label was stored there. It comes after
    // the request checks because it sends a request of its own.
    EXPECT_EQ(fetchOne("demo-call-02").value().label, "Budget call");

    Callbacks<Call> tooLong;
    // The sandbox refuses a label of 300 characters with a 400. The status appears in the message
    // only; the error's code stays 0.
    service->updateLabel(call, std::string(300, 'x'), tooLong.success(), tooLong.cancelled(), tooLong.failure());
    wait([&] { return tooLong.calls() > 0; });
    EXPECT_EQ(tooLong.failures, 1);
    EXPECT_EQ(tooLong.message(), "400 Error");
    EXPECT_EQ(tooLong.error->code(), 0);

    Callbacks<Nothing> deleted;
    // Success carries no value here, so the lambda raises the counter directly instead of using
    // success().
    service->deleteCall(callWithID("demo-call-02"), [&] { ++deleted.successes; }, deleted.cancelled(),
                        deleted.failure());
    wait([&] { return deleted.calls() > 0; });
    ASSERT_EQ(deleted.successes, 1) << deleted.message();
    EXPECT_EQ(lastRequest().method, "DELETE");
    EXPECT_TRUE(fetchOne("demo-call-02").result->isFailure());

    // Deleting twice is not treated as done: the second attempt gets a 404 and ends in the failure
    // callback.
    Callbacks<Nothing> again;
    service->deleteCall(callWithID("demo-call-02"), [&] { ++again.successes; }, again.cancelled(), again.failure());
    wait([&] { return again.calls() > 0; });
    EXPECT_EQ(again.failures, 1);
    EXPECT_EQ(again.message(), "404 Error");

    // A 202 is within the success range of HTTP, yet both operations report it as a failure.
    serveFake(202, "{}");
    Callbacks<Nothing> noContent;
    service->deleteCall(callWithID("x"), [&] { ++noContent.successes; }, noContent.cancelled(), noContent.failure());
    wait([&] { return noContent.calls() > 0; });
    EXPECT_EQ(noContent.message(), "202 Error");
    Callbacks<Call> relabel202;
    service->updateLabel(call, "n", relabel202.success(), relabel202.cancelled(), relabel202.failure());
    wait([&] { return relabel202.calls() > 0; });
    EXPECT_EQ(relabel202.message(), "202 Error");
}

TEST_F(RecordingsServiceTest, IdsThatTryToLeaveTheirPathSegmentStayInIt) {
    // The id with a null character is built with an explicit length; from the literal alone the
    // string would end after "x".
    for (const std::string& id : std::vector<std::string>{"../account", "..", "a/b", std::string("x\0y", 3), "a?token=z#f"}) {
        Callbacks<Nothing> deleted;
        service->deleteCall(callWithID(id), [&] { ++deleted.successes; }, deleted.cancelled(), deleted.failure());
        wait([&] { return deleted.calls() > 0; });
        // The 404 shows that the request reached the route for calls and found no call with such
        // an id.
        EXPECT_EQ(deleted.message(), "404 Error") << id;
        const auto request = lastRequest();
        EXPECT_EQ(request.method, "DELETE");
        EXPECT_EQ(request.path.rfind("/v3/call/", 0), 0u) << request.path;
        // The prefix "/v3/call/" is 9 characters long, so the search starts at the id. Finding no
        // further slash means that the whole id stayed one segment.
        EXPECT_EQ(request.path.find('/', 9), std::string::npos) << request.path;
        // The last id contains "?token=z"; left unescaped, it would add a query parameter of its
        // own.
        EXPECT_EQ(request.query.size(), 1u) << request.target;  // the token alone
    }
    auto list = fetchList("../call", std::nullopt);
    // The slash is escaped while the dots stay. Unescaped, the path would resolve to
    // "/v3/recording/call", which lists phone recordings.
    EXPECT_EQ(lastRequest().path, "/v3/recording/category/..%2Fcall");
    ASSERT_TRUE(list.result->isSuccess());
    EXPECT_TRUE(list.value().calls.empty());
    // The account is still there.
    EXPECT_TRUE(fetch(RecordingType::all, std::nullopt).result->isSuccess());
}

TEST_F(RecordingsServiceTest, ShareLinksAndTheAudioTheRecordingsPointTo) {
    Callbacks<platform::URL> share;
    service->fetchShareURL(callWithID("demo-call-02"), share.success(), share.cancelled(), share.failure());
    wait([&] { return share.calls() > 0; });
    ASSERT_EQ(share.successes, 1) << share.message();
    // rfind with position 0 tests for a prefix: the link must begin with the sandbox's own
    // address, and what follows is left open.
    EXPECT_EQ(share.value->absoluteString().rfind(sandbox->baseURL() + "/share/", 0), 0u)
        << share.value->absoluteString();

    // The recordings' "uri" serve the audio file of the recording's type.
    auto page = fetch(RecordingType::all, std::nullopt);
    ASSERT_TRUE(page.result->isSuccess());
    // Copied out of the page. The dereference relies on the first demo call having audio.
    const auto recording = *page.value().calls[0].audioRecording();
    auto uri = platform::URL::make(recording.uri);
    ASSERT_TRUE(uri);
    EXPECT_EQ(recording.uri.rfind(sandbox->baseURL() + "/audio/", 0), 0u) << recording.uri;
    EXPECT_TRUE(uri->path().ends_with(".mp3")) << recording.uri;
    EXPECT_GT(recording.duration, 0);
    // The address is signed (its query): the request as the server reads it.
    auto get = sb::parseRequest("GET " + recording.uri.substr(sandbox->baseURL().size()) +
                                " HTTP/1.1\r\nHost: sandbox\r\n\r\n");
    ASSERT_TRUE(std::holds_alternative<sb::Request>(get));
    auto audio = sandbox->handle(std::get<sb::Request>(get));
    ASSERT_EQ(audio.status, 200);
    ASSERT_TRUE(audio.file);
    EXPECT_EQ(audio.file->offset, 0u);
    // An offset of 0 and the full file size mean that the whole file is served, not a range of it.
    EXPECT_EQ(audio.file->length, std::filesystem::file_size(audio.file->path));
    EXPECT_GT(audio.file->length, 1000u);

    // A number as the url, a missing url key, and a string whose bracket is never closed and so
    // forms no URL. All three end in the same decoding message.
    for (const char* body : {R"({"url":5})", R"({"link":"https://x.invalid"})", R"({"url":"http://[::1"})"}) {
        serveFake(200, body);
        Callbacks<platform::URL> bad;
        service->fetchShareURL(callWithID("c"), bad.success(), bad.cancelled(), bad.failure());
        wait([&] { return bad.calls() > 0; });
        EXPECT_EQ(bad.failures, 1) << body;
        EXPECT_EQ(bad.message(), "The response from the API could not be JSON decoded") << body;
    }
}

TEST_F(RecordingsServiceTest, TheDialInBodyNamesTheSelectedAccessNumberOrTheDefaultRegion) {
    service->setDefaultRegionCodeProvider([] { return std::string("GB"); });
    // Compared as parsed JSON, so the order of the keys does not matter. With no number selected,
    // did is sent as null instead of being left out.
    EXPECT_EQ(nlohmann::json::parse(service->dialInBody("+44 20 7946 0958")),
              (nlohmann::json{{"dest_phone", "+44 20 7946 0958"}, {"country_code", "GB"}, {"did", nullptr}}));

    auto number = std::make_shared<AccessNumberObject>();
    // Lower case on purpose: the body must carry it as "DE".
    number->countryCode = "de";
    number->phoneNumber = "+4930555000";
    // The provider shares this object with the test, so clearing its fields further down changes
    // what the service sees without setting a new provider.
    service->setSelectedAccessNumberProvider([number] { return number; });
    EXPECT_EQ(nlohmann::json::parse(service->dialInBody("0301234567")),
              (nlohmann::json{{"dest_phone", "0301234567"}, {"country_code", "DE"}, {"did", "+4930555000"}}));

    // A number is still selected but has no data. The country falls back to the default region and
    // did to null, as if nothing were selected.
    number->countryCode.reset();
    number->phoneNumber.reset();
    EXPECT_EQ(nlohmann::json::parse(service->dialInBody("1")),
              (nlohmann::json{{"dest_phone", "1"}, {"country_code", "GB"}, {"did", nullptr}}));
    // The default provider is the carrier's country code, "US" without one.
    EXPECT_EQ(RecordingsService::carrierRegionCode(), "US");
}

TEST_F(RecordingsServiceTest, DialInRepliesReachExactlyOneCallback) {
    service->setDefaultRegionCodeProvider([] { return std::string("US"); });
    // Sends one dial-in request, waits until some callback has run and checks that it was the only
    // one. The counters are on the heap because they are returned for further checks.
    auto dial = [&](const std::string& destination) {
        auto out = std::make_shared<Callbacks<std::string>>();
        service->requestDialInNumber(destination, out->success(), out->cancelled(), out->failure(),
                                     [out] { ++out->notAcceptable; });
        wait([&] { return out->calls() > 0; });
        EXPECT_EQ(out->calls(), 1) << destination;
        return out;
    };
    auto ok = dial("+1 415 555 0100");
    ASSERT_EQ(ok->successes, 1) << ok->message();
    EXPECT_EQ(ok->value, "+15555550199");
    EXPECT_EQ(lastRequest().method, "PUT");
    EXPECT_EQ(lastRequest().path, "/v3/call");

    // An emergency number is turned down through a callback of its own; as the helper allows one
    // call in total, failure was not called as well.
    EXPECT_EQ(dial("911")->notAcceptable, 1);

    auto invalid = dial("not a number");
    EXPECT_EQ(invalid->failures, 1);
    EXPECT_EQ(invalid->message(), "error.acr_invalid_number") << "the localised text; this bundle has no table";
    EXPECT_EQ(invalid->error->code(), 0);

    // The status is 200 but did is a number instead of a string, so the reply fails to decode.
    serveFake(200, R"({"did":12})");
    auto undecodable = dial("+1 415 555 0100");
    EXPECT_EQ(undecodable->message(), "The response from the API could not be JSON decoded");
}

TEST_F(RecordingsServiceTest, EveryPathEndsInOneCallbackWithoutASessionOrARoot) {
    // With no session, the request ends as a failure that asks for a login. The rejected token
    // below ends as cancelled instead.
    root->session.reset();
    auto signedOut = fetch(RecordingType::all, std::nullopt);
    EXPECT_EQ(signedOut.calls, 1);
    ASSERT_TRUE(signedOut.result->isFailure());
    EXPECT_EQ(signedOut.message(), "This request requires you to be logged in. Please log in then try again.");

    // An invalid session token: the request layer drops the session and cancels.
    root->signIn("not-a-session");
    auto cancelled = fetchOne("demo-call-01");
    EXPECT_EQ(cancelled.calls, 1);
    EXPECT_TRUE(cancelled.result->isCancelled());

    // A base URL that forms no URL, and a root that is gone: answered at once.
    root->base = "not a url";
    Reported<CallResponse> page;
    // Called directly instead of through the fetch helper: the count is checked right after the
    // call, with no waiting, to show that the answer comes at once.
    service->fetchCalls(RecordingType::all, std::nullopt, page.completion());
    EXPECT_EQ(page.calls, 1);
    EXPECT_EQ(page.message(), "Unable to create the API URL");
    Callbacks<platform::URL> share;
    service->fetchShareURL(callWithID("c"), share.success(), share.cancelled(), share.failure());
    // The same unusable base gives a different text here, as the share operation has its own
    // message for a missing URL.
    EXPECT_EQ(share.message(), "The recording does not contain a URL to share the audio file");

    // An empty weak pointer cannot be locked, just like one whose root has been destroyed, so the
    // service has no context to build a request from.
    RecordingsService orphan{std::weak_ptr<SDKContext>()};
    Callbacks<std::string> dial;
    orphan.requestDialInNumber("1", dial.success(), dial.cancelled(), dial.failure(), [&] { ++dial.notAcceptable; });
    Callbacks<Nothing> deleted;
    orphan.deleteCall(callWithID("c"), [&] { ++deleted.successes; }, deleted.cancelled(), deleted.failure());
    Reported<Call> one;
    orphan.fetchCall("c", one.completion());
    // Gives any queued or second callback the chance to run before the counts are compared.
    world.runUntilIdle();
    // The three operations must give 3 answers: two failures and one completion. The next check
    // counts all callbacks of the first two and expects 2, so neither reported success or
    // cancellation on top of its failure.
    EXPECT_EQ(dial.failures + deleted.failures + one.calls, 3);
    EXPECT_EQ(dial.calls() + deleted.calls(), 2);
    EXPECT_EQ(one.message(), "Unable to create the API URL");
}
