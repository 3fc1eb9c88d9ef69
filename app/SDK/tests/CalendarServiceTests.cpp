// The calendar service: its requests, the link-reply checks, the events
// reply with its sync state, the meeting-details update, and the sandbox's
// calendar endpoints end to end.
#include <gtest/gtest.h>

#include "QuorvoSDK/ApiError.hpp"
#include "QuorvoSDK/CalendarService.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/Sandbox.hpp"

using quorvo::sandbox::test::TrustedSandbox;

using namespace quorvo::sdk;
using namespace quorvo::sdk::test;
using platform::net::StubResponse;
namespace sb = quorvo::sandbox;
namespace accounts = quorvo::sandbox::test;

namespace {

// Exercises CalendarService by scripting replies on an in-process transport, then by running the
// same operations against a sandbox with its own stored calendars. Linking yields a pair of
// identifiers, which fetchEvents needs to ask for events; those events are in turn what
// updateEvent and deleteEvent take. A Calls recorder counts the callbacks of one operation, and
// its total of one shows that exactly one outcome was reported. The scripted tests run the world
// until idle, while the sandbox tests wait for the first callback. A session on the root must
// exist before an operation, or the request layer refuses it.
const std::string linkFailed = "Can't fetch calendar info from backend ";
// A prefix, since the decoder's own text follows it. The link message above is compared whole,
// including its trailing space.
const std::string calendarUndecodable = "The response from the API could not be JSON decoded: ";

/// Everything the callbacks of one operation reported.
struct Calls : Replies {
    // These two outcomes exist for the events fetch alone and are counted apart from success,
    // cancel and failure.
    int badRequests = 0;
    int notSynced = 0;
    bool apiError = false;
    std::pair<std::string, std::string> ids;
    std::vector<CalendarEvent> events;
    std::optional<CalendarEvent> event;

    // Hides the inherited total, so that an unexpected bad-request or not-synced callback also
    // breaks a check for exactly one outcome.
    int total() const { return Replies::total() + badRequests + notSynced; }

    /// Also notes whether the failure was the API's own error.
    Request::FailureCallback failed() {
        // The inherited callback is built once and kept inside the new one, which adds the type
        // check and then passes the failure on.
        return [this, record = Replies::failed()](const platform::Error& error, bool flag) {
            // The pointer form of the cast gives null for another error type, so request-layer
            // errors read as false.
            apiError = dynamic_cast<const ApiError*>(&error) != nullptr;
            record(error, flag);
        };
    }
    CalendarService::DoneCallback done() {
        return [this] { ++successes; };
    }
    CalendarService::DoneCallback badRequest() {
        return [this] { ++badRequests; };
    }
    CalendarService::DoneCallback pending() {
        return [this] { ++notSynced; };
    }
};

// Fills in all the details an update requires, so a test can clear one and know that it alone
// caused the refusal. Summary and status stay absent.
CalendarEvent meeting(std::string id = "evt1") {
    CalendarEvent e;
    e.id = std::move(id);
    e.start = "2026-12-17T09:30:00Z";
    e.end = "2026-12-17T10:00:00Z";
    e.service = "zoom";
    e.meetingId = "84512345678";
    e.password = "q7Rt2x";
    e.phoneNumber = "+16465588656";
    e.record = true;
    return e;
}

class CalendarServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::net::setTransport(transport);
        root->signIn("tok");
    }

    Calls link(int status, std::string body, std::string code = "4/0Acode") {
        transport->route("POST", "/v3/calendar/oauth", StubResponse{status, {}, std::move(body)});
        Calls c;
        // The callbacks refer to the local recorder, so the world has to run before it is
        // returned.
        service.sendAuthCode(
            code, [&c](std::string a, std::string b) { ++c.successes, c.ids = {std::move(a), std::move(b)}; },
            c.cancelled(), c.failed());
        world.runUntilIdle();
        return c;
    }

    Calls fetch(int status, std::string body, const std::string& authId = "A", const std::string& calendarId = "B") {
        // The wildcard spans both identifiers and the token query, so the same route serves
        // whichever pair a test passes.
        transport->route("GET", "/v3/calendar/*", StubResponse{status, {}, std::move(body)});
        Calls c;
        // The callback order matters because three of these take no arguments and could be swapped
        // unnoticed: after success come cancelled, failed, bad request and not synced.
        service.fetchEvents(
            authId, calendarId, [&c](std::vector<CalendarEvent> list) { ++c.successes, c.events = std::move(list); },
            c.cancelled(), c.failed(), c.badRequest(), c.pending());
        world.runUntilIdle();
        return c;
    }

    Calls update(const CalendarEvent& event, int status, std::string body) {
        transport->route("PUT", "/v3/calendar/event/*", StubResponse{status, {}, std::move(body)});
        Calls c;
        service.updateEvent(
            event, [&c](CalendarEvent e) { ++c.successes, c.event = std::move(e); }, c.cancelled(), c.failed());
        world.runUntilIdle();
        return c;
    }

    // Call this only after a request with a JSON object as its body has been sent; the last
    // request, its body and the object are dereferenced unchecked.
    platform::JSONObject lastBody() {
        const auto requests = transport->requests();
        auto node = platform::JSONSerialization::jsonObject(*requests.back().httpBody());
        return *node.objectValue();
    }

    platform::test::World world;
    std::shared_ptr<platform::net::InProcessTransport> transport = std::make_shared<platform::net::InProcessTransport>();
    std::shared_ptr<TestRoot> root = TestRoot::make("https://api.test");
    // Must stay below root, since members are initialized in declaration order and this one is
    // built from it.
    CalendarService service{root};
};

}  // namespace

TEST_F(CalendarServiceTest, TheLinkReplyGivesTheAuthIdAndTheFirstCalendarsId) {
    // The second calendar and the unknown members are ignored: the success callback gets the auth
    // id "A" and the first calendar's id "B".
    auto c = link(200, R"({"calendar_auth_id":"A","calendars":[{"id":"B","summary":"Work"},{"id":"C"}],"x":1})");
    ASSERT_EQ(c.successes, 1) << c.message();
    EXPECT_EQ(c.total(), 1);
    EXPECT_EQ(c.ids, (std::pair<std::string, std::string>{"A", "B"}));

    const auto sent = transport->requests().back();
    EXPECT_EQ(sent.httpMethod(), "POST");
    EXPECT_EQ(sent.url()->absoluteString(), "https://api.test/v3/calendar/oauth?token=tok");
    auto body = lastBody();
    // The caller supplies just the code; the service adds "google" itself, and the token travels
    // in the URL instead of the body.
    EXPECT_EQ(body.size(), 2u);
    EXPECT_EQ(*body.find("auth_code")->stringValue(), "4/0Acode");
    EXPECT_EQ(*body.find("service")->stringValue(), "google");
}

TEST_F(CalendarServiceTest, ALinkReplyWithoutBothIdentifiersFails) {
    // The list is checked as a whole: a usable first calendar does not help when a later element
    // is not an object. Identifiers of the wrong type count as missing.
    const std::string cases[] = {
        R"({"calendar_auth_id":"A","calendars":[]})",
        R"({"calendar_auth_id":7,"calendars":[{"id":"B"}]})",
        R"({"calendars":[{"id":"B"}]})",
        R"({"calendar_auth_id":"A"})",
        R"({"calendar_auth_id":"A","calendars":{"id":"B"}})",
        R"({"calendar_auth_id":"A","calendars":[{"id":"B"},"C"]})",
        R"({"calendar_auth_id":"A","calendars":[{}]})",
        R"({"calendar_auth_id":"A","calendars":[{"name":"B"}]})",
        R"({"calendar_auth_id":"A","calendars":[{"id":null}]})",
        R"({})",
        R"([{"calendar_auth_id":"A"}])",
        "not json",
    };
    for (const auto& body : cases) {
        SCOPED_TRACE(body);
        auto c = link(200, body);
        EXPECT_EQ(c.total(), 1);
        ASSERT_EQ(c.failures, 1);
        // Even text that is not JSON gives this fixed message, unlike the events and update
        // replies, whose failures include the decoder's details.
        EXPECT_EQ(c.message(), linkFailed);
        EXPECT_TRUE(c.apiError);
        EXPECT_FALSE(c.timedOut);
    }
}

TEST_F(CalendarServiceTest, ARefusalCarriesTheReplyTextForEveryOperation) {
    EXPECT_EQ(link(500, "Upstream said no").message(), "Upstream said no");
    EXPECT_EQ(link(403, std::string("\xff\xfe", 2)).message(), "") << "a body that is not UTF-8 gives the empty text";
    EXPECT_EQ(fetch(500, "Sync broke").message(), "Sync broke");
    EXPECT_EQ(update(meeting(), 409, "Stale event").message(), "Stale event");

    transport->route("*", "/v3/calendar/*", StubResponse{500, {}, "Gone wrong"});
    // Both operations are in flight together, so each needs its own recorder to show that neither
    // answer reaches the other.
    Calls del, out;
    service.deleteEvent(meeting(), del.done(), del.cancelled(), del.failed());
    service.logoutGoogle(out.done(), out.cancelled(), out.failed());
    world.runUntilIdle();
    for (const auto* c : {&del, &out}) {
        EXPECT_EQ(c->total(), 1);
        EXPECT_EQ(c->message(), "Gone wrong");
        EXPECT_TRUE(c->apiError);
    }
}

TEST_F(CalendarServiceTest, EventsOfASyncedReplyComeInReplyOrder) {
    // Start and end are kept as text when decoding, so values such as "s2" pass here; they are
    // turned into dates only on request.
    auto c = fetch(200, R"({"auth":{"last_synced":"2026-12-16T08:00:00Z"},"meeting_events":[
        {"id":"e2","start":"s2","end":"n2","service":"zoom","record":false,"password":null,"extra":{"a":1}},
        {"id":"e1","start":"s1","end":"n1","service":"google","record":true,"meeting_id":"m","phone_number":"+1",
         "password":"p","summary":"Sync","description":"d","created":"c","status":"confirmed"}]})",
                   "cal/../x", "me@cal.invalid");
    ASSERT_EQ(c.successes, 1) << c.message();
    EXPECT_EQ(c.total(), 1);
    ASSERT_EQ(c.events.size(), 2u);
    EXPECT_EQ(c.events[0].id, "e2");
    // A null password reads the same as a missing one.
    EXPECT_EQ(c.events[0].password, std::nullopt);
    EXPECT_FALSE(c.events[0].record);
    const auto& e1 = c.events[1];
    EXPECT_EQ(e1.id, "e1");
    EXPECT_EQ(e1.service, "google");
    EXPECT_TRUE(e1.record);
    EXPECT_EQ(e1.meetingId, "m");
    EXPECT_EQ(e1.phoneNumber, "+1");
    EXPECT_EQ(e1.password, "p");
    EXPECT_EQ(e1.summary, "Sync");
    EXPECT_EQ(e1.status, "confirmed");

    const auto sent = transport->requests().back();
    EXPECT_EQ(sent.httpMethod(), "GET");
    // The slashes around ".." become %2F, so the identifier cannot act as a step up in the path
    // and reach another endpoint.
    EXPECT_EQ(sent.url()->absoluteString(), "https://api.test/v3/calendar/cal%2F..%2Fx/me%40cal.invalid?token=tok")
        << "identifiers stay one path segment each";
    EXPECT_EQ(sent.value("Calendar-async"), "true");
    EXPECT_FALSE(sent.httpBody());

    // With a sync time present, a missing or null event list is a success with no events. Without
    // it, the same body would end as not synced.
    auto empty = fetch(200, R"({"auth":{"last_synced":"t"}})");
    ASSERT_EQ(empty.successes, 1);
    EXPECT_TRUE(empty.events.empty());
    EXPECT_EQ(fetch(200, R"({"auth":{"last_synced":"t"},"meeting_events":null})").successes, 1);
}

TEST_F(CalendarServiceTest, AReplyWithoutSyncTimeEndsInTheNotSyncedCallbackOnly) {
    // A missing or null value at either level means the sync has not finished. The last body shows
    // that an event list does not make up for the missing sync time.
    for (const std::string body : {R"({})", R"({"auth":{}})", R"({"auth":{"last_synced":null}})",
                                   R"({"auth":null,"meeting_events":[]})"}) {
        SCOPED_TRACE(body);
        auto c = fetch(200, body);
        EXPECT_EQ(c.notSynced, 1);
        EXPECT_EQ(c.total(), 1);
    }
}

TEST_F(CalendarServiceTest, OneBadEventFailsTheWholeEventsReply) {
    // A wrong type is treated differently from an absent value: a last_synced of 5 or an auth of
    // "yes" is a failure, where null would have meant not synced.
    const std::string cases[] = {
        R"({"auth":{"last_synced":"t"},"meeting_events":[{"id":"e","start":"s","end":"n","record":true}]})",
        R"({"auth":{"last_synced":"t"},"meeting_events":[{"id":"e","start":"s","end":"n","service":"z","record":"yes"}]})",
        R"({"auth":{"last_synced":"t"},"meeting_events":[{"id":null,"start":"s","end":"n","service":"z","record":true}]})",
        R"({"auth":{"last_synced":5},"meeting_events":[]})",
        R"({"auth":{"last_synced":"t"},"meeting_events":{}})",
        R"({"auth":"yes"})",
        "<html>",
    };
    for (const auto& body : cases) {
        SCOPED_TRACE(body);
        auto c = fetch(200, body);
        EXPECT_EQ(c.total(), 1);
        ASSERT_EQ(c.failures, 1);
        EXPECT_TRUE(c.message().starts_with(calendarUndecodable)) << c.message();
        // Something must follow the prefix, so the reason for the decoding error reaches the
        // caller.
        EXPECT_GT(c.message().size(), calendarUndecodable.size());
        EXPECT_TRUE(c.apiError);
    }
}

TEST_F(CalendarServiceTest, ABadRequestCallsOnlyTheBadRequestCallback) {
    // The second body would be a valid synced reply under 200, which shows that status 400 is
    // acted on before the body is read.
    for (const std::string body : {"Token expired", R"({"auth":{"last_synced":"t"}})"}) {
        auto c = fetch(400, body);
        EXPECT_EQ(c.badRequests, 1);
        EXPECT_EQ(c.total(), 1);
    }
}

TEST_F(CalendarServiceTest, AnUpdateSendsTheMeetingDetailsAndAnswersTheReplysEvent) {
    // The slash in the id has to come out as %2F in the URL, or it would split into two path
    // segments.
    auto event = meeting("evt/1");
    event.password = "";
    event.record = false;
    auto c = update(event, 200,
                    R"({"id":"evt/1","start":"s","end":"n","service":"zoom","record":false,"meeting_id":"84512345678",
                        "password":"","phone_number":"+16465588656","summary":"Sync"})");
    ASSERT_EQ(c.successes, 1) << c.message();
    EXPECT_EQ(c.total(), 1);
    EXPECT_EQ(c.event->summary, "Sync");
    EXPECT_EQ(c.event->password, "");

    const auto sent = transport->requests().back();
    EXPECT_EQ(sent.httpMethod(), "PUT");
    EXPECT_EQ(sent.url()->absoluteString(), "https://api.test/v3/calendar/event/evt%2F1?token=tok");
    auto body = lastBody();
    // Four members: meeting id, password, phone number and the record flag. The event's id goes
    // into the path, and its start, end and service are not sent.
    EXPECT_EQ(body.size(), 4u);
    EXPECT_EQ(*body.find("meeting_id")->stringValue(), "84512345678");
    EXPECT_EQ(*body.find("password")->stringValue(), "") << "an empty password is present";
    EXPECT_EQ(*body.find("phone_number")->stringValue(), "+16465588656");
    // A false flag is written out, so recording can be switched off as well as on.
    EXPECT_EQ(body.find("record")->boolValue(), false);

    // The reply lacks "record", which is required, so the update fails although the backend
    // answered 200.
    auto bad = update(meeting(), 200, R"({"id":"e","start":"s","end":"n","service":"zoom"})");
    ASSERT_EQ(bad.failures, 1);
    EXPECT_TRUE(bad.message().starts_with(calendarUndecodable)) << bad.message();
}

TEST_F(CalendarServiceTest, AnUpdateWithoutAMeetingDetailAnswersWithoutSending) {
    // The three members have the same optional type, so one pointer to member can clear each in
    // turn.
    for (auto clear : {&CalendarEvent::meetingId, &CalendarEvent::password, &CalendarEvent::phoneNumber}) {
        auto event = meeting();
        event.*clear = std::nullopt;
        Calls c;
        service.updateEvent(event, [&c](CalendarEvent) { ++c.successes; }, c.cancelled(), c.failed());
        // Checked before the world runs: the service refuses on its own, inside the call.
        EXPECT_EQ(c.failures, 1) << "answered before returning";
        world.runUntilIdle();
        EXPECT_EQ(c.total(), 1);
        EXPECT_EQ(c.message(), CalendarService::missingMeetingDetailsMessage);
        EXPECT_TRUE(c.apiError);
    }
    // Placed after the loop, so it covers all three attempts.
    EXPECT_TRUE(transport->requests().empty());
}

TEST_F(CalendarServiceTest, DeleteAndLogoutSucceedOn200WithoutReadingTheBody) {
    // A body that would fail decoding shows that a delete is judged by its status alone.
    transport->route("DELETE", "/v3/calendar/event/*", StubResponse{200, {}, "not json at all"});
    transport->route("POST", "/v3/calendar/google/logout", StubResponse{200, {}, "{}"});
    Calls del, out;
    service.deleteEvent(meeting("e 1"), del.done(), del.cancelled(), del.failed());
    service.logoutGoogle(out.done(), out.cancelled(), out.failed());
    world.runUntilIdle();
    EXPECT_EQ(del.successes, 1);
    EXPECT_EQ(del.total(), 1);
    EXPECT_EQ(out.successes, 1);
    EXPECT_EQ(out.total(), 1);
    const auto requests = transport->requests();
    ASSERT_EQ(requests.size(), 2u);
    // The space in the id becomes %20. Requests are listed in the order the operations were
    // started.
    EXPECT_EQ(requests[0].url()->absoluteString(), "https://api.test/v3/calendar/event/e%201?token=tok");
    EXPECT_EQ(requests[1].url()->absoluteString(), "https://api.test/v3/calendar/google/logout?token=tok");
    EXPECT_FALSE(requests[1].httpBody());
}

TEST_F(CalendarServiceTest, RequestLayerOutcomesPassThroughUnchanged) {
    // Signed out: the request layer refuses, nothing is sent.
    root->session.reset();
    auto c = link(200, "{}");
    EXPECT_EQ(c.failures, 1);
    EXPECT_EQ(c.message(), "This request requires you to be logged in. Please log in then try again.");
    // The request layer's error arrives as it is, not wrapped in the API's own type.
    EXPECT_FALSE(c.apiError);
    EXPECT_TRUE(transport->requests().empty());

    // A session the backend no longer knows: cancelled, also for the fetch.
    root->signIn("tok");
    // A 401 with code 1000 ends as a cancel even here, where separate callbacks for a bad request
    // and a pending sync are also on offer.
    auto cancelled = fetch(401, R"({"code":1000,"message":"Session is not valid"})");
    EXPECT_EQ(cancelled.cancels, 1);
    EXPECT_EQ(cancelled.total(), 1);
}

TEST_F(CalendarServiceTest, NoURLOrNoRootFailsBeforeReturning) {
    root->base = "https://bad host";
    Calls c;
    service.logoutGoogle(c.done(), c.cancelled(), c.failed());
    // No work has run yet, so the failure was reported from within the call.
    EXPECT_EQ(c.failures, 1);
    EXPECT_EQ(c.message(), "Unable to create the API URL");

    CalendarService orphan;
    Calls o;
    // A null success callback is acceptable on this path, because a service without a root fails
    // before it could be used.
    orphan.fetchEvents("A", "B", nullptr, o.cancelled(), o.failed(), o.badRequest(), o.pending());
    EXPECT_EQ(o.failures, 1);
    EXPECT_EQ(o.total(), 1);
    world.runUntilIdle();
    EXPECT_TRUE(transport->requests().empty());
}

TEST(CalendarEventTest, EncodingLeavesOutAbsentFieldsAndRoundTrips) {
    auto event = meeting();
    event.password.reset();
    auto text = platform::JSONEncoder{}.encodeToString(event);
    // An absent field leaves no key at all in the text, not a null.
    EXPECT_EQ(text.find("password"), std::string::npos);
    EXPECT_EQ(text.find("summary"), std::string::npos);
    // Missing keys decode to absent optionals, so the result equals the original even though two
    // of its fields were never written.
    EXPECT_EQ(platform::JSONDecoder{}.decode<CalendarEvent>(text), event);
}

// ---------------------------------------------------------------------------
// Against the sandbox.

namespace {

class CalendarAgainstSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox.start(world);
        root = TestRoot::make(sandbox->baseURL());
        // Assigned here and not at declaration, because the root needs the sandbox's address,
        // which is known only once it has started. Until then the default-made service has no
        // root.
        service = CalendarService(root);
    }
    std::string signInNewUser(const std::string& phone) {
        const auto token = accounts::createSession(*sandbox, accounts::createUser(*sandbox, phone));
        root->signIn(token);
        return token;
    }
    void signInDemoUser() {
        // The phone number must belong to a user the sandbox creates at start; the lookup result
        // is dereferenced unchecked.
        root->signIn(accounts::createSession(*sandbox, *accounts::userWithPhoneNumber(*sandbox, "+15555550100")));
    }

    // Obtains a new server code on each call, since a code cannot be used for a second link.
    // Someone must be signed in first.
    Calls link() {
        Calls c;
        service.sendAuthCode(
            accounts::issueCalendarServerCode(*sandbox),
            [&c](std::string a, std::string b) { ++c.successes, c.ids = {std::move(a), std::move(b)}; },
            c.cancelled(), c.failed());
        EXPECT_TRUE(settleUntil(world, [&] { return c.total() > 0; }));
        return c;
    }
    Calls fetch(const std::pair<std::string, std::string>& ids) {
        Calls c;
        service.fetchEvents(
            ids.first, ids.second, [&c](std::vector<CalendarEvent> list) { ++c.successes, c.events = std::move(list); },
            c.cancelled(), c.failed(), c.badRequest(), c.pending());
        EXPECT_TRUE(settleUntil(world, [&] { return c.total() > 0; }));
        return c;
    }
    // The callable receives the recorder and should start one operation on it. The wait ends with
    // the first callback, so the recorder outlives the answer it was made for.
    template <class Start>
    Calls run(Start&& start) {
        Calls c;
        start(c);
        EXPECT_TRUE(settleUntil(world, [&] { return c.total() > 0; }));
        return c;
    }

    // Threaded mode is why these helpers wait on a condition: the sandbox answers independently of
    // the test's own thread.
    platform::test::World world{platform::test::World::Mode::threaded};
    TrustedSandbox sandbox;
    std::shared_ptr<TestRoot> root;
    CalendarService service;
};

}  // namespace

TEST_F(CalendarAgainstSandbox, ANewLinkAnswersEventsAfterTheBackgroundSync) {
    signInNewUser("+15555550111");
    auto linked = link();
    ASSERT_EQ(linked.successes, 1) << linked.message();
    EXPECT_TRUE(linked.ids.second.find('@') != std::string::npos) << "an id that needs escaping in a path";

    // The order of the two fetches matters: the first after a new link reports not synced, and the
    // next one finds the events.
    auto pending = fetch(linked.ids);
    EXPECT_EQ(pending.notSynced, 1) << pending.message();
    EXPECT_EQ(pending.total(), 1);

    auto synced = fetch(linked.ids);
    ASSERT_EQ(synced.successes, 1) << synced.message();
    ASSERT_EQ(synced.events.size(), 3u);
    EXPECT_EQ(synced.events[0].summary, "Weekly team sync");
    // The second event lacks a password and the third a meeting id, so neither could be updated as
    // it stands.
    EXPECT_EQ(synced.events[1].password, std::nullopt);
    EXPECT_EQ(synced.events[2].meetingId, std::nullopt);

    // Fill in the missing password and record the meeting.
    auto event = synced.events[1];
    // Without a password the service would refuse the update itself and nothing would reach the
    // sandbox.
    event.password = "s3cret";
    event.record = true;
    auto updated = run([&](Calls& c) {
        service.updateEvent(event, [&c](CalendarEvent e) { ++c.successes, c.event = std::move(e); }, c.cancelled(),
                            c.failed());
    });
    ASSERT_EQ(updated.successes, 1) << updated.message();
    EXPECT_EQ(updated.event->id, event.id);
    EXPECT_EQ(updated.event->password, "s3cret");
    EXPECT_TRUE(updated.event->record);

    auto removed = run([&](Calls& c) { service.deleteEvent(synced.events[0], c.done(), c.cancelled(), c.failed()); });
    EXPECT_EQ(removed.successes, 1) << removed.message();
    auto again = fetch(linked.ids);
    ASSERT_EQ(again.events.size(), 2u);
    // Deleting the first event moved the updated one from index 1 to index 0. Its new password
    // shows that the change was stored and not merely echoed.
    EXPECT_EQ(again.events[0].password, "s3cret");

    auto out = run([&](Calls& c) { service.logoutGoogle(c.done(), c.cancelled(), c.failed()); });
    EXPECT_EQ(out.successes, 1) << out.message();
    // Logging out removes the link while the user stays signed in, so the old identifiers no
    // longer lead to a calendar.
    EXPECT_EQ(fetch(linked.ids).message(), "Calendar not found");
}

TEST_F(CalendarAgainstSandbox, TheLinkTakesOnlyAnUnspentServerCodeWithBothCalendarScopes) {
    signInDemoUser();
    auto tryCode = [&](std::string code) {
        return run([&](Calls& c) {
            service.sendAuthCode(code, [&c](std::string, std::string) { ++c.successes; }, c.cancelled(), c.failed());
        });
    };
    EXPECT_EQ(tryCode("4/made-up").message(), "Invalid auth_code");
    // A code the sandbox really issued, but for a scope without calendar access, gets the same
    // refusal as an invented one.
    EXPECT_EQ(tryCode(accounts::issueCalendarServerCode(*sandbox, "https://www.googleapis.com/auth/userinfo.email"))
                  .message(),
              "Invalid auth_code");
    // Used twice by the same user, so the second refusal can come only from the code having been
    // spent.
    const auto code = accounts::issueCalendarServerCode(*sandbox);
    EXPECT_EQ(tryCode(code).successes, 1);
    EXPECT_EQ(tryCode(code).message(), "Invalid auth_code") << "a server code is spent by its first link";
}

TEST_F(CalendarAgainstSandbox, TheDemoUserHasAReadCalendarAndAnExpiredSignInIsABadRequest) {
    signInDemoUser();
    auto linked = link();
    ASSERT_EQ(linked.successes, 1) << linked.message();
    // Unlike a new user's first fetch, this one succeeds at once: the demo user's calendar is
    // already synced.
    auto events = fetch(linked.ids);
    ASSERT_EQ(events.successes, 1) << events.message();
    EXPECT_EQ(events.events.size(), 3u);

    // Marks the links as expired directly in the database. The link still exists, so the answer is
    // a bad request and not "Calendar not found".
    sandbox->database().execute("UPDATE app_calendar_links SET expired = 1");
    auto expired = fetch(linked.ids);
    EXPECT_EQ(expired.badRequests, 1);
    EXPECT_EQ(expired.total(), 1);
}

TEST_F(CalendarAgainstSandbox, OneUserCannotReachAnothersCalendarOrEvents) {
    signInDemoUser();
    auto demo = link();
    auto demoEvents = fetch(demo.ids);
    ASSERT_EQ(demoEvents.events.size(), 3u);

    // Replaces the demo user's session on the shared root while the identifiers fetched before
    // stay valid for their owner.
    signInNewUser("+15555550122");
    EXPECT_EQ(fetch(demo.ids).message(), "Calendar not found");
    // This event has all three meeting details; otherwise the update would be refused locally and
    // the sandbox's ownership check would not be reached.
    auto event = demoEvents.events[0];
    auto updated = run([&](Calls& c) {
        service.updateEvent(event, [&c](CalendarEvent) { ++c.successes; }, c.cancelled(), c.failed());
    });
    // The answer is the same as for an event that does not exist, and the delete below gets it
    // too.
    EXPECT_EQ(updated.message(), "Event not found");
    auto removed = run([&](Calls& c) { service.deleteEvent(event, c.done(), c.cancelled(), c.failed()); });
    EXPECT_EQ(removed.message(), "Event not found");

    root->signIn("not-a-token");
    auto refused = fetch(demo.ids);
    EXPECT_EQ(refused.cancels, 1) << "an unknown token deletes the session";
    EXPECT_FALSE(root->session);
}

TEST(CalendarEventDatesTest, StartAndEndReadTheFractionFieldAndANumericZone) {
    platform::test::World world;
    CalendarEvent e;
    e.start = "2021-06-01T10:15:30+0000";
    e.end = "2021-06-01T12:15:00-0200";
    ASSERT_TRUE(e.startDate());
    // 1 June 2021 10:15 UTC is 1622542500 s; "SS" is hundredths, not seconds.
    EXPECT_NEAR(e.startDate()->timeIntervalSince1970(), 1622542500.30, 1e-6);
    ASSERT_TRUE(e.endDate());
    // 12:15 at -0200 is 14:15 UTC, four hours after the start's 10:15. The zero fraction field
    // adds nothing here.
    EXPECT_NEAR(e.endDate()->timeIntervalSince1970(), 1622542500.0 + 4 * 3600, 1e-6);
    // Each text departs from the expected form, for example by a space in place of the T or by
    // having no zone, and gives no date instead of a guess in local time.
    for (const char* text : {"2021-06-01 10:15", "2021-06-01T10:15:00", ""}) {
        e.start = text;
        EXPECT_FALSE(e.startDate()) << text;
    }
}
