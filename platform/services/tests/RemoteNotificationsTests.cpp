// The device's side of remote notifications: what reaches the app in the
// foreground and what waits in the list in the background, the service
// extension's content and its time limit, the payloads the device drops,
// and the phone's connection to the push service (the sandbox) with the
// messaging library's token and its deletion.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/app/Application.hpp"
#include "platform/core/Console.hpp"
#include "platform/security/Keychain.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/services/FirebaseMessaging.hpp"
#include "platform/services/RemoteNotifications.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/NotificationBanners.hpp"
#include "platform/uikit/UIEffectLog.hpp"
#include "sandbox/PushService.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace svc = platform::services;

namespace {

using platform::JSONNode;
using svc::RemoteDelivery;

// Presents everything but "silent" event types; records what it is asked.
class RecordingApp : public svc::UserNotificationCenterDelegate {
public:
    // Every notification the app was asked about, in order, including those it declined, so its
    // size counts questions and not banners.
    std::vector<svc::UserNotification> asked;
    void willPresent(const svc::UserNotification& n, std::function<void(unsigned)> completion) override {
        asked.push_back(n);
        const auto* type = n.userInfo.find("event_type");
        // The whole && chain is the condition, so a missing or non-text event_type falls to 7.
        // That sets the three lowest option bits, and 0 sets none, which declines the
        // notification.
        completion(type && type->stringValue() && *type->stringValue() == "silent" ? 0 : 7);
    }
    void didReceive(const svc::UserNotification&, std::optional<std::string>) override {}
};

// Titles the requests it is told to at once, the others when its time
// expires (or never); counts the objects made.
class FakeExtension : public svc::NotificationServiceExtension {
public:
    // Static because the delivery makes the objects through a factory and a test has no hold on
    // them. The counts last as long as the process, so SetUp sets them back to zero.
    static inline int made = 0;
    static inline int expired = 0;
    // When false, the object stays silent at its time limit too, which leaves the notification as
    // it arrived.
    bool answersAtExpiry = true;
    FakeExtension() { ++made; }
    void didReceive(const svc::UserNotification& request,
                    std::function<void(const svc::UserNotification&)> handler) override {
        // The handler and the content are stored before the choice below, because the expiry call
        // brings no arguments and has to answer with them.
        handler_ = handler;
        content_ = request;
        content_.title = "Titled";
        // Changed on purpose: the tests check that the app still reads the event type that was
        // sent.
        content_.userInfo = JSONNode::object({{"event_type", JSONNode("changed")}});
        const auto* type = request.userInfo.find("event_type");
        // The comparison is exact, so "New_Recording" and "logout" are not answered here and wait
        // for the time limit.
        if (type && type->stringValue() && *type->stringValue() == "new_recording") handler(content_);
    }
    void serviceExtensionTimeWillExpire() override {
        ++expired;
        // handler_ is empty until didReceive has run, so expiry may only follow a request.
        if (answersAtExpiry) handler_(content_);
    }

private:
    std::function<void(const svc::UserNotification&)> handler_;
    svc::UserNotification content_;
};

// Gives deliver() the parsed form it takes, so these tests do not pass through readPushPayload,
// which has a test of its own below.
JSONNode payload(std::string_view text) { return platform::JSONSerialization::jsonObject(text); }

class RemoteNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The notification centre is shared by the process, so each test puts its own app in place
        // of whatever was there before.
        svc::UserNotificationCenter::current().delegate = app;
        FakeExtension::made = FakeExtension::expired = 0;
    }
    // Returns a vector by value, so a list taken earlier does not change with later deliveries.
    std::vector<svc::UserNotification> listed() { return svc::UserNotificationCenter::current().deliveredNotifications(); }

    platform::test::World world;
    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
};

TEST_F(RemoteNotificationsTest, TheForegroundAppDecidesTheBackgroundListsWhatHasAnAlert) {
    EXPECT_EQ(svc::RemoteNotifications::deliver("a", payload(R"({"aps":{"alert":"Body"},"event_type":"x"})")),
              RemoteDelivery::presented);
    EXPECT_EQ(svc::RemoteNotifications::deliver("b", payload(R"({"aps":{"alert":"B"},"event_type":"silent"})")),
              RemoteDelivery::notPresented);
    // Both notifications were put to the app, although it declined the second.
    ASSERT_EQ(app->asked.size(), 2u);
    EXPECT_EQ(app->asked[0].body, "Body");

    // From here on "c" carries the same event type as "b", which the app declined. It is listed
    // now because nobody asks the app.
    platform::app::Application::shared()->enterBackground();
    EXPECT_EQ(svc::RemoteNotifications::deliver(
                  "c", payload(R"({"aps":{"alert":{"title":"T","body":"B"}},"event_type":"silent"})")),
              RemoteDelivery::listed);
    EXPECT_EQ(svc::RemoteNotifications::deliver("d", payload(R"({"aps":{"badge":1},"event_type":"x"})")),
              RemoteDelivery::silent);
    // The badge is applied although "d" has no alert and never enters the list.
    EXPECT_EQ(platform::app::Application::shared()->applicationIconBadgeNumber(), 1);
    EXPECT_EQ(app->asked.size(), 2u) << "the app is not asked in the background";
    const auto shown = listed();
    // Only "a" and "c" remain: "b" was declined and "d" had nothing to show.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].identifier, "a");
    EXPECT_EQ(shown[1].identifier, "c");
    EXPECT_EQ(shown[1].title, "T");

    svc::UserNotificationCenter::current().delegate.reset();
    // The app is asked in the foreground, so this is where a missing delegate shows as noApp.
    platform::app::Application::shared()->enterForeground();
    EXPECT_EQ(svc::RemoteNotifications::deliver("e", payload(R"({"aps":{"alert":"x"}})")), RemoteDelivery::noApp);
}

TEST_F(RemoteNotificationsTest, TheExtensionTitlesAMutableNotificationWithinItsTimeOrItShowsAsItArrived) {
    // A factory, not an object: it is called again for each request that qualifies, which is what
    // the count of objects made checks.
    svc::RemoteNotifications::setServiceExtension([] { return std::make_shared<FakeExtension>(); });
    // Titled at once; the payload the app reads stays as it arrived.
    EXPECT_EQ(svc::RemoteNotifications::deliver(
                  "r", payload(R"({"aps":{"alert":"b","mutable-content":1},"event_type":"new_recording"})")),
              RemoteDelivery::presented);
    ASSERT_EQ(app->asked.size(), 1u);
    EXPECT_EQ(app->asked[0].title, "Titled");
    EXPECT_EQ(*app->asked[0].userInfo.find("event_type")->stringValue(), "new_recording");

    // Not marked mutable, or without an alert: no extension.
    svc::RemoteNotifications::deliver("n", payload(R"({"aps":{"alert":"b"},"event_type":"new_recording"})"));
    svc::RemoteNotifications::deliver("s", payload(R"({"aps":{"mutable-content":1},"event_type":"new_recording"})"));
    EXPECT_EQ(FakeExtension::made, 1);
    // The two without an extension still reached the app: "r", "n" and "s" make three questions.
    ASSERT_EQ(app->asked.size(), 3u);
    EXPECT_EQ(app->asked[1].title, "");

    // An extension that does not hand back in time: told at 30 s, its
    // content then shows; one that hands back nothing even then: as arrived.
    EXPECT_EQ(svc::RemoteNotifications::deliver(
                  "l", payload(R"({"aps":{"alert":"b","mutable-content":1},"event_type":"New_Recording"})")),
              RemoteDelivery::withExtension);
    // The two steps add up to 30,000 ms. The first stops 100 ms short, where nothing may have
    // happened yet, and the second reaches the limit exactly.
    world.advance(std::chrono::milliseconds(29900));
    EXPECT_EQ(app->asked.size(), 3u);
    EXPECT_EQ(FakeExtension::expired, 0);
    world.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(FakeExtension::expired, 1);
    ASSERT_EQ(app->asked.size(), 4u);
    // The title can only have come from the expiry call, since the event type kept didReceive from
    // answering.
    EXPECT_EQ(app->asked[3].title, "Titled");

    // Replaces the first factory for later requests; its objects never answer, which leaves the
    // fallback to the notification as sent.
    svc::RemoteNotifications::setServiceExtension([] {
        auto extension = std::make_shared<FakeExtension>();
        extension->answersAtExpiry = false;
        return extension;
    });
    // In the background the result goes straight to the list, where the test can read it without
    // the app's answer playing a part.
    platform::app::Application::shared()->enterBackground();
    EXPECT_EQ(svc::RemoteNotifications::deliver(
                  "x", payload(R"({"aps":{"alert":"as sent","mutable-content":1},"event_type":"logout"})")),
              RemoteDelivery::withExtension);
    world.advance(std::chrono::seconds(31));
    // One object each for "r", "l" and "x"; "n" and "s" made none.
    EXPECT_EQ(FakeExtension::made, 3) << "one extension object per request";
    const auto shown = listed();
    ASSERT_FALSE(shown.empty());
    // The list still holds the notifications presented earlier in this test, so the newest is read
    // from the end.
    EXPECT_EQ(shown.back().identifier, "x");
    EXPECT_EQ(shown.back().title, "");
    EXPECT_EQ(shown.back().body, "as sent");
}

// An extension that changes every field it sees: what shows is its
// content, drawn as a payload's texts are; the payload stays as it came.
class RewritingExtension : public svc::NotificationServiceExtension {
public:
    // Holds the request as the extension received it, before any change. Static for the same
    // reason as the counters above: the test never gets the object itself.
    static inline std::optional<svc::UserNotification> seen;
    void didReceive(const svc::UserNotification& request,
                    std::function<void(const svc::UserNotification&)> handler) override {
        seen = request;
        auto changed = request;
        // The length is needed because the text contains a NUL: without it the string would end
        // after the 9 characters of "New\ttitle". The 12 are those 9, the NUL, the bell, and the
        // literal's own closing NUL.
        changed.title = std::string("New\ttitle\0\x07", 12);
        // A carriage return and line feed count as one break, so a single space is expected
        // between the words.
        changed.subtitle = "Sub\r\ntitle";
        // Unlike a title, a body keeps its line break; the control character at the end is not
        // drawn.
        changed.body = "Line one\nline two\u0085";
        changed.badge = badge;
        changed.sound = svc::NotificationSound{"alarm.caf", true, 0.3};
        changed.threadIdentifier = "transcripts";
        changed.categoryIdentifier = "TRANSCRIPT";
        changed.userInfo = JSONNode::object({{"event_type", JSONNode("changed")}});
        handler(changed);
    }
    void serviceExtensionTimeWillExpire() override {}
    // Static so that the test can change what the next extension object answers between two
    // deliveries.
    static inline std::optional<long> badge = 7;
};

TEST_F(RemoteNotificationsTest, TheExtensionSeesAndMayChangeEveryFieldThatShows) {
    svc::RemoteNotifications::setServiceExtension([] { return std::make_shared<RewritingExtension>(); });
    const auto text = R"({"aps":{"alert":{"title":"T","subtitle":"S","body":"B"},"badge":2,"sound":"default",)"
                      R"("thread-id":"calls","category":"CALL","mutable-content":1},"event_type":"new_recording"})";
    EXPECT_EQ(svc::RemoteNotifications::deliver("r", payload(text)), RemoteDelivery::presented);
    ASSERT_TRUE(RewritingExtension::seen);
    const auto& seen = *RewritingExtension::seen;
    // Compares five fields at once. The literals are lvalues, so std::tie can bind them, and each
    // pair is compared as a string with text, not by address.
    EXPECT_EQ(std::tie(seen.title, seen.subtitle, seen.body, seen.threadIdentifier, seen.categoryIdentifier),
              std::tie("T", "S", "B", "calls", "CALL"));
    EXPECT_EQ(seen.badge, 2);
    // Leaves the other fields at their defaults, which must match what a sound given as a bare
    // name reads as.
    EXPECT_EQ(seen.sound, svc::NotificationSound{"default"});
    ASSERT_EQ(listed().size(), 1u);
    // Copied on purpose: listed() returns a temporary, and a reference into it would dangle after
    // this line.
    const auto shown = listed()[0];
    EXPECT_EQ(shown.title, "New title");
    EXPECT_EQ(shown.subtitle, "Sub title");
    EXPECT_EQ(shown.body, "Line one\nline two");
    EXPECT_EQ(shown.badge, 7);
    // The extension's 7 wins over the 2 in the payload, both on the notification and on the icon.
    EXPECT_EQ(platform::app::Application::shared()->applicationIconBadgeNumber(), 7);
    EXPECT_EQ(shown.sound, (svc::NotificationSound{"alarm.caf", true, 0.3}));
    EXPECT_EQ(shown.threadIdentifier, "transcripts");
    EXPECT_EQ(shown.categoryIdentifier, "TRANSCRIPT");
    EXPECT_EQ(shown.userInfo, payload(text)) << "the payload the app reads is as it came";

    // A badge below 0 from the extension sets none.
    RewritingExtension::badge = -3;
    svc::RemoteNotifications::deliver("s", payload(text));
    EXPECT_FALSE(listed().back().badge);
    // The payload asks for 2 and the extension for -3, and neither is applied: a refused badge
    // does not fall back to the one that was sent, and the icon keeps 7.
    EXPECT_EQ(platform::app::Application::shared()->applicationIconBadgeNumber(), 7);
    // The value is static and would otherwise stay at -3 for tests that run later in the process.
    RewritingExtension::badge = 7;
}

TEST_F(RemoteNotificationsTest, WhatTheAppAnswersDrawsTheBannerSetsTheBadgeAndPlaysTheSound) {
    // Has to come before the first delivery, since the banner checks below depend on it.
    platform::ui::NotificationBanners::install();
    auto& application = *platform::app::Application::shared();
    // A starting value different from those in the payloads, so that the 5 below must come from
    // the delivery.
    application.setApplicationIconBadgeNumber(3);
    EXPECT_EQ(svc::RemoteNotifications::deliver(
                  "a", payload(R"({"aps":{"alert":{"title":"T","subtitle":"S","body":"B"},"badge":5,"sound":"default"}})")),
              RemoteDelivery::presented);
    EXPECT_EQ(application.applicationIconBadgeNumber(), 5);
    const auto banner = platform::ui::NotificationBanners::shown();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->title, "T");
    EXPECT_EQ(banner->subtitle, "S");
    EXPECT_EQ(banner->body, "B");
    const auto sounds = platform::ui::UIEffectLog::records("notification.sound");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].field("name"), "default");
    ASSERT_EQ(listed().size(), 1u);
    EXPECT_EQ(listed()[0].subtitle, "S");

    // Nothing to show: the app still decides (and acts), a badge of 0
    // clears the icon's, and nothing is drawn or listed.
    EXPECT_EQ(svc::RemoteNotifications::deliver("b", payload(R"({"aps":{"badge":0},"event_type":"x"})")),
              RemoteDelivery::silent);
    EXPECT_EQ(svc::RemoteNotifications::deliver("c", payload(R"({"aps":{"content-available":1},"event_type":"x"})")),
              RemoteDelivery::silent);
    // "b" and "c" were put to the app as well, although they came back as silent.
    EXPECT_EQ(app->asked.size(), 3u);
    EXPECT_EQ(application.applicationIconBadgeNumber(), 0);
    EXPECT_EQ(listed().size(), 1u);
    // Counts banners queued behind the one on screen, so the one from "a" is not included.
    EXPECT_EQ(platform::ui::NotificationBanners::waiting(), 0u);

    // Not presented: no banner, no list, no badge.
    EXPECT_EQ(svc::RemoteNotifications::deliver("d", payload(R"({"aps":{"alert":"x","badge":9},"event_type":"silent"})")),
              RemoteDelivery::notPresented);
    EXPECT_EQ(application.applicationIconBadgeNumber(), 0);
    EXPECT_EQ(platform::ui::NotificationBanners::waiting(), 0u);

    // Taken off the list, its banner goes too.
    svc::UserNotificationCenter::current().removeAllDeliveredNotifications();
    EXPECT_FALSE(platform::ui::NotificationBanners::shown());

    // In the background the badge and sound apply all the same.
    application.enterBackground();
    EXPECT_EQ(svc::RemoteNotifications::deliver("e", payload(R"({"aps":{"badge":2,"sound":"ping.caf"}})")),
              RemoteDelivery::silent);
    EXPECT_EQ(application.applicationIconBadgeNumber(), 2);
    // One from "a" and one from "e"; the deliveries between them carried no sound.
    EXPECT_EQ(platform::ui::UIEffectLog::records("notification.sound").size(), 2u);
    EXPECT_FALSE(platform::ui::NotificationBanners::shown()) << "no banner over the app in the background";
}

// The app may keep the presentation question's completion and answer
// later: the notification is presented then, once.
class LateApp : public svc::UserNotificationCenterDelegate {
public:
    std::vector<std::function<void(unsigned)>> waiting;
    void willPresent(const svc::UserNotification&, std::function<void(unsigned)> completion) override {
        // Keeping the completion without calling it lets deliver() return before there is an
        // answer, which it reports as answerWaits.
        waiting.push_back(std::move(completion));
    }
    void didReceive(const svc::UserNotification&, std::optional<std::string>) override {}
};

TEST_F(RemoteNotificationsTest, AnAnswerGivenLaterPresentsTheNotificationThen) {
    platform::ui::NotificationBanners::install();
    auto late = std::make_shared<LateApp>();
    svc::UserNotificationCenter::current().delegate = late;
    EXPECT_EQ(svc::RemoteNotifications::deliver("a", payload(R"({"aps":{"alert":"Later","badge":2},"event_type":"x"})")),
              RemoteDelivery::answerWaits);
    EXPECT_TRUE(listed().empty());
    ASSERT_EQ(late->waiting.size(), 1u);
    // A copy of the stored function, called twice below. The second call asks for the alert alone
    // and must change nothing.
    auto answer = late->waiting[0];
    answer(svc::NotificationOptions::alert | svc::NotificationOptions::badge);
    answer(svc::NotificationOptions::alert);
    // Gives work queued by either answer a chance to run before counting, so that a second
    // presentation would show up here.
    world.advance(std::chrono::milliseconds(10));
    ASSERT_EQ(listed().size(), 1u) << "presented once";
    EXPECT_EQ(listed()[0].body, "Later");
    EXPECT_EQ(platform::ui::NotificationBanners::shown()->body, "Later");
    EXPECT_EQ(platform::app::Application::shared()->applicationIconBadgeNumber(), 2);
    svc::UserNotificationCenter::current().delegate.reset();
    EXPECT_EQ(svc::RemoteNotifications::deliver("b", payload(R"({"aps":{"alert":"x"}})")), RemoteDelivery::noApp);
}

TEST_F(RemoteNotificationsTest, AMalformedPayloadReachesNothingAndItsErrorIsLogged) {
    // Must exist before the first delivery, as only output written while it stands can be found in
    // it.
    platform::console::Capture console;
    // Each payload has an event type or texts that might pass alone, but one bad key drops the
    // whole notification. The badge case comes last, so the message checked at the end names
    // aps.badge.
    for (const auto* text : {R"({"aps":"x","event_type":"calendar_events_synced"})",
                             R"({"aps":{"alert":{"title":5,"body":null}}})", R"({"aps":{"alert":[1]}})",
                             R"({"aps":{"alert":"x","badge":-4}})"}) {
        EXPECT_EQ(svc::RemoteNotifications::deliver("m", payload(text)), RemoteDelivery::dropped) << text;
    }
    EXPECT_TRUE(app->asked.empty());
    EXPECT_TRUE(listed().empty());
    const auto error = svc::RemoteNotifications::lastDropped();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), static_cast<long>(svc::PushPayloadError::malformed));
    EXPECT_TRUE(console.contains("Dropped the remote notification m: The payload's \u201Caps.badge\u201D"))
        << "logged";
}

TEST_F(RemoteNotificationsTest, FiftyInASecondAreEachListedAndTheirBannersQueue) {
    platform::ui::NotificationBanners::install();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(svc::RemoteNotifications::deliver(
                      "n" + std::to_string(i),
                      payload(R"({"aps":{"alert":{"title":"Call )" + std::to_string(i) + R"("}},"event_type":"x"})")),
                  RemoteDelivery::presented);
        // Fifty steps of 20 ms make the one second of the test's name.
        world.advance(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(listed().size(), 50u);
    for (const auto& n : listed()) EXPECT_FALSE(n.title.empty());
    // After a whole second the first banner is still on screen, and later ones wait instead of
    // replacing it.
    EXPECT_EQ(platform::ui::NotificationBanners::shown()->title, "Call 0");
    // Forty-nine came behind the first, and the queue stops at its limit. The list above still
    // holds all fifty, so a banner that finds no room costs no notification.
    EXPECT_EQ(platform::ui::NotificationBanners::waiting(), platform::ui::NotificationBanners::maxWaiting);
}

TEST(PushPayload, TheDeviceDropsWhatNoNotificationCarries) {
    // An empty error means that the text must be accepted.
    struct Case {
        std::string text;
        std::optional<svc::PushPayloadError> error;
    };
    // The padded text exceeds the limit by the 10 characters around its padding. In the next one
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 cannot continue it. "[1]" is valid JSON and
    // is refused for not being an object, with the same error as the text that is cut off.
    for (const auto& c : std::vector<Case>{
             {R"({"aps":{"alert":"x"}})", std::nullopt},
             {R"({"event_type":"new_recording"})", std::nullopt},
             {R"({"pad":")" + std::string(svc::maxPushPayloadBytes, 'x') + "\"}", svc::PushPayloadError::tooLarge},
             {"{\"aps\":{\"alert\":\"\xc3\x28\"}}", svc::PushPayloadError::notUTF8},
             {"[1]", svc::PushPayloadError::notJSONObject},
             {"{\"aps\":", svc::PushPayloadError::notJSONObject},
         }) {
        const auto read = svc::readPushPayload(c.text);
        if (!c.error) {
            EXPECT_TRUE(read) << c.text;
        } else {
            ASSERT_FALSE(read) << c.text;
            EXPECT_EQ(read.error().domain(), svc::PushPayloadErrorDomain);
            EXPECT_EQ(read.error().code(), static_cast<long>(*c.error)) << c.text;
        }
    }
}

// Runs the whole path of a push: the phone registers and gets a token from the sandbox, the
// backend side records that token for a user, a message is sent to it, and the phone collects it
// and asks the app. The endpoint is set only once the sandbox is running, and the app is the same
// recording delegate as in the tests above.
class PushServiceAgainstSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox.start(world);
        svc::PushServiceConnection::shared().setEndpoint(sandbox->baseURL());
        svc::UserNotificationCenter::current().delegate = app;
        // Dereferenced unchecked, so the sandbox's data must contain a user with this number.
        demoUser = *quorvo::sandbox::test::userWithPhoneNumber(*sandbox, "+15555550100");
    }
    /// The device registers; the messaging library's token for it.
    std::string registerDevice() {
        // Set before registering, because the device token is handed to this callback and the
        // messaging library knows nothing of it until then.
        svc::PushRegistration::shared().didRegisterForRemoteNotifications = [](platform::Data token) {
            svc::Messaging::messaging().setAPNSToken(std::move(token));
        };
        svc::PushRegistration::shared().registerForRemoteNotifications();
        // The first registration asks the push service over HTTPS.
        for (int i = 0; i < 200 && !svc::Messaging::messaging().apnsToken(); ++i) world.runUntilIdle();
        std::optional<std::string> token;
        // The answer comes through a callback, so the world runs once more before the result is
        // read; an error leaves the token empty and the function returns "".
        svc::Messaging::messaging().token([&](auto t, auto) { token = t; });
        world.runUntilIdle();
        return token.value_or("");
    }
    void collect() {
        // Asks only when enough time has passed since the last time. Nothing reports that a
        // collection is over, so the world is run a fixed number of rounds either way.
        svc::PushServiceConnection::shared().collectIfDue();
        for (int i = 0; i < 50; ++i) world.runUntilIdle();
    }

    platform::test::World world;
    quorvo::sandbox::test::TrustedSandbox sandbox;
    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
    std::int64_t demoUser = 0;
};

TEST_F(PushServiceAgainstSandbox, ThePhoneCollectsWhatTheBackendSentToItsTokenOnceAndNothingAfterTheTokenIsDeleted) {
    std::optional<platform::Error> early;
    // Asked before any registration, so the library has no device token to answer for.
    svc::Messaging::messaging().token([&](auto, auto error) { early = error; });
    world.runUntilIdle();
    ASSERT_TRUE(early);
    EXPECT_EQ(early->code(), svc::MessagingErrorMissingDeviceToken);

    // What an earlier build left in the container (the token and key in the
    // clear) goes at the first registration.
    const auto oldFile = world.containerRoot() / "Library" / "PushRegistration" / "device-token.json";
    std::filesystem::create_directories(oldFile.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // registration looks for it.
    std::ofstream(oldFile) << R"({"token":"00","key":"11"})";
    const auto token = registerDevice();
    EXPECT_FALSE(std::filesystem::exists(oldFile));
    // The library's token is the device token in hexadecimal: 64 digits for 32 bytes.
    ASSERT_EQ(token, svc::PushRegistration::shared().deliveredToken()->hexString());
    ASSERT_EQ(token.size(), 64u);
    // Kept with the installation: the next registration is the same device,
    // with the same key, which is not the token the backend learns.
    const auto key = svc::PushRegistration::shared().deviceKey();
    EXPECT_EQ(registerDevice(), token);
    EXPECT_EQ(svc::PushRegistration::shared().deviceKey(), key);
    EXPECT_NE(key, token);
    // The push service issued both, to this phone: the key is the token's.
    EXPECT_EQ(quorvo::sandbox::pushDeviceKey(*sandbox, token), key);
    // They live in the keychain, never in a file of the container.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(world.containerRoot())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration; the empty
        // braces stand for the end-of-stream iterator.
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(bytes.find(key), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find(token), std::string::npos) << entry.path();
    }
    bool inKeychain = false;
    for (const auto& item : platform::security::Keychain::shared()->items()) {
        const std::string bytes(item.data.bytes().begin(), item.data.bytes().end());
        // Searches inside each item's bytes and does not expect an item equal to the key, so it
        // holds even if the key is stored with other data.
        inKeychain = inKeychain || bytes.find(key) != std::string::npos;
    }
    EXPECT_TRUE(inKeychain);

    // The app uploads it with the phone's proof, for its session.
    const auto session = quorvo::sandbox::test::createSession(*sandbox, demoUser);
    // The proof is made for this token and this session together, so the session has to exist
    // first.
    const auto proof = svc::Messaging::messaging().deviceProof(token, session);
    ASSERT_TRUE(proof);
    EXPECT_FALSE(svc::Messaging::messaging().deviceProof(std::string(64, 'a'), session))
        << "no proof for a token that is not this installation's";
    // The result is an optional refusal, so false means that the registration was accepted.
    EXPECT_FALSE(quorvo::sandbox::registerPushTokenWithProof(*sandbox, demoUser, token, *proof, session));
    // The same proof a second time is refused, although token, user and session are unchanged.
    EXPECT_EQ(quorvo::sandbox::registerPushTokenWithProof(*sandbox, demoUser, token, *proof, session),
              quorvo::sandbox::PushProofRefusal::replayed);
    EXPECT_FALSE(quorvo::sandbox::registerPushTokenWithProof(*sandbox, demoUser, token,
                                                             *svc::Messaging::messaging().deviceProof(token, session), session))
        << "the next proof counts higher";
    // The token was registered twice by now, yet the message goes to one device: registering again
    // does not add a second.
    ASSERT_EQ(quorvo::sandbox::notifyUser(*sandbox, demoUser, "new_recording", "demo-call-01"), 1);
    collect();
    ASSERT_EQ(app->asked.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this tests for the
    // prefix.
    EXPECT_EQ(app->asked[0].identifier.rfind("remote-", 0), 0u);
    EXPECT_EQ(*app->asked[0].userInfo.find("call_id")->stringValue(), "demo-call-01");
    EXPECT_EQ(svc::PushServiceConnection::shared().collected(), 1);

    // Within a second nothing is asked; later, nothing is handed out twice.
    ASSERT_EQ(quorvo::sandbox::notifyUser(*sandbox, demoUser, "new_transcription", "demo-call-02"), 1);
    // The clock has not been advanced since the last collection, so no request is due and the
    // message stays at the push service until the next one.
    collect();
    EXPECT_EQ(app->asked.size(), 1u);
    world.advance(std::chrono::seconds(1));
    collect();
    ASSERT_EQ(app->asked.size(), 2u);
    // This collection is due as well, but there is nothing new to hand out, so the count has to
    // stay at two.
    world.advance(std::chrono::seconds(1));
    collect();
    EXPECT_EQ(app->asked.size(), 2u);

    // Signed out: the token is deleted at the push service.
    std::optional<std::optional<platform::Error>> deleted;
    svc::Messaging::messaging().deleteToken([&](auto error) { deleted = error; });
    for (int i = 0; i < 50 && !deleted; ++i) world.runUntilIdle();
    ASSERT_TRUE(deleted);
    EXPECT_FALSE(*deleted);
    // No device is left to send to: deleting the token on the phone also ends the backend's
    // registration, without a separate call to it.
    EXPECT_EQ(quorvo::sandbox::notifyUser(*sandbox, demoUser, "new_recording", "demo-call-03"), 0);
}

}  // namespace
