// The app API client against the sandbox over real HTTPS on loopback: the
// request pipeline, the sandbox's own session-token checks and the access
// numbers it serves.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "QuorvoSDK/AccessNumbersService.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/Sandbox.hpp"

using quorvo::sandbox::test::TrustedSandbox;

using namespace quorvo::sdk;
using namespace quorvo::sdk::test;
namespace sb = quorvo::sandbox;
namespace accounts = quorvo::sandbox::test;
using namespace std::chrono_literals;

namespace {

// Runs the client's request pipeline against a live sandbox, with a TestRoot in place of the app's
// root so that a test can set the session and count its deletions.
class AppApiAgainstSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        // The sandbox starts first because the root's base URL, the probe routes and the demo
        // user's id are all taken from it.
        sandbox.start(world);
        root = TestRoot::make(sandbox->baseURL());
        accounts::addSessionProbes(*sandbox);
        userId = *accounts::userWithPhoneNumber(*sandbox, std::string(accounts::demoPhoneNumber));
    }
    bool pumpUntil(const std::function<bool()>& done) { return settleUntil(world, done); }

    // Sends the request and waits until one of its callbacks has run; the caller then reads from
    // the counts which one it was. Without a reply the check here fails and the Outcome comes back
    // with no calls and status -1. The callbacks point at the local out, so the request must not
    // be sent again after this returns.
    Outcome sendAndWait(const std::shared_ptr<Request>& request) {
        Outcome out;
        out.attach(*request);
        root->manager->send(request);
        EXPECT_TRUE(pumpUntil([&] { return out.calls() > 0; })) << "no reply from the sandbox";
        return out;
    }

    // Builds a request that needs a session in the form its API version uses: v3 and v2 have a
    // path of their own, v1 a command in the query. The v2 probe is a POST with a field of its
    // own, so a test can see that adding the token keeps note=hi.
    std::shared_ptr<Request> probeRequest(Request::APIVersion version) {
        std::string path = version == Request::APIVersion::v3   ? "/v3/probe"
                           : version == Request::APIVersion::v2 ? "/v2/probe"
                                                                : "/api/?command=probe_session";
        auto r = Request::make(*platform::URL::make(sandbox->baseURL() + path),
                               version == Request::APIVersion::v2 ? Request::Method::Post : Request::Method::Get);
        r->apiVersion = version;
        r->includeSession = true;
        r->requiresSession = true;
        if (version == Request::APIVersion::v2) r->body = "note=hi";
        return r;
    }

    platform::test::World world{platform::test::World::Mode::threaded};
    // Members are destroyed in reverse order: the client's root goes first, then the sandbox, and
    // the world last.
    TrustedSandbox sandbox;
    std::shared_ptr<TestRoot> root;
    std::int64_t userId = 0;
};

}  // namespace

TEST_F(AppApiAgainstSandbox, AccessNumbersComeFromTheServiceWithTheCommonHeadersAndNoToken) {
    root->signIn(accounts::createSession(*sandbox, userId));
    AccessNumbersService service(root);
    std::optional<std::vector<std::shared_ptr<AccessNumberObject>>> list;
    std::optional<platform::Error> error;
    service.fetchAccessNumbers([&](auto numbers) { list = std::move(numbers); }, [] {},
                               [&](const platform::Error& e, bool) { error = e; });
    ASSERT_TRUE(pumpUntil([&] { return list || error; }));
    // The message is evaluated only when list is missing. The wait above ended with one of the two
    // set, so error holds a value in that case.
    ASSERT_TRUE(list) << error->debugDescription();
    ASSERT_EQ(list->size(), 5u);
    EXPECT_EQ((*list)[0]->phoneNumber, "+18885550142");
    EXPECT_EQ((*list)[0]->countryCode, "us");
    EXPECT_EQ((*list)[0]->autoSelect, true);
    EXPECT_EQ((*list)[3]->countryCode, "de");
    EXPECT_EQ((*list)[3]->requiresEdit, true);
    EXPECT_EQ((*list)[4]->location, "Paris");

    const auto received = sandbox->receivedRequests().back();
    EXPECT_EQ(received.method, "GET");
    EXPECT_EQ(received.path, "/api/");
    // The user is signed in, so a token sent with this call would show up as a second pair and
    // fail the comparison.
    EXPECT_EQ(received.query, (std::vector<std::pair<std::string, std::string>>{{"command", "get_access_numbers"}}));
    EXPECT_EQ(received.header("app_platform"), "ios");
    EXPECT_EQ(received.header("Can-Consent"), "1");
    EXPECT_EQ(received.header("app_country"), "us");
    EXPECT_EQ(received.header("device_carrier_country"), "US");
    EXPECT_EQ(received.header("device_machine"), "iPhone15,2");
    EXPECT_FALSE(received.header("Content-Type"));
}

TEST_F(AppApiAgainstSandbox, TheSandboxAcceptsTheTokenInEachPlacementTheClientUses) {
    root->signIn(accounts::createSession(*sandbox, userId));
    for (auto version : {Request::APIVersion::v3, Request::APIVersion::v2, Request::APIVersion::v1}) {
        auto out = sendAndWait(probeRequest(version));
        ASSERT_EQ(out.successes, 1) << out.body << out.message();
        EXPECT_EQ(out.status, 200);
        // The reply names the user the probe found, so this shows that the sandbox read the token
        // and matched it to its session, not merely that it answered.
        EXPECT_NE(out.body.find("\"user\":" + std::to_string(userId)), std::string::npos) << out.body;
    }
    // The form field kept the client's own field in front of it.
    const auto requests = sandbox->receivedRequests();
    const auto form = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/v2/probe"; });
    ASSERT_NE(form, requests.end());
    EXPECT_EQ(form->formValue("note"), "hi");
}

TEST_F(AppApiAgainstSandbox, ASessionTheServiceNoLongerKnowsIsDeletedAndTheRequestCancelled) {
    for (auto version : {Request::APIVersion::v3, Request::APIVersion::v1, Request::APIVersion::v2}) {
        const std::string token = accounts::createSession(*sandbox, userId);
        // The token is issued and then removed, so the sandbox refuses a well-formed token of a
        // session that has ended rather than a made-up text.
        accounts::deleteSession(*sandbox, token);
        root->signIn(token);
        NotificationCounter deleted(NotificationSessionDeleted);
        auto out = sendAndWait(probeRequest(version));
        EXPECT_EQ(out.cancels, 1) << out.status << " " << out.body;
        // One call in total: the cancel comes alone, with no failure or success beside it.
        EXPECT_EQ(out.calls(), 1);
        EXPECT_FALSE(root->session);
        EXPECT_EQ(deleted.count, 1);
    }
    // The notification counter is new in each round and reaches 1, while the root's count runs on
    // over the three versions.
    EXPECT_EQ(root->deletedSessions, 3);
}

TEST_F(AppApiAgainstSandbox, AUserWhoMustConsentGetsTheConsentNotificationAndKeepsTheSession) {
    root->signIn(accounts::createSession(*sandbox, userId));
    accounts::setConsentRequired(*sandbox, userId, true);
    NotificationCounter consent(NotificationConsentNeeded);
    auto out = sendAndWait(probeRequest(Request::APIVersion::v3));
    EXPECT_EQ(out.cancels, 1);
    EXPECT_EQ(consent.count, 1);
    // The request is cancelled as it is for a deleted session, but here the session stays.
    EXPECT_TRUE(root->session);
}

TEST_F(AppApiAgainstSandbox, TheOwnTimerFailsASlowRequestAndItsLateReplyIsIgnored) {
    std::promise<void> release;
    // A shared future can be copied into the handler, which blocks the server's side on it until
    // the test sets the promise.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> answered{false};
    sandbox->router().add("GET", "/v3/slow", [released, &answered](const sb::Request&, sb::Sandbox&) {
        released.wait();
        answered = true;
        return sb::Response::json(200, R"({"code":1000})");
    });
    // The session is there for the last check: the late reply must leave it alone.
    root->signIn("tok");
    Outcome out;
    auto r = Request::make(*platform::URL::make(sandbox->baseURL() + "/v3/slow"), Request::Method::Get);
    out.attach(*r);
    root->manager->send(r);
    // The server holds the reply, so nothing may wait for the transfer here:
    // the clock moves by hand and one turn runs what fell due.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The request has to reach the server before the clock moves, or the timeout would be tested
    // on a request that had not left. The limit is in real time because the world's clock stands
    // still until it is advanced.
    while (sandbox->receivedRequests().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_FALSE(sandbox->receivedRequests().empty());

    // One second short of the 30-second default, so the turn must find nothing due.
    world.clock().advance(29s);
    world.runOneTurn();
    EXPECT_EQ(out.calls(), 0);
    world.clock().advance(1s);
    world.runOneTurn();
    ASSERT_EQ(out.failures, 1);
    EXPECT_EQ(out.message(), "Request timed out");
    EXPECT_TRUE(out.timedOut);

    release.set_value();
    // The server's thread answers on its own time; the cancelled transfer
    // leaves nothing for the world to wait on, so wait for the answer here.
    const auto answerDeadline = std::chrono::steady_clock::now() + 20s;
    while (!answered && std::chrono::steady_clock::now() < answerDeadline) std::this_thread::yield();
    ASSERT_TRUE(answered);
    // Gives anything the late reply may have queued a chance to run before the counts are checked.
    world.runUntilIdle();
    EXPECT_EQ(out.calls(), 1) << "the late reply calls nothing";
    EXPECT_TRUE(root->session) << "and is never inspected";
}

TEST_F(AppApiAgainstSandbox, PathSegmentsFromOutsideInputCannotChangeThePath) {
    // The placeholder stands for one path segment, so an input whose slash or dots took effect in
    // the path would miss this route.
    sandbox->router().add("GET", "/test/echo/{segment}/tail", [](const sb::Request& r, sb::Sandbox&) {
        return sb::Response::text(200, r.pathParameters.at("segment"));
    });
    for (std::string input : {"+1 555/../x?y=1#z", "..", ".", "a/b", "%2F", "Zoë"}) {
        auto r = Request::make(
            *platform::URL::make(sandbox->baseURL() + "/test/echo/" + Service::pathSegment(input) + "/tail"),
            Request::Method::Get);
        auto out = sendAndWait(r);
        EXPECT_EQ(out.status, 200) << input;
        // The handler sends back the decoded segment, so equality shows that the input was escaped
        // and decoded exactly once. For "%2F" the three characters must return, not a slash, which
        // means the percent sign is escaped too.
        EXPECT_EQ(out.body, input);
    }
}
