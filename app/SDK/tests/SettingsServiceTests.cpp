// The account settings: the beep-tone flag read from "/v3/account" and set
// through the legacy command, the record kept only on success, the refresh
// that signs out on 401, one callback per call; then the same against the
// sandbox.
#include <gtest/gtest.h>

#include "QuorvoSDK/SettingsService.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/NSKeyedArchiver.hpp"
#include "platform/foundation/NSKeyedUnarchiver.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/Sandbox.hpp"

using quorvo::sandbox::test::TrustedSandbox;

using namespace quorvo::sdk;
using namespace quorvo::sdk::test;
using platform::net::StubResponse;

namespace {

// What one call reported.
struct Answer : Replies {
    // Stays null when the call was cancelled or failed, and after a set, whose success callback
    // carries no record.
    std::shared_ptr<const SettingsObject> record;
};

// The callbacks write into the caller's Answer through a reference, so it has to outlive the call.
// The helpers below run the world until idle before they give theirs back.
void fetch(SettingsService& service, Answer& a) {
    service.fetchSettings(
        [&a](std::shared_ptr<const SettingsObject> record) {
            // Counted rather than flagged, so a success reported twice shows up as 2.
            ++a.successes;
            a.record = std::move(record);
        },
        a.cancelled(), a.failed());
}

// Success brings no value here. A test learns what was stored by asking keptFlag() afterwards.
void setBeepTones(SettingsService& service, bool enabled, Answer& a) {
    service.setBeepTones(
        enabled,
        [&a] { ++a.successes; },
        a.cancelled(), a.failed());
}

// The kept flag: "none" without a record, else its flag.
std::string keptFlag(const SettingsService& service) {
    // A null record and a record with an empty flag are different results: "none" means nothing
    // was ever kept, "unknown" means a reply was decoded but held no usable flag.
    if (!service.settings) return "none";
    if (!service.settings->beepTones) return "unknown";
    return *service.settings->beepTones ? "on" : "off";
}

// Only the fixed start of the message. The decoder's own text follows it, so the tests compare
// with starts_with and then check that something was added.
const std::string undecodable = "The response from the API could not be JSON decoded: ";

// Runs the service against canned replies on an in-process transport. GoogleTest builds a new
// fixture for each test, so no record, session or list of requests carries over from one test to
// the next.
class SettingsServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The transport is installed globally and not handed to the service, so it has to be in
        // place before the first request.
        platform::net::setTransport(transport);
        root->signIn("tok");
    }

    // Sets the route, starts the call and drains the world, in that order. The callbacks refer to
    // the local Answer, so it is returned only once they have run. Tests call this repeatedly for
    // the same path and count on the newest reply being the one served.
    Answer fetchReply(int status, std::string body) {
        transport->route("GET", "/v3/account", StubResponse{status, {}, std::move(body)});
        Answer a;
        fetch(*service, a);
        world.runUntilIdle();
        return a;
    }
    // Works like fetchReply(), but for the command. The route is a GET although the call changes a
    // setting, because the legacy command carries its values in the query.
    Answer setReply(bool enabled, int status, std::string body) {
        transport->route("GET", "/api", StubResponse{status, {}, std::move(body)});
        Answer a;
        setBeepTones(*service, enabled, a);
        world.runUntilIdle();
        return a;
    }
    // Puts a known record in place.
    void keep(bool on) {
        // The record comes in through a real fetch and is not assigned directly. A fatal assertion
        // needs a function that returns void, and it leaves only this helper, not the test that
        // called it.
        ASSERT_EQ(fetchReply(200, std::string(R"({"values":{"account_settings":{"warning_tone":")") + (on ? "1" : "0") +
                                      "\"}}}")
                      .successes,
                  1);
        ASSERT_EQ(keptFlag(*service), on ? "on" : "off");
    }

    // Declared first, so it is built before the other members and destroyed after them.
    platform::test::World world;
    std::shared_ptr<platform::net::InProcessTransport> transport = std::make_shared<platform::net::InProcessTransport>();
    std::shared_ptr<TestRoot> root = TestRoot::make("https://api.test");
    // Built before SetUp() signs in. That works because the session is looked up on each call,
    // which is also why tests can reset it later on the same service.
    std::shared_ptr<SettingsService> service = std::make_shared<SettingsService>(root);
};

}  // namespace

// Only the exact strings "1" and "0" become a flag. Other text, null or a missing level still
// decodes, and gives a record with an empty flag instead of an error.
TEST_F(SettingsServiceTest, TheAccountReplysWarningToneBecomesTheKeptFlag) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"status":"ok","code":0,"message":"","values":{"account_settings":{"warning_tone":"1"}},"id":"7"})", "on"},
        {R"({"values":{"account_settings":{"warning_tone":"0"}}})", "off"},
        {R"({"values":{"account_settings":{"warning_tone":"true"}}})", "unknown"},
        {R"({"values":{"account_settings":{"warning_tone":"01"}}})", "unknown"},
        {R"({"values":{"account_settings":{"warning_tone":" 1"}}})", "unknown"},
        {R"({"values":{"account_settings":{"warning_tone":null}}})", "unknown"},
        {R"({"values":{"account_settings":null}})", "unknown"},
        {R"({"values":{}})", "unknown"},
        {R"({})", "unknown"},
    };
    for (const auto& [body, flag] : cases) {
        SCOPED_TRACE(body);
        // Starts from a flag that differs from the expected one, so a record left untouched cannot
        // pass. A case expecting "on" begins at "off"; those expecting "off" or "unknown" begin at
        // "on".
        keep(flag != "on");
        auto a = fetchReply(200, body);
        ASSERT_EQ(a.total(), 1);
        ASSERT_EQ(a.successes, 1) << a.message();
        EXPECT_EQ(keptFlag(*service), flag) << "every decoded reply replaces the record";
        // This compares pointers, so the record given to the callback must be the very object the
        // service holds and not an equal copy.
        EXPECT_EQ(service->settings, a.record) << "the record is kept before success runs";
    }
}

TEST_F(SettingsServiceTest, FetchFailuresKeepThePreviousRecord) {
    struct Case {
        int status;
        std::string body;
        long code;
        std::string message;  // a prefix for the decode failures
    };
    // The first three rows fail on their status. The 404 row has a perfectly good body with "0",
    // which shows that the status is judged before the body. The other rows are 200 replies with a
    // wrong type somewhere, such as the number 0 where the string "0" is needed, or with text that
    // is no JSON object.
    const Case cases[] = {
        {404, R"({"values":{"account_settings":{"warning_tone":"0"}}})", 404, "404 Error"},
        {401, R"({"message":"Unauthorized"})", 401, "401 Error"},
        {500, "", 500, "500 Error"},
        {200, R"({"values":{"account_settings":{"warning_tone":0}}})", 200, undecodable},
        {200, R"({"code":"0","values":{"account_settings":{"warning_tone":"0"}}})", 200, undecodable},
        {200, R"({"status":true})", 200, undecodable},
        {200, R"({"values":[]})", 200, undecodable},
        {200, R"({"values":{"account_settings":"0"}})", 200, undecodable},
        {200, R"([1,2])", 200, undecodable},
        {200, "<html>Bad gateway</html>", 200, undecodable},
        {200, "", 200, undecodable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Restored for each row. The rows whose body carries a tone carry zero, so storing one by
        // mistake would turn "on" into "off".
        keep(true);
        auto a = fetchReply(c.status, c.body);
        ASSERT_EQ(a.total(), 1);
        ASSERT_TRUE(a.error);
        EXPECT_TRUE(a.message().starts_with(c.message)) << a.message();
        if (c.message == undecodable) {
            EXPECT_GT(a.message().size(), undecodable.size());
        }
        // A fetch error carries the HTTP status, so even a decoding failure has code 200. Errors
        // of the command carry 0 instead.
        EXPECT_EQ(a.error->code(), c.code);
        EXPECT_EQ(a.error->domain(), "QuorvoSDK.SettingsService");
        EXPECT_FALSE(a.timedOut);
        EXPECT_EQ(keptFlag(*service), "on");
    }
    // Signing out on 401 belongs to refreshSettings(), not to fetchSettings().
    EXPECT_EQ(root->deletedSessions, 0) << "a 401 of a caller's own fetch leaves the session alone";
}

// For the command the body alone counts: a 500 whose body says "pass" is a success. The comparison
// is exact, so "Pass" is not accepted.
TEST_F(SettingsServiceTest, TheCommandReplyDecidesAloneWhateverItsStatus) {
    struct Case {
        int status;
        std::string body;
        std::string flag;     // the kept flag afterwards
        std::string message;  // empty: success
    };
    // On "pass" the record is replaced even if the reply has no settings, which turns "on" into
    // "unknown". Without "pass" the reply's own message is reported, or a fixed text if it has
    // none. A wrong type fails the decoding, even when it sits in the error part of a reply that
    // says "fail".
    const Case cases[] = {
        {200, R"({"status":"pass","settings":{"warning_tone":"1"}})", "on", ""},
        {500, R"({"status":"pass","settings":{"warning_tone":"1"}})", "on", ""},
        {200, R"({"status":"pass","settings":{"warning_tone":"0"}})", "off", ""},
        {200, R"({"status":"pass"})", "unknown", ""},
        {200, R"({"status":"pass","settings":{"warning_tone":"yes"}})", "unknown", ""},
        {200, R"({"status":"fail","error":{"code":2,"message":"Not allowed"}})", "on", "Not allowed"},
        {200, R"({"status":"Pass","error":{"code":2}})", "on", "We did not get a status of pass, or an error message"},
        {200, R"({})", "on", "We did not get a status of pass, or an error message"},
        {200, R"({"status":"pass","settings":{"warning_tone":1}})", "on", undecodable},
        {200, R"({"status":"fail","error":{"code":"2","message":"x"}})", "on", undecodable},
        {200, R"({"status":"pass","settings":[]})", "on", undecodable},
        {200, "not json", "on", undecodable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Each failing row must leave this "on" in place, although the call asks for off.
        keep(true);
        // Asking for off: the stored flag is what the reply says.
        auto a = setReply(false, c.status, c.body);
        ASSERT_EQ(a.total(), 1);
        if (c.message.empty()) {
            EXPECT_EQ(a.successes, 1) << a.message();
        } else {
            ASSERT_TRUE(a.error);
            EXPECT_TRUE(a.message().starts_with(c.message)) << a.message();
            // Neither the HTTP status nor the code inside the reply gets through: the row with
            // error code 2 also reports 0.
            EXPECT_EQ(a.error->code(), 0);
            EXPECT_EQ(a.error->domain(), "QuorvoSDK.SettingsService");
            EXPECT_FALSE(a.timedOut);
        }
        EXPECT_EQ(keptFlag(*service), c.flag);
    }
}

// The two API generations name the token differently: "token" on the v3 path, "activation_token"
// on the legacy command.
TEST_F(SettingsServiceTest, RequestsCarryTheTokenByTheirAPIVersion) {
    keep(true);
    setReply(true, 200, R"({"status":"pass"})");
    setReply(false, 200, R"({"status":"pass"})");
    // In order: the fetch made by keep(), the set to on, the set to off.
    const auto requests = transport->requests();
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].url()->absoluteString(), "https://api.test/v3/account?token=tok");
    for (std::size_t i = 1; i < 3; ++i) {
        const auto& sent = requests[i];
        EXPECT_EQ(sent.httpMethod(), "GET");
        EXPECT_FALSE(sent.httpBody());
        EXPECT_EQ(sent.url()->path(), "/api");
        // Parsed into items so that names, values and order can be checked without spelling out
        // how the brackets are escaped in the URL.
        auto items = platform::URLComponents::make(sent.url()->absoluteString())->queryItems();
        ASSERT_TRUE(items);
        ASSERT_EQ(items->size(), 3u);
        EXPECT_EQ((*items)[0].name, "command");
        EXPECT_EQ((*items)[0].value, "post_account_settings");
        EXPECT_EQ((*items)[1].name, "settings[warning_tone]");
        // Request 1 came from setReply(true), request 2 from setReply(false).
        EXPECT_EQ((*items)[1].value, i == 1 ? "1" : "0");
        EXPECT_EQ((*items)[2].name, "activation_token");
        EXPECT_EQ((*items)[2].value, "tok");
    }
}

// Covers two ways a call can end without a new record: a cancel decided by the reply, then a
// refusal for lack of a session. The record kept at the start has to survive both.
TEST_F(SettingsServiceTest, SignedOutCallsFailWithoutSendingAndCancelsKeepTheRecord) {
    keep(false);
    // Answers each method and path with 451, which both calls report as a cancel and not as a
    // failure.
    transport->route("*", "/*", StubResponse{451, {}, ""});
    Answer cancelledFetch, cancelledSet;
    fetch(*service, cancelledFetch);
    setBeepTones(*service, true, cancelledSet);
    // Both calls are started before the world runs, so each must report to its own Answer.
    world.runUntilIdle();
    EXPECT_EQ(cancelledFetch.total(), 1);
    EXPECT_EQ(cancelledFetch.cancels, 1);
    EXPECT_EQ(cancelledSet.total(), 1);
    EXPECT_EQ(cancelledSet.cancels, 1);
    EXPECT_EQ(keptFlag(*service), "off");

    // Drops the requests recorded so far, which would otherwise spoil the check below that nothing
    // was sent.
    transport->clear();
    root->session.reset();
    Answer fetched, set;
    fetch(*service, fetched);
    setBeepTones(*service, true, set);
    world.runUntilIdle();
    for (const auto* a : {&fetched, &set}) {
        EXPECT_EQ(a->total(), 1);
        EXPECT_EQ(a->message(), "This request requires you to be logged in. Please log in then try again.");
        EXPECT_FALSE(a->timedOut);
    }
    EXPECT_TRUE(transport->requests().empty());
    EXPECT_EQ(keptFlag(*service), "off");
}

// The space in the host keeps a URL from being formed.
TEST_F(SettingsServiceTest, ABaseURLThatFormsNoURLFailsAtOnceWithoutSending) {
    root->base = "https://bad host";
    Answer fetched, set;
    fetch(*service, fetched);
    setBeepTones(*service, true, set);
    // Checked before the world runs, which proves that the failure callback is called inside the
    // call itself.
    for (const auto* a : {&fetched, &set}) {
        EXPECT_EQ(a->total(), 1);
        EXPECT_EQ(a->message(), "Unable to create the API URL");
        EXPECT_EQ(a->error->code(), 0);
        EXPECT_EQ(a->error->domain(), "QuorvoSDK.SettingsService");
    }
    world.runUntilIdle();
    // Still one report per call after the world has run, so nothing was queued to report a second
    // time.
    EXPECT_EQ(fetched.total() + set.total(), 2);
    EXPECT_TRUE(transport->requests().empty());
}

// start() only queues the refresh; the session is needed by the time the request would be made.
TEST_F(SettingsServiceTest, StartRefreshesOnTheMainQueueOnlyWhenSignedIn) {
    transport->route("GET", "/v3/account",
                     StubResponse{200, {}, R"({"values":{"account_settings":{"warning_tone":"0"}}})"});
    // A separate service, so that its record can only come from start().
    auto started = std::make_shared<SettingsService>(root);
    started->start();
    EXPECT_TRUE(transport->requests().empty()) << "nothing before the main queue runs";
    world.runUntilIdle();
    EXPECT_EQ(transport->requests().size(), 1u);
    EXPECT_EQ(keptFlag(*started), "off");

    root->session.reset();
    auto signedOut = std::make_shared<SettingsService>(root);
    signedOut->start();
    world.runUntilIdle();
    // Called directly as well, to show that the refresh itself checks for a session and does not
    // rely on start() to do so.
    signedOut->refreshSettings();
    world.runUntilIdle();
    EXPECT_EQ(transport->requests().size(), 1u) << "no session: nothing is sent";
    // Not "unknown": without a reply no record is created at all.
    EXPECT_EQ(keptFlag(*signedOut), "none");
}

// A refresh has no callbacks, so the console is where its failures show. A 500 is printed and
// nothing more; a 401 is printed and also ends the session.
TEST_F(SettingsServiceTest, ARefreshPrintsItsFailuresAndSignsOutOnlyOn401) {
    transport->route("GET", "/v3/account", StubResponse{500, {}, "{}"});
    service->refreshSettings();
    world.runUntilIdle();
    EXPECT_TRUE(world.console().contains("[QuorvoSDK.SettingsService] Failed to refresh settings: 500 Error"));
    EXPECT_EQ(root->deletedSessions, 0);

    // Created before the second refresh so that it is listening when the notification is posted.
    NotificationCounter deleted(NotificationSessionDeleted);
    transport->route("GET", "/v3/account", StubResponse{401, {}, R"({"message":"Unauthorized"})"});
    service->refreshSettings();
    world.runUntilIdle();
    EXPECT_TRUE(world.console().contains("[QuorvoSDK.SettingsService] Failed to refresh settings: 401 Error"));
    EXPECT_EQ(root->deletedSessions, 1);
    EXPECT_EQ(deleted.count, 1);
    EXPECT_FALSE(root->session);
}

// The record has two stored forms with different keys and different strictness: "beep_tones" in
// the archive and "beepTones" in JSON.
TEST(SettingsObjectTest, ArchiveJSONAndDescription) {
    platform::test::World world;
    // Registered before the first unarchiving, which has to find the class by its stored name.
    SettingsObject::registerArchiveClass();
    // An empty flag must come back empty and not as false, so all three states make the round
    // trip.
    for (std::optional<bool> flag : {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
        auto archived = platform::NSKeyedArchiver::archivedData(std::make_shared<SettingsObject>(flag));
        auto back = platform::NSKeyedUnarchiver::unarchivedObject<SettingsObject>(archived);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->beepTones, flag);
    }
    // A stored value of the wrong type empties the flag but still gives back an object, so an odd
    // archive does not lose the whole record.
    for (const char* stored : {R"("1")", "1", "null"}) {
        auto back = platform::NSKeyedUnarchiver::unarchivedObject<SettingsObject>(platform::Data::fromString(
            std::string(R"({"$class":"QuorvoSDKSettingsObject","beep_tones":)") + stored + "}"));
        ASSERT_TRUE(back) << stored;
        EXPECT_EQ(back->beepTones, std::nullopt) << "only a Boolean is taken: " << stored;
    }

    const platform::JSONEncoder encoder;
    // An empty flag is left out of the JSON and not written as null, though null is accepted when
    // reading.
    EXPECT_EQ(encoder.encodeToString(SettingsObject{}), "{}");
    EXPECT_EQ(encoder.encodeToString(SettingsObject(false)), R"({"beepTones":false})");
    const platform::JSONDecoder decoder;
    EXPECT_EQ(decoder.decode<SettingsObject>(std::string_view(R"({"beepTones":true})")).beepTones, true);
    EXPECT_EQ(decoder.decode<SettingsObject>(std::string_view(R"({"beepTones":null})")).beepTones, std::nullopt);
    // Here the string "1" throws, while the unarchiver above turns the same value into an empty
    // flag.
    EXPECT_THROW(decoder.decode<SettingsObject>(std::string_view(R"({"beepTones":"1"})")), platform::Error);

    EXPECT_EQ(SettingsObject(true).description(),
              "***** QuorvoSDK.SettingsObject *****\n{\n    beepTones: Optional(true)\n}");
    EXPECT_EQ(SettingsObject{}.description(), "***** QuorvoSDK.SettingsObject *****\n{\n    beepTones: nil\n}");
}

// ---------------------------------------------------------------------------
// Against the sandbox over HTTPS.

namespace {

namespace sb = quorvo::sandbox;
namespace accounts = quorvo::sandbox::test;

// Drives the service against a running sandbox in a threaded world. Replies arrive in their own
// time, so the helpers wait for a callback instead of running the world until idle.
class SettingsAgainstSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the base URL is read from the started sandbox, the root needs that
        // URL, and the service needs the root. That is why root and service are left null until
        // here.
        sandbox.start(world);
        root = TestRoot::make(sandbox->baseURL());
        service = std::make_shared<SettingsService>(root);
        userId = *accounts::userWithPhoneNumber(*sandbox, std::string(accounts::demoPhoneNumber));
        // The session is created in the sandbox first, so the token the service sends is one the
        // sandbox knows.
        root->signIn(accounts::createSession(*sandbox, userId));
    }
    Answer set(bool enabled) {
        Answer a;
        setBeepTones(*service, enabled, a);
        EXPECT_TRUE(settleUntil(world, [&] { return a.total() > 0; })) << "no reply from the sandbox";
        return a;
    }
    Answer fetched() {
        Answer a;
        fetch(*service, a);
        EXPECT_TRUE(settleUntil(world, [&] { return a.total() > 0; })) << "no reply from the sandbox";
        return a;
    }
    // Reads the row straight from the sandbox's database, so the result does not depend on what
    // the service has kept. It looks up userId, whoever is signed in at the moment.
    std::string storedTone() {
        auto row = sandbox->database().queryOne("SELECT warning_tone FROM app_account_settings WHERE user_id = ?",
                                                {userId});
        return row ? sb::Database::text((*row)[0]) : "none";
    }

    platform::test::World world{platform::test::World::Mode::threaded};
    TrustedSandbox sandbox;
    std::shared_ptr<TestRoot> root;
    std::shared_ptr<SettingsService> service;
    std::int64_t userId = 0;
};

}  // namespace

TEST_F(SettingsAgainstSandbox, SwitchingTheBeepTonesIsStoredPerUserAndEchoed) {
    // Makes sure that switching off, the first step, is a real change.
    EXPECT_EQ(storedTone(), "1") << "the demo user starts with beep tones on";
    auto off = set(false);
    ASSERT_EQ(off.successes, 1) << off.message();
    EXPECT_EQ(keptFlag(*service), "off");
    EXPECT_EQ(storedTone(), "0");
    const auto sent = sandbox->receivedRequests().back();
    // The sandbox sees the path with its trailing slash.
    EXPECT_EQ(sent.path, "/api/");
    EXPECT_EQ(sent.queryValue("settings[warning_tone]"), "0");
    EXPECT_EQ(sent.queryValue("activation_token"), root->session->token);

    auto on = set(true);
    ASSERT_EQ(on.successes, 1) << on.message();
    EXPECT_EQ(keptFlag(*service), "on");
    EXPECT_EQ(storedTone(), "1");

    // Another user's choice is their own.
    const auto other = accounts::createUser(*sandbox, "+15555550199");
    // Only the session changes hands; userId still names the demo user. The last check therefore
    // reads the demo user's row, which must stay at "1" although the other user has just chosen
    // off.
    root->signIn(accounts::createSession(*sandbox, other));
    ASSERT_EQ(set(false).successes, 1);
    EXPECT_EQ(storedTone(), "1");
}

TEST_F(SettingsAgainstSandbox, TheAccountReplyCarriesTheStoredChoice) {
    ASSERT_EQ(set(false).successes, 1);
    auto a = fetched();
    ASSERT_EQ(a.successes, 1) << a.message();
    // Despite its name this is a request: the last one the sandbox received, which is the fetch
    // and not the set before it.
    const auto reply = sandbox->receivedRequests().back();
    EXPECT_EQ(reply.path, "/v3/account");
    EXPECT_EQ(reply.queryValue("token"), root->session->token);
    EXPECT_EQ(keptFlag(*service), "off");
}

TEST_F(SettingsAgainstSandbox, AnUnknownTokenCancelsAndSignsOut) {
    // Leaves "on" both in the record and in the database, so that an effect of the refused
    // set(false) would be visible in either.
    ASSERT_EQ(set(true).successes, 1);
    // Removed on the sandbox's side only. The root still holds the token and sends it.
    accounts::deleteSession(*sandbox, *root->session->token);
    auto a = set(false);
    EXPECT_EQ(a.total(), 1);
    EXPECT_EQ(a.cancels, 1) << a.message();
    // The command's refusal ends the session although a caller made the request, unlike a 401
    // answer to fetchSettings().
    EXPECT_EQ(root->deletedSessions, 1);
    EXPECT_EQ(keptFlag(*service), "on");
    EXPECT_EQ(storedTone(), "1");
}
