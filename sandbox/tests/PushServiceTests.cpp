// The push service: the phone that registered a user's messaging token
// collects that user's notifications (a stored line call, a finished
// transcript, a synced calendar), once each; a token moved to another user,
// deleted or of a removed account collects nothing of the first user; only
// the phone that holds a token moves it or reads it; and what the service
// does not take is refused with its reason.
#include <gtest/gtest.h>

#include <tuple>

#include "platform/foundation/NlohmannJSON.hpp"

#include "ScratchSandbox.hpp"
#include "platform/av/PCMAudio.hpp"
#include "routes/AppApi.hpp"
#include "sandbox/PhoneLine.hpp"
#include "sandbox/PushService.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;
using json = nlohmann::json;

namespace {

class SandboxPushService : public test::ScratchSandboxTest {
protected:
    void SetUp() override {
        ScratchSandboxTest::SetUp();
        demoUser = *appapi::userWithPhoneNumber(*sandbox, std::string(appapi::demoPhoneNumber));
        demoToken = appapi::createSession(*sandbox, demoUser);
    }

    Response appAPI(const std::string& method, const std::string& path, const std::string& session,
                    std::string body = {}, std::vector<std::pair<std::string, std::string>> headers = {}) {
        Request request;
        request.method = method;
        request.path = path;
        request.target = path + "?token=" + session;
        request.query = {{"token", session}};
        request.body = std::move(body);
        for (auto& [name, value] : headers) request.headers[name] = value;
        request.headers["Host"] = "127.0.0.1:1";
        return sandbox->handle(std::move(request));
    }
    /// A phone: the token and key the push service issued it over HTTPS,
    /// and the count of the proofs it gave.
    struct Phone {
        std::string token, key;
        std::int64_t proofs = 0;
    };
    Phone newPhone() {
        const auto reply = test::httpsExchange(*sandbox, "POST", sandbox->baseURL() + "/push/v1/register", "{}");
        EXPECT_EQ(reply.status, 200) << reply.body;
        const auto body = json::parse(reply.body, nullptr, false);
        return {body.value("device_token", ""), body.value("device_key", "")};
    }
    /// The app on `phone` uploads its token for `session`, with its proof.
    Response upload(const std::string& session, Phone& phone) {
        const auto proof = devicePushProof(phone.key, phone.token, ++phone.proofs, session);
        return appAPI("PUT", "/v3/fcm", session, json{{"push_token", phone.token}, {"device_proof", proof}}.dump());
    }
    void registerToken(const std::string& session, Phone& phone) {
        const auto reply = upload(session, phone);
        ASSERT_EQ(reply.status, 200) << reply.body;
    }
    Response collectReply(const std::string& token, const std::string& key, std::int64_t after = 0) {
        const auto reply = test::httpsExchange(
            *sandbox, "POST", sandbox->baseURL() + "/push/v1/receive",
            json{{"device_token", token}, {"device_key", key}, {"after", after}}.dump());
        return {static_cast<int>(reply.status), {}, reply.body};
    }
    /// What the phone collects over HTTPS (acknowledging what it collected
    /// before).
    json collect(const Phone& phone, std::int64_t after = 0) {
        const auto reply = collectReply(phone.token, phone.key, after);
        EXPECT_EQ(reply.status, 200) << reply.body;
        auto body = json::parse(reply.body, nullptr, false);
        return body.is_object() ? body["notifications"] : json();
    }
    static json payloadOf(const json& notification) { return json::parse(notification["payload"].get<std::string>()); }

    std::int64_t demoUser = 0;
    std::string demoToken;
};

TEST_F(SandboxPushService, AStoredCallAFinishedTranscriptAndASyncedCalendarReachTheRegisteredPhoneOnce) {
    auto phone = newPhone();
    registerToken(demoToken, phone);
    auto line = placeCall(*sandbox, std::string(appapi::demoPhoneNumber), "+18885550142");
    ASSERT_TRUE(line) << line.error();
    auto stored = endCall(*sandbox, *line, 3.0);
    ASSERT_TRUE(stored) << stored.error();

    auto received = collect(phone);
    ASSERT_EQ(received.size(), 1u) << received.dump();
    const auto payload = payloadOf(received[0]);
    EXPECT_EQ(payload["event_type"], "new_recording");
    EXPECT_EQ(payload["call_id"], stored->callID);
    EXPECT_EQ(payload["aps"]["mutable-content"], 1);
    EXPECT_TRUE(payload["aps"]["alert"]["body"].is_string());
    // Collected once: acknowledged, it is not handed out again.
    const auto first = received[0]["id"].get<std::int64_t>();
    EXPECT_TRUE(collect(phone, first).empty());
    EXPECT_TRUE(pendingPushes(*sandbox, phone.token).empty());

    // A transcript asked for: its notification once it is made.
    ASSERT_EQ(appAPI("GET", "/v3/call/" + stored->callID + "/transcription", demoToken, {},
                     {{"Transcription-Format", "aws-simplified"}})
                  .status,
              400);  // no language: nothing is made, nothing sent
    Request asked;
    asked.method = "GET";
    asked.path = asked.target = "/v3/call/" + stored->callID + "/transcription";
    asked.query = {{"token", demoToken}, {"lang", "en-US"}};
    asked.headers["Transcription-Format"] = "aws-simplified";
    ASSERT_EQ(sandbox->handle(asked).status, 200);
    sandbox->waitForBackgroundWork();
    received = collect(phone, first);
    ASSERT_EQ(received.size(), 1u) << received.dump();
    EXPECT_EQ(payloadOf(received[0])["event_type"], "new_transcription");
    EXPECT_EQ(payloadOf(received[0])["call_id"], stored->callID);

    // A calendar linked (by a user who has none yet) and read in the
    // background: synced.
    const auto linker = appapi::createSession(*sandbox, appapi::createUser(*sandbox, "+15555550188"));
    auto linkersPhone = newPhone();
    registerToken(linker, linkersPhone);
    const auto linked = appAPI("POST", "/v3/calendar/oauth", linker,
                               json{{"auth_code", appapi::issueCalendarServerCode(
                                                      *sandbox, "https://www.googleapis.com/auth/calendar.readonly "
                                                                "https://www.googleapis.com/auth/calendar.events.readonly")},
                                    {"service", "google"}}
                                   .dump());
    ASSERT_EQ(linked.status, 200) << linked.body;
    const auto link = json::parse(linked.body);
    const auto events = "/v3/calendar/" + link["calendar_auth_id"].get<std::string>() + "/" +
                        link["calendars"][0]["id"].get<std::string>();
    ASSERT_EQ(appAPI("GET", events, linker, {}, {{"Calendar-async", "true"}}).status, 200);
    EXPECT_TRUE(collect(phone, received[0]["id"].get<std::int64_t>()).empty());
    received = collect(linkersPhone);
    ASSERT_EQ(received.size(), 1u) << received.dump();
    EXPECT_EQ(payloadOf(received[0])["event_type"], "calendar_events_synced");
    EXPECT_FALSE(payloadOf(received[0]).contains("call_id"));
}

TEST_F(SandboxPushService, ATokenTakenByAnotherUserDeletedOrOfARemovedAccountGetsNothingOfTheFirstUser) {
    const auto other = appapi::createUser(*sandbox, "+15555550199");
    const auto otherSession = appapi::createSession(*sandbox, other);
    auto phone = newPhone();
    registerToken(demoToken, phone);
    EXPECT_EQ(notifyUser(*sandbox, demoUser, "new_recording", "call-1"), 1);
    // The phone is signed in by the other user now: the first user's queued
    // notification stays off it, and later ones go nowhere.
    registerToken(otherSession, phone);
    EXPECT_TRUE(collect(phone).empty());
    EXPECT_EQ(notifyUser(*sandbox, demoUser, "new_recording", "call-2"), 0);
    EXPECT_EQ(notifyUser(*sandbox, other, "new_recording", "call-3"), 1);
    auto received = collect(phone);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(payloadOf(received[0])["call_id"], "call-3");

    // The messaging library deletes the token at sign-out: nothing more. Only
    // the phone can: whoever learnt the token alone turns nothing off.
    const auto unregister = [&](const json& body) {
        return test::httpsExchange(*sandbox, "POST", sandbox->baseURL() + "/push/v1/unregister", body.dump()).status;
    };
    EXPECT_EQ(unregister(json{{"token", phone.token}}), 400);
    EXPECT_EQ(unregister(json{{"token", phone.token}, {"device_key", newPhone().key}}), 403);
    EXPECT_EQ(notifyUser(*sandbox, other, "new_recording", "call-3b"), 1);
    EXPECT_EQ(unregister(json{{"token", phone.token}, {"device_key", phone.key}}), 200);
    EXPECT_TRUE(collect(phone).empty());
    EXPECT_EQ(notifyUser(*sandbox, other, "new_recording", "call-4"), 0);
    const auto retired = sendPush(*sandbox, phone.token, eventPayload("new_recording", "call-5"));
    ASSERT_FALSE(retired);
    EXPECT_EQ(retired.error().reasonText(), "Unregistered");

    // A removed account's phone hears nothing more either.
    auto second = newPhone();
    registerToken(demoToken, second);
    EXPECT_EQ(notifyUser(*sandbox, demoUser, "new_recording", "call-6"), 1);
    ASSERT_EQ(appAPI("DELETE", "/v3/account", demoToken).status, 200);
    EXPECT_TRUE(collect(second).empty());
    EXPECT_EQ(notifyUser(*sandbox, demoUser, "new_recording", "call-7"), 0);
    EXPECT_FALSE(sandbox->database().queryOne("SELECT 1 FROM push_queue WHERE user_id = ?", {demoUser}));
}

TEST_F(SandboxPushService, WhatThePushServiceDoesNotTakeIsRefusedWithItsReason) {
    struct Case {
        std::string payload;
        const char* reason;  // nullptr: taken
    };
    const std::string big = R"({"aps":{"alert":"x"},"pad":")" + std::string(maxPushPayloadBytes, 'x') + "\"}";
    for (const auto& c : std::vector<Case>{
             {R"({"aps":{"alert":{"body":"b"}},"event_type":"new_recording"})", nullptr},
             {R"({"event_type":"new_recording","call_id":"c"})", "MissingAps"},
             {R"({"aps":"alert"})", "MissingAps"},
             {R"(["aps"])", "BadPayload"},
             {R"({"aps":{})", "BadPayload"},
             {"{\"aps\":{\"alert\":\"\xff\xfe\"}}", "BadPayloadEncoding"},
             {big, "PayloadTooLarge"},
         }) {
        const auto refused = checkPushPayload(c.payload);
        if (!c.reason) {
            EXPECT_FALSE(refused) << c.payload;
        } else {
            ASSERT_TRUE(refused) << c.payload;
            EXPECT_EQ(refused->reasonText(), c.reason) << c.payload;
        }
    }
    EXPECT_LE(eventPayload("new_transcription", std::string(100, 'c')).size(), maxPushPayloadBytes);

    // A token never registered: refused to a sender; a token the service
    // never issued is refused to a device.
    const auto unknown = sendPush(*sandbox, std::string(64, 'f'), eventPayload("new_recording", "c"));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().reasonText(), "BadDeviceToken");
    EXPECT_EQ(collectReply(std::string(64, 'f'), std::string(64, 'f')).status, 400);

    // Another key (someone who learnt the token) reads nothing and drops
    // nothing, before the phone's first collect and after.
    auto phone = newPhone();
    registerToken(demoToken, phone);
    ASSERT_EQ(notifyUser(*sandbox, demoUser, "new_recording", "mine"), 1);
    const auto early = collectReply(phone.token, newPhone().key, 999999999);
    EXPECT_EQ(early.status, 403);
    EXPECT_EQ(json::parse(early.body, nullptr, false).value("reason", ""), "BadDeviceKey");
    const auto first = collect(phone);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(notifyUser(*sandbox, demoUser, "new_recording", "mine too"), 1);
    for (const auto& [body, status, reason] : std::vector<std::tuple<std::string, long, std::string>>{
             {"not json", 400, "BadPayload"},
             {R"({"after":0,"device_key":"k"})", 400, "BadDeviceToken"},
             {R"({"device_token":"a b","device_key":"k"})", 400, "BadDeviceToken"},
             {R"({"device_token":"TOKEN"})", 400, "BadDeviceKey"},
             {R"({"device_token":"TOKEN","device_key":"k k"})", 400, "BadDeviceKey"},
             {R"({"device_token":"TOKEN","device_key":"TOKEN","after":-1})", 400, "BadPayload"},
             {R"({"device_token":"TOKEN","device_key":"TOKEN","after":"1"})", 400, "BadPayload"},
             {R"({"device_token":"TOKEN","device_key":"TOKEN"})", 400, "BadDeviceToken"},
             {json{{"device_token", phone.token}, {"device_key", newPhone().key}, {"after", 999999999}}.dump(), 403,
              "BadDeviceKey"},
             {json{{"device_token", phone.token.substr(0, 63)}, {"device_key", phone.key}}.dump(), 400,
              "BadDeviceToken"},
         }) {
        // A token of the right form that the service did not issue: the
        // checks of the other members come first.
        auto sent = body;
        for (auto at = sent.find("TOKEN"); at != std::string::npos; at = sent.find("TOKEN")) {
            sent.replace(at, 5, std::string(64, 'a'));
        }
        const auto reply = test::httpsExchange(*sandbox, "POST", sandbox->baseURL() + "/push/v1/receive", sent);
        EXPECT_EQ(reply.status, status) << body;
        EXPECT_EQ(json::parse(reply.body, nullptr, false).value("reason", ""), reason) << body;
    }
    EXPECT_EQ(collect(phone, first[0]["id"].get<std::int64_t>()).size(), 1u) << "the refused collects dropped nothing";
}

// Only the phone that holds a token moves it: a stranger's PUT /v3/fcm of a
// token it learnt (from the backend, an analytics report) without the
// phone's proof, with a proof seen before (replayed, in its session or
// another), with one made with another installation's key, or with a token
// of another format leaves the owner's registration and queue; the phone's
// own proof (a new count, for the new session) moves it.
TEST_F(SandboxPushService, AStrangerWhoKnowsATokenCannotTakeIt) {
    auto phone = newPhone();
    registerToken(demoToken, phone);
    ASSERT_EQ(notifyUser(*sandbox, demoUser, "new_recording", "queued"), 1);
    const auto stranger = appapi::createUser(*sandbox, "+15555550177");
    const auto strangerSession = appapi::createSession(*sandbox, stranger);
    auto strangersPhone = newPhone();
    const auto seen = devicePushProof(phone.key, phone.token, phone.proofs, demoToken);
    struct Case {
        json body;
        int status;
        const char* answer;
    };
    for (const auto& c : std::vector<Case>{
             {json{{"push_token", phone.token}}, 400, "Missing device_proof"},
             {json{{"push_token", phone.token}, {"device_proof", seen}}, 403, "Invalid device_proof"},
             {json{{"push_token", phone.token},
                   {"device_proof", devicePushProof(strangersPhone.key, phone.token, 99, strangerSession)}},
              403, "Invalid device_proof"},
             {json{{"push_token", phone.token}, {"device_proof", "99.00"}}, 403, "Invalid device_proof"},
             {json{{"push_token", phone.token}, {"device_proof", "not a proof"}}, 403, "Invalid device_proof"},
             {json{{"push_token", "push-token-1"}, {"device_proof", seen}}, 400, "Invalid push_token"},
             {json{{"push_token", phone.token + "0"}, {"device_proof", seen}}, 400, "Invalid push_token"},
             {json{{"push_token", std::string(64, 'a')}, {"device_proof", seen}}, 400, "Unknown push_token"},
             {json{{"push_token", ""}}, 400, "Invalid push_token"},
         }) {
        const auto reply = appAPI("PUT", "/v3/fcm", strangerSession, c.body.dump());
        EXPECT_EQ(reply.status, c.status) << c.body.dump();
        EXPECT_EQ(reply.body, c.answer) << c.body.dump();
    }
    EXPECT_EQ(appAPI("PUT", "/v3/fcm", demoToken, json{{"push_token", phone.token}, {"device_proof", seen}}.dump()).body,
              "Replayed device_proof") << "the owner's own proof, seen once, is spent";
    EXPECT_EQ(notifyUser(*sandbox, stranger, "new_recording", "not for the phone"), 0);
    auto received = collect(phone);
    ASSERT_EQ(received.size(), 1u) << "the owner's queue is whole";
    EXPECT_EQ(payloadOf(received[0])["call_id"], "queued");

    // The phone itself, signed in by the other user now: it moves.
    registerToken(strangerSession, phone);
    EXPECT_EQ(notifyUser(*sandbox, demoUser, "new_recording", "gone"), 0);
    EXPECT_EQ(notifyUser(*sandbox, stranger, "new_recording", "theirs"), 1);
    // Neither token nor key stands in the clear in any table.
    for (const auto& table : sandbox->database().query("SELECT name FROM sqlite_master WHERE type = 'table'")) {
        for (const auto& row : sandbox->database().query("SELECT * FROM \"" + Database::text(table[0]) + "\"")) {
            for (const auto& value : row) {
                const auto text = Database::text(value);
                EXPECT_EQ(text.find(phone.token), std::string::npos) << Database::text(table[0]);
                EXPECT_EQ(text.find(phone.key), std::string::npos) << Database::text(table[0]);
            }
        }
    }
}

}  // namespace
