/*
 * Drives RequestManager against an in-process transport and a simulated world whose time moves
 * only when a test runs or advances it. A typical test sets up a route and a session, attaches an
 * Outcome to a Request, sends it, lets the world run, and then checks the callbacks, the requests
 * the transport saw and the session left in the root. The session is the main shared state: it
 * supplies the token, replies can delete it, and changing it while a request is out turns the
 * result into a cancel. Other tests cover time-outs, the queue used during a token refresh, header
 * filtering, and the release of everything when the world ends.
 */
#include <gtest/gtest.h>

#include "QuorvoSDK/RequestManager.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "platform/net/NWPathMonitor.hpp"
#include "platform/net/URLError.hpp"
#include "platform/testing/World.hpp"

using namespace quorvo::sdk;
using namespace quorvo::sdk::test;
using namespace std::chrono_literals;
using platform::net::StubResponse;

namespace {

// Members are built from top to bottom and destroyed in reverse, and the tests depend on that
// order.
class RequestManagerTest : public ::testing::Test {
protected:
    // Must run before any send, so that requests end up in this fixture's transport, where routes
    // answer them and they can be inspected.
    void SetUp() override { platform::net::setTransport(transport); }

    // The URL must parse, as the result of make is dereferenced unchecked. Requests made here
    // share the fixture's outcome, so their counts add up; a test that has to tell two requests
    // apart attaches an Outcome of its own to the second.
    std::shared_ptr<Request> request(std::string_view url, Request::Method method = Request::Method::Get) {
        auto r = Request::make(*platform::URL::make(url), method);
        outcome.attach(*r);
        return r;
    }
    // At least one request must have reached the transport, because back() on an empty vector is
    // undefined. The list is copied into a member so that the returned reference outlives the
    // call, but the next call to sent() replaces it.
    const platform::URLRequest& sent() const {
        sentRequests = transport->requests();
        return sentRequests.back();
    }

    // Comes first so that it exists before the transport and root are made and is still there
    // while they are destroyed.
    platform::test::World world;
    std::shared_ptr<platform::net::InProcessTransport> transport = std::make_shared<platform::net::InProcessTransport>();
    std::shared_ptr<TestRoot> root = TestRoot::make("https://api.test");
    // Refers into root, so it has to stay declared after it.
    RequestManager& manager = *root->manager;
    Outcome outcome;
    mutable std::vector<platform::URLRequest> sentRequests;
};

}  // namespace

TEST_F(RequestManagerTest, ARequestThatRequiresASessionFailsBeforeSendReturnsWhenThereIsNone) {
    auto r = request("https://api.test/v3/account");
    r->requiresSession = true;
    manager.send(r);
    // The world has not run yet, so the failure must have come from within send itself. ASSERT
    // stops the test here, because the lines below dereference the error.
    ASSERT_EQ(outcome.failures, 1) << "before send returns";
    EXPECT_EQ(outcome.message(), "This request requires you to be logged in. Please log in then try again.");
    EXPECT_EQ(outcome.error->domain(), "QuorvoSDK.RequestManager");
    EXPECT_EQ(outcome.error->code(), 0);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_FALSE(r->timerTimeout);
    // Well past the 30 seconds after which a request times out by default, so a timer left armed
    // would show up as a second call.
    world.advance(60s);
    EXPECT_EQ(outcome.calls(), 1) << "the disarmed timer never fires";
    EXPECT_TRUE(transport->requests().empty());
}

TEST_F(RequestManagerTest, SendsMethodBodyAndHeadersAsTheRequestSays) {
    transport->route("POST", "/v3/feedback", StubResponse{201, {}, R"({"ok":true})"});
    auto r = request("https://api.test/v3/feedback", Request::Method::Post);
    r->body = R"({"text":"héllo"})";
    r->headers["X-Extra"] = "1";
    manager.send(r);
    world.runUntilIdle();
    ASSERT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.status, 201);
    EXPECT_EQ(outcome.body, R"({"ok":true})");
    const auto& s = sent();
    EXPECT_EQ(s.httpMethod(), "POST");
    EXPECT_EQ(s.httpBody()->view(), R"({"text":"héllo"})");
    // This is the limit on the URL request itself. The manager's own timer runs out earlier, at 30
    // seconds by default, so it is the one that normally ends a slow request.
    EXPECT_EQ(s.timeoutInterval(), 60.0);
    EXPECT_EQ(s.value("X-Extra"), "1");
    EXPECT_EQ(s.value("app_platform"), "ios");
    EXPECT_EQ(s.value("Can-Consent"), "1");
    EXPECT_FALSE(s.value("Content-Type")) << "no content type is ever added";
    EXPECT_FALSE(r->task.lock()) << "the finished request lets its task go";
}

TEST_F(RequestManagerTest, TheTokenIsAttachedTheWayTheAPIVersionSays) {
    struct Case {
        std::optional<Request::APIVersion> version;
        std::string url;
        std::optional<std::string> body;
        std::string expectedURL;
        std::optional<std::string> expectedBody;
    };
    // A token with separators shows that each placement encodes it.
    const std::string token = "a&b=c+d/e";
    // Each version has its own place for the token. v3 adds it to the query, starting one if
    // needed; v1 adds it only where a query already exists, so the bare /api/ stays as it is; v2
    // appends it to the body, with a leading & even when there was no body. The encoding differs
    // as well: the slash stays in a query but becomes %2F in the body. Without a version nothing
    // is attached, even though the session is asked for.
    const Case cases[] = {
        {Request::APIVersion::v3, "https://api.test/v3/account", std::nullopt,
         "https://api.test/v3/account?token=a%26b%3Dc%2Bd/e", std::nullopt},
        {Request::APIVersion::v3, "https://api.test/v3/calls?cursor=x1", std::nullopt,
         "https://api.test/v3/calls?cursor=x1&token=a%26b%3Dc%2Bd/e", std::nullopt},
        {Request::APIVersion::v1, "https://api.test/api/?command=get_faq", std::nullopt,
         "https://api.test/api/?command=get_faq&activation_token=a%26b%3Dc%2Bd/e", std::nullopt},
        {Request::APIVersion::v1, "https://api.test/api/", std::nullopt, "https://api.test/api/", std::nullopt},
        {Request::APIVersion::v2, "https://api.test/v2/x", std::string("a=1"), "https://api.test/v2/x",
         std::string("a=1&session[token]=a%26b%3Dc%2Bd%2Fe")},
        {Request::APIVersion::v2, "https://api.test/v2/x", std::nullopt, "https://api.test/v2/x",
         std::string("&session[token]=a%26b%3Dc%2Bd%2Fe")},
        {std::nullopt, "https://api.test/v3/x", std::nullopt, "https://api.test/v3/x", std::nullopt},
    };
    transport->route("*", "*", StubResponse{200, {}, "{}"});
    root->signIn(token);
    for (const auto& c : cases) {
        // The v2 case without a body therefore goes out as a GET, and still gains a body from the
        // token.
        auto r = request(c.url, c.body ? Request::Method::Post : Request::Method::Get);
        r->apiVersion = c.version;
        r->includeSession = true;
        r->body = c.body;
        manager.send(r);
        world.runUntilIdle();
        const auto& s = sent();
        EXPECT_EQ(s.url()->absoluteString(), c.expectedURL) << c.url;
        if (c.expectedBody) {
            ASSERT_TRUE(s.httpBody()) << c.url;
            EXPECT_EQ(s.httpBody()->view(), *c.expectedBody);
        } else {
            EXPECT_FALSE(s.httpBody()) << c.url;
        }
    }
    // All the cases report to the one shared outcome, so this also shows that none of them failed
    // or was cancelled.
    EXPECT_EQ(outcome.successes, static_cast<int>(std::size(cases)));
}

TEST_F(RequestManagerTest, WithoutASessionOrATokenNothingIsAttached) {
    transport->route("*", "*", StubResponse{200, {}, "{}"});
    // Included but signed out: sent without a token.
    auto signedOut = request("https://api.test/v3/banner");
    signedOut->apiVersion = Request::APIVersion::v3;
    signedOut->includeSession = true;
    manager.send(signedOut);
    world.runUntilIdle();
    EXPECT_EQ(sent().url()->absoluteString(), "https://api.test/v3/banner");
    // Being signed out is an ordinary state and logs nothing; the console line is kept for a
    // session that has no token.
    EXPECT_FALSE(world.console().contains("Failed to add session"));

    // A session without a token: sent unchanged, with the console line.
    root->signIn(std::nullopt);
    // v3 would change the URL and v2 the body, so both are checked to stay untouched.
    for (auto version : {Request::APIVersion::v3, Request::APIVersion::v2}) {
        auto r = request("https://api.test/v3/banner");
        r->apiVersion = version;
        r->includeSession = true;
        manager.send(r);
        world.runUntilIdle();
        EXPECT_EQ(sent().url()->absoluteString(), "https://api.test/v3/banner");
        EXPECT_FALSE(sent().httpBody());
    }
    // One line for each of the two versions. Comparing the whole list also proves that nothing
    // else was logged up to here.
    EXPECT_EQ(world.console().texts(),
              (std::vector<std::string>(2, "[QuorvoSDK.RequestManager] Failed to add session to request because the "
                                           "session is nil")));

    // An empty token is still a token.
    root->signIn("");
    auto empty = request("https://api.test/v3/banner");
    empty->apiVersion = Request::APIVersion::v3;
    empty->includeSession = true;
    manager.send(empty);
    world.runUntilIdle();
    // Whether a token is present decides, not whether it has any characters, so the parameter is
    // added with an empty value.
    EXPECT_EQ(sent().url()->absoluteString(), "https://api.test/v3/banner?token=");
}

TEST_F(RequestManagerTest, RepliesAreCheckedForConsentAndSessionBeforeTheServiceSeesThem) {
    // Success here means only that the reply reached the service. A 500 or 404 counts as well,
    // since the manager leaves such statuses for the service to judge.
    enum class Expect { success, cancelled };
    struct Case {
        int status;
        std::string body;
        Expect expect;
        bool sessionDeleted;
        int consentPosts;
    };
    // Status 451 asks for consent whatever the body says, even with a code of 0 or no body. An
    // invalid session comes before consent: error.code 106 together with code 451 deletes the
    // session and posts nothing. Codes of the wrong kind, such as "1000" in quotes, trigger
    // nothing and the body is passed on unchanged.
    const Case cases[] = {
        {451, "", Expect::cancelled, false, 1},
        {451, R"({"code":0})", Expect::cancelled, false, 1},
        {200, R"({"code":1000})", Expect::cancelled, true, 0},
        {401, R"({"error":{"code":106,"message":"x"}})", Expect::cancelled, true, 0},
        {200, R"({"error":{"code":106},"code":451})", Expect::cancelled, true, 0},
        {200, R"({"code":451})", Expect::cancelled, false, 1},
        {200, R"({"error":{"code":451}})", Expect::cancelled, false, 1},
        {200, R"({"code":"1000"})", Expect::success, false, 0},
        {200, R"({"error":"106"})", Expect::success, false, 0},
        {500, R"({"code":7})", Expect::success, false, 0},
        {404, R"([1000])", Expect::success, false, 0},
        // The sandbox's own refusals: the service's shape, no code of its own.
        {404, R"({"code":404,"message":"No such path: /v3/account"})", Expect::success, false, 0},
        {405, R"x({"code":405,"message":"Method not allowed (allowed: PUT)"})x", Expect::success, false, 0},
        {200, "<html>oops</html>", Expect::success, false, 0},
        {200, "", Expect::success, false, 0},
    };
    for (const auto& c : cases) {
        transport->route("GET", "/v3/account", StubResponse{c.status, {}, c.body});
        // Signed in afresh for each case, because an earlier one may have deleted the session.
        root->signIn("tok");
        Outcome out;
        // Made anew in each round so that its count starts from zero.
        NotificationCounter consent(NotificationConsentNeeded);
        auto r = Request::make(*platform::URL::make("https://api.test/v3/account"), Request::Method::Get);
        out.attach(*r);
        manager.send(r);
        world.runUntilIdle();
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        ASSERT_EQ(out.calls(), 1);
        if (c.expect == Expect::success) {
            EXPECT_EQ(out.successes, 1);
            EXPECT_EQ(out.status, c.status);
            EXPECT_EQ(out.body, c.body);
        } else {
            EXPECT_EQ(out.cancels, 1);
        }
        EXPECT_EQ(root->session == nullptr, c.sessionDeleted);
        EXPECT_EQ(consent.count, c.consentPosts);
    }
}

TEST_F(RequestManagerTest, ARequestThatTimesOutFailsWithTheFlagAndIgnoresTheLateReply) {
    // The reply is due 15 seconds after the time-out, and its code 1000 would delete the session
    // if anyone still looked at it.
    transport->route("GET", "/v3/slow", StubResponse{200, {}, R"({"code":1000})", 45s});
    root->signIn("tok");
    auto r = request("https://api.test/v3/slow");
    manager.send(r);
    // One second short of the limit, to pin the default time-out at exactly 30 seconds rather than
    // somewhere below.
    world.advance(29s);
    EXPECT_EQ(outcome.calls(), 0);
    world.advance(1s);
    ASSERT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.message(), "Request timed out");
    EXPECT_EQ(outcome.error->domain(), "QuorvoSDK.RequestManager");
    EXPECT_TRUE(outcome.timedOut);
    EXPECT_TRUE(r->wasCancelled);
    EXPECT_FALSE(r->task.lock());
    // Brings the time to 90 seconds, past the 45 at which the reply was due.
    world.advance(60s);
    EXPECT_EQ(outcome.calls(), 1) << "the late reply calls nothing";
    EXPECT_TRUE(root->session) << "and is not inspected";
}

TEST_F(RequestManagerTest, TransportErrorsArePassedOnWithoutTheToken) {
    root->signIn("s3cr3t-token");
    // Takes the network away, so the transfer ends in a transport error instead of a reply.
    world.updateProfile([](platform::DeviceProfile& p) { p.networkStatus = platform::NetworkPathStatus::unsatisfied; });
    auto r = request("https://api.test/v3/account");
    r->apiVersion = Request::APIVersion::v3;
    r->includeSession = true;
    manager.send(r);
    world.runUntilIdle();
    ASSERT_EQ(outcome.failures, 1);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.error->domain(), platform::net::NSURLErrorDomain);
    EXPECT_EQ(outcome.error->code(), platform::net::URLErrorCode::notConnectedToInternet);
    const std::string shown = outcome.error->debugDescription();
    EXPECT_EQ(shown.find("s3cr3t"), std::string::npos) << shown;
    // Shows that the URL really is part of the description. Without this, the check above would
    // also pass on a text that had left the URL out entirely.
    EXPECT_NE(shown.find("token=<redacted>"), std::string::npos) << shown;
}

TEST_F(RequestManagerTest, ATransferWithoutDataFailsAndOneWithoutAnHTTPResponseSucceedsWithStatusZero) {
    auto r = request("https://api.test/v3/x");
    // complete is called directly, with no transfer behind it, to reach combinations of missing
    // parts. The first optional is the HTTP response and the second the data.
    manager.complete(r, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.message(), "We received an empty response from the server. No data was returned.");
    EXPECT_FALSE(outcome.timedOut);

    Outcome other;
    auto r2 = Request::make(*platform::URL::make("https://api.test/v3/x"), Request::Method::Get);
    other.attach(*r2);
    // With a response this body would be a request for consent. Without one there is no status to
    // report, so it goes to the service with status 0.
    manager.complete(r2, std::nullopt, platform::Data::fromString(R"({"code":451})"), std::nullopt);
    EXPECT_EQ(other.successes, 1) << "no HTTP response: no checks";
    EXPECT_EQ(other.status, 0);
}

TEST_F(RequestManagerTest, HeldBackRequestsGoOutWhenTheRefreshEndsOrTimeOutInTheQueue) {
    transport->route("*", "*", StubResponse{200, {}, "{}"});
    root->signIn("tok");
    // While this is set, send puts requests that require a session into the queue instead of
    // handing them to the transport.
    manager.setRefreshingSessionToken(true);
    auto held = request("https://api.test/v3/a");
    held->requiresSession = true;
    Outcome late;
    auto expires = Request::make(*platform::URL::make("https://api.test/v3/b"), Request::Method::Get);
    late.attach(*expires);
    expires->requiresSession = true;
    // The timer already runs while the request waits, so this one expires in the queue, whereas
    // held keeps the default 30 seconds and survives the 5 that pass below.
    expires->timeout = 5;
    Outcome free;
    auto notHeld = Request::make(*platform::URL::make("https://api.test/v3/c"), Request::Method::Get);
    free.attach(*notHeld);
    // Asking for the token alone does not make a request wait; requiresSession is what holds it
    // back.
    notHeld->includeSession = true;

    manager.send(held);
    manager.send(expires);
    manager.send(notHeld);
    world.runUntilIdle();
    EXPECT_EQ(manager.queue.size(), 2u);
    EXPECT_EQ(free.successes, 1) << "only requests that require a session wait";

    world.advance(5s);
    EXPECT_EQ(late.message(), "Request timed out");
    EXPECT_TRUE(late.timedOut);
    ASSERT_EQ(manager.queue.size(), 1u);

    manager.setRefreshingSessionToken(false);
    world.runUntilIdle();
    EXPECT_TRUE(manager.queue.empty());
    EXPECT_EQ(outcome.successes, 1);
    // These are /v3/c, sent at once, and /v3/a, released by the end of the refresh. The expired
    // /v3/b never reached the transport.
    EXPECT_EQ(transport->requests().size(), 2u);
}

TEST_F(RequestManagerTest, AReplyForASessionNoLongerCurrentIsDroppedAsCancelled) {
    // Each case: the session changes while the reply is on its way.
    struct Case {
        std::string name;
        StubResponse reply;
        std::optional<std::string> nextToken;  // none: signed out
    };
    // Handled as usual, the first three replies would delete a session and the last would post for
    // consent. The fourth carries plain data, which must not reach a service whose user has gone.
    const Case cases[] = {
        {"session invalid after another user signed in", StubResponse{200, {}, R"({"code":1000})", 5s}, "b"},
        {"legacy session invalid after another user", StubResponse{200, {}, R"({"error":{"code":106}})", 5s}, "b"},
        {"unauthorized after sign-out", StubResponse{401, {}, R"({"code":1000})", 5s}, std::nullopt},
        {"data after sign-out", StubResponse{200, {}, R"({"values":{}})", 5s}, std::nullopt},
        {"consent after another user", StubResponse{451, {}, "", 5s}, "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        transport->route("GET", "/v3/account", c.reply);
        root->signIn("a");
        // The root is shared by all cases, so its counter is cleared after signing in.
        root->deletedSessions = 0;
        NotificationCounter consent(NotificationConsentNeeded);
        Outcome out;
        auto r = Request::make(*platform::URL::make("https://api.test/v3/account"), Request::Method::Get);
        out.attach(*r);
        r->apiVersion = Request::APIVersion::v3;
        r->requiresSession = true;
        r->includeSession = true;
        manager.send(r);
        // Sends the request under session a without moving time on to the reply, which is still 5
        // seconds away. The session can therefore change in between.
        world.runUntilIdle();
        if (c.nextToken) {
            root->signIn(*c.nextToken);
        } else {
            root->session.reset();
        }
        world.advance(5s);
        EXPECT_EQ(out.cancels, 1);
        EXPECT_EQ(out.calls(), 1);
        // Code 1000 in a reply to user a must not sign out user b, nor may a's 451 ask b for
        // consent.
        EXPECT_EQ(root->deletedSessions, 0);
        EXPECT_EQ(consent.count, 0);
        if (c.nextToken) {
            ASSERT_TRUE(root->session);
            EXPECT_EQ(root->session->token, c.nextToken);
        }
        world.advance(60s);
        EXPECT_EQ(out.calls(), 1) << "the disarmed timer never fires";
    }
}

TEST_F(RequestManagerTest, ATransportErrorForAnEarlierSessionIsDroppedToo) {
    root->signIn("a");
    world.updateProfile([](platform::DeviceProfile& p) { p.networkStatus = platform::NetworkPathStatus::unsatisfied; });
    auto r = request("https://api.test/v3/account");
    r->includeSession = true;
    manager.send(r);
    // The world has not run since send, so the failure is still to be delivered and arrives under
    // the new session. It must then come out as a cancel, not as a failure.
    root->signIn("b");
    world.runUntilIdle();
    EXPECT_EQ(outcome.cancels, 1);
    EXPECT_EQ(outcome.calls(), 1);
}

TEST_F(RequestManagerTest, AHeldBackRequestOfAnEarlierSessionNeverGoesOutWithTheNextToken) {
    transport->route("*", "*", StubResponse{200, {}, "{}"});
    root->signIn("a");
    manager.setRefreshingSessionToken(true);
    auto held = request("https://api.test/v3/account");
    held->apiVersion = Request::APIVersion::v3;
    held->requiresSession = true;
    held->includeSession = true;
    manager.send(held);
    // The sign-in has to come before the refresh ends. When the queue is released, the request
    // finds another session than the one it was queued under and is cancelled; otherwise it would
    // go out for user a with b's token.
    root->signIn("b");
    manager.setRefreshingSessionToken(false);
    world.runUntilIdle();
    EXPECT_EQ(outcome.cancels, 1);
    EXPECT_EQ(outcome.calls(), 1);
    EXPECT_TRUE(transport->requests().empty());
    EXPECT_TRUE(manager.queue.empty());
}

TEST_F(RequestManagerTest, OnlyPerUserRequestsAreBoundToTheirSession) {
    transport->route("GET", "/v3/banner", StubResponse{200, {}, R"({"banner":1})", 5s});
    root->signIn("a");
    // Sets none of requiresSession, includeSession or perUser, so the change from a to b does not
    // touch it.
    auto anyone = request("https://api.test/v3/banner");
    manager.send(anyone);
    Outcome signedOutOutcome;
    auto sentSignedOut = Request::make(*platform::URL::make("https://api.test/v3/banner"), Request::Method::Get);
    signedOutOutcome.attach(*sentSignedOut);
    sentSignedOut->includeSession = true;
    // With no session at the time of sending there is nothing to bind to, even though
    // includeSession is set. Signing in as b before the reply arrives therefore does no harm.
    root->session.reset();
    manager.send(sentSignedOut);
    root->signIn("b");
    world.advance(5s);
    EXPECT_EQ(outcome.successes, 1) << "a request of no user is not bound";
    EXPECT_EQ(signedOutOutcome.successes, 1) << "nor one sent while signed out";

    Outcome lookup;
    auto byPhone = Request::make(*platform::URL::make("https://api.test/v3/banner"), Request::Method::Get);
    lookup.attach(*byPhone);
    // Binds the request to the current session although no token is attached to it. Signing in as
    // c before the reply comes is enough to cancel it.
    byPhone->perUser = true;
    manager.send(byPhone);
    root->signIn("c");
    world.advance(5s);
    EXPECT_EQ(lookup.cancels, 1) << "a per-user lookup without token is bound";
}

TEST_F(RequestManagerTest, HeaderValuesWithLineBreaksOrNULStayOutOfTheRequest) {
    using namespace std::string_literals;
    transport->route("GET", "/v3/banner", StubResponse{200, {}, "{}"});
    auto r = request("https://api.test/v3/banner");
    // Written out as it stands, the line break would end this header and start a second one,
    // X-Injected.
    r->headers["X-Hash"] = "a\r\nX-Injected: 1";
    // The s suffix keeps all three characters; a plain literal would be cut at the NUL and arrive
    // as a harmless "a".
    r->headers["X-Nul"] = "a\0b"s;
    r->headers["X-Fine"] = "1";
    manager.send(r);
    world.runUntilIdle();
    EXPECT_EQ(outcome.successes, 1);
    // The whole header is left out rather than shortened, and the request still goes out with its
    // other headers.
    EXPECT_FALSE(sent().value("X-Hash"));
    EXPECT_FALSE(sent().value("X-Nul"));
    EXPECT_EQ(sent().value("X-Fine"), "1");
    EXPECT_TRUE(sent().hasValidHeaderFields());
}

namespace {

// The app torn down (a test's world ending, the fuzz harness's script done)
// while a request is out and its time-out armed: nothing refers to the
// request any more, so it goes, with its task, its timer and its callbacks.
TEST(RequestManagerLifetime, ARequestStillOutWhenItsWorldEndsIsFreedWithItsTaskAndTimer) {
    // Covers two ways of being unfinished: a reply that is still on its timer, and a failure that
    // is ready but not yet delivered.
    for (const bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "no network: the failure waits on the delegate queue" : "the reply is 45 s away");
        // Weak pointers watch the three objects without keeping them alive, and are declared
        // outside the block so that they can be asked after the world has gone.
        std::weak_ptr<Request> sent;
        std::weak_ptr<platform::net::URLSessionDataTask> task;
        std::weak_ptr<platform::Timer> timer;
        // The callbacks hold a reference to this, so it has to outlive the world and the request.
        int calls = 0;
        {
            // First in the block and so the last to go: the request pointer, root and transport
            // are released while the world still exists.
            platform::test::World world;
            auto transport = std::make_shared<platform::net::InProcessTransport>();
            platform::net::setTransport(transport);
            transport->route("GET", "/v3/slow", StubResponse{200, {}, "{}", 45s});
            if (offline) {
                world.updateProfile([](platform::DeviceProfile& p) { p.networkStatus = platform::NetworkPathStatus::unsatisfied; });
            }
            auto root = TestRoot::make("https://api.test");
            auto r = Request::make(*platform::URL::make("https://api.test/v3/slow"), Request::Method::Get);
            r->onSuccess = [&calls](int, const platform::Data&) { ++calls; };
            r->onFailure = [&calls](const platform::Error&, bool) { ++calls; };
            // The world is deliberately not run afterwards, so the outcome is still pending when
            // the block ends.
            root->manager->send(r);
            sent = r;
            task = r->task;
            timer = r->timerTimeout;
            // Proves that both objects were alive before the end of the block. A pointer that was
            // never set also counts as expired, and the checks below would then pass for nothing.
            ASSERT_FALSE(task.expired());
            ASSERT_FALSE(timer.expired());
        }
        EXPECT_TRUE(sent.expired());
        EXPECT_TRUE(task.expired());
        EXPECT_TRUE(timer.expired());
        EXPECT_EQ(calls, 0) << "a reply that was never delivered calls nothing";
    }
}

}  // namespace
