// The push service: the phone that registered a user's messaging token
// collects that user's notifications (a stored line call, a finished
// transcript, a synced calendar), once each; a token moved to another user,
// deleted or of a removed account collects nothing of the first user; and
// what the service does not take is refused with its reason.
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
    void registerToken(const std::string& session, const std::string& pushToken) {
        const auto reply = appAPI("PUT", "/v3/fcm", session, json{{"push_token", pushToken}}.dump());
        ASSERT_EQ(reply.status, 200) << reply.body;
    }
    /// What the phone holding `deviceToken` collects over HTTPS (acknowledging
    /// what it collected before).
    json collect(const std::string& deviceToken, std::int64_t after = 0) {
        const auto reply = test::httpsExchange(
            *sandbox, "POST", sandbox->baseURL() + "/push/v1/receive",
            json{{"device_token", deviceToken}, {"device_key", "key-of-" + deviceToken}, {"after", after}}.dump());
        EXPECT_EQ(reply.status, 200) << reply.body;
        auto body = json::parse(reply.body, nullptr, false);
        return body.is_object() ? body["notifications"] : json();
    }
    static json payloadOf(const json& notification) { return json::parse(notification["payload"].get<std::string>()); }

    std::int64_t demoUser = 0;
    std::string demoToken;
};

TEST_F(SandboxPushService, AStoredCallAFinishedTranscriptAndASyncedCalendarReachTheRegisteredPhoneOnce) {
    registerToken(demoToken, "a1b2c3");
    auto line = placeCall(*sandbox, std::string(appapi::demoPhoneNumber), "+18885550142");
    ASSERT_TRUE(line) << line.error();
    auto stored = endCall(*sandbox, *line, 3.0);
    ASSERT_TRUE(stored) << stored.error();

    auto received = collect("a1b2c3");
    ASSERT_EQ(received.size(), 1u) << received.dump();
    const auto payload = payloadOf(received[0]);
    EXPECT_EQ(payload["event_type"], "new_recording");
    EXPECT_EQ(payload["call_id"], stored->callID);
    EXPECT_EQ(payload["aps"]["mutable-content"], 1);
    EXPECT_TRUE(payload["aps"]["alert"]["body"].is_string());
    // Collected once: acknowledged, it is not handed out again.
    const auto first = received[0]["id"].get<std::int64_t>();
    EXPECT_TRUE(collect("a1b2c3", first).empty());
    EXPECT_TRUE(pendingPushes(*sandbox, "a1b2c3").empty());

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
    received = collect("a1b2c3", first);
    ASSERT_EQ(received.size(), 1u) << received.dump();
    EXPECT_EQ(payloadOf(received[0])["event_type"], "new_transcription");
    EXPECT_EQ(payloadOf(received[0])["call_id"], stored->callID);

    // A calendar linked (by a user who has none yet) and read in the
    // background: synced.
    const auto linker = appapi::createSession(*sandbox, appapi::createUser(*sandbox, "+15555550188"));
    registerToken(linker, "c0ffee");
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
    EXPECT_TRUE(collect("a1b2c3", received[0]["id"].get<std::int64_t>()).empty());
    received = collect("c0ffee");
    ASSERT_EQ(received.size(), 1u) << received.dump();
    EXPECT_EQ(payloadOf(received[0])["event_type"], "calendar_events_synced");
    EXPECT_FALSE(payloadOf(received[0]).contains("call_id"));
}

TEST_F(SandboxPushService, ATokenTakenByAnotherUserDeletedOrOfARemovedAccountGetsNothingOfTheFirstUser) {
    const auto other = appapi::createUser(*sandbox, "+15555550199");
    const auto otherSession = appapi::createSession(*sandbox, other);
    registerToken(demoToken, "0a0b");
    EXPECT_EQ(notifyUser(*sandbox, demoUser, "new_recording", "call-1"), 1);
    // The phone is signed in by the other user now: the first user's queued
    // notification stays off it, and later ones go nowhere.
    registerToken(otherSession, "0a0b");
    EXPECT_TRUE(collect("0a0b").empty());
    EXPECT_EQ(notifyUser(*sandbox, demoUser, "new_recording", "call-2"), 0);
    EXPECT_EQ(notifyUser(*sandbox, other, "new_recording", "call-3"), 1);
    auto received = collect("0a0b");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(payloadOf(received[0])["call_id"], "call-3");

    // The messaging library deletes the token at sign-out: nothing more. Only
    // the phone can: whoever learnt the token alone turns nothing off.
    const auto unregister = [&](const json& body) {
        return test::httpsExchange(*sandbox, "POST", sandbox->baseURL() + "/push/v1/unregister", body.dump()).status;
    };
    EXPECT_EQ(unregister(json{{"token", "0a0b"}}), 400);
    EXPECT_EQ(unregister(json{{"token", "0a0b"}, {"device_key", "stolen"}}), 403);
    EXPECT_EQ(notifyUser(*sandbox, other, "new_recording", "call-3b"), 1);
    EXPECT_EQ(unregister(json{{"token", "0a0b"}, {"device_key", "key-of-0a0b"}}), 200);
    EXPECT_TRUE(collect("0a0b").empty());
    EXPECT_EQ(notifyUser(*sandbox, other, "new_recording", "call-4"), 0);
    const auto retired = sendPush(*sandbox, "0a0b", eventPayload("new_recording", "call-5"));
    ASSERT_FALSE(retired);
    EXPECT_EQ(retired.error().reasonText(), "Unregistered");

    // A removed account's phone hears nothing more either.
    registerToken(demoToken, "0c0d");
    EXPECT_EQ(notifyUser(*sandbox, demoUser, "new_recording", "call-6"), 1);
    ASSERT_EQ(appAPI("DELETE", "/v3/account", demoToken).status, 200);
    EXPECT_TRUE(collect("0c0d").empty());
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

    // A token never registered: refused to a sender, nothing for a device.
    const auto unknown = sendPush(*sandbox, "ffff", eventPayload("new_recording", "c"));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().reasonText(), "BadDeviceToken");
    EXPECT_TRUE(collect("ffff").empty());

    // The phone that collected for a token first holds it: another key
    // (someone who learnt the token) reads nothing and drops nothing.
    registerToken(demoToken, "feed");
    ASSERT_EQ(notifyUser(*sandbox, demoUser, "new_recording", "mine"), 1);
    const auto first = collect("feed");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(notifyUser(*sandbox, demoUser, "new_recording", "mine too"), 1);
    for (const auto& [body, status, reason] : std::vector<std::tuple<std::string, long, std::string>>{
             {"not json", 400, "BadPayload"},
             {R"({"after":0,"device_key":"k"})", 400, "BadDeviceToken"},
             {R"({"device_token":"a b","device_key":"k"})", 400, "BadDeviceToken"},
             {R"({"device_token":"ab"})", 400, "BadDeviceKey"},
             {R"({"device_token":"ab","device_key":"k k"})", 400, "BadDeviceKey"},
             {R"({"device_token":"ab","device_key":"k","after":-1})", 400, "BadPayload"},
             {R"({"device_token":"ab","device_key":"k","after":"1"})", 400, "BadPayload"},
             {R"({"device_token":"feed","device_key":"stolen","after":999999999})", 403, "BadDeviceKey"},
         }) {
        const auto reply = test::httpsExchange(*sandbox, "POST", sandbox->baseURL() + "/push/v1/receive", body);
        EXPECT_EQ(reply.status, status) << body;
        EXPECT_EQ(json::parse(reply.body, nullptr, false).value("reason", ""), reason) << body;
    }
    EXPECT_EQ(collect("feed", first[0]["id"].get<std::int64_t>()).size(), 1u) << "the refused collect dropped nothing";
    EXPECT_EQ(appAPI("PUT", "/v3/fcm", demoToken, R"({"push_token":"with space"})").status, 400);
    EXPECT_EQ(appAPI("PUT", "/v3/fcm", demoToken, R"({"push_token":""})").status, 400);
}

}  // namespace
