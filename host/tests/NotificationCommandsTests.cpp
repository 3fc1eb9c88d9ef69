// The host's notification commands against the notification-centre and
// push-registration stand-ins, with a small app delegate of their own.
#include <gmock/gmock.h>

#include <sstream>

#include "Payload.hpp"
#include "PushDelivery.hpp"
#include "host/CommandInterpreter.hpp"
#include "platform/app/Application.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/foundation/JSONWriter.hpp"
#include "platform/services/UserNotifications.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/UIDriver.hpp"

namespace quorvo::host {
namespace {

namespace svc = platform::services;
using ::testing::HasSubstr;
using Outcome = CommandInterpreter::Outcome;

// Presents everything but "calendar_events_synced"; records the taps.
class RecordingAppDelegate : public svc::UserNotificationCenterDelegate {
public:
    // Payloads as JSON text, in the order the app was asked about them.
    std::vector<std::string> presented;
    std::vector<std::pair<std::string, std::string>> opened;  // identifier, action

    // Called for a push that arrives while the app is in the foreground. The payload is recorded
    // before the answer is given, so a push the app declines is listed in presented as well.
    void willPresent(const svc::UserNotification& n, std::function<void(unsigned)> completion) override {
        // A payload may lack the field, and find then gives a null pointer; the condition below
        // checks the pointer and the text before comparing.
        const auto* type = n.userInfo.isObject() ? n.userInfo.find("event_type") : nullptr;
        presented.push_back(platform::JSONWriter::write(n.userInfo));
        // The answer decides what the push command reports: 7 leads to "presented" and 0 to "not
        // presented".
        completion(type && type->stringValue() && *type->stringValue() == "calendar_events_synced" ? 0 : 7);
    }
    void didReceive(const svc::UserNotification& n, std::optional<std::string> action) override {
        // A missing action is recorded as "-", which keeps it apart from the identifiers of the
        // default and dismiss actions.
        opened.emplace_back(n.identifier, action.value_or("-"));
    }
};

class NotificationCommandsTest : public ::testing::Test {
protected:
    // Runs once the members exist, so app can be installed. The fixture's shared pointer keeps the
    // delegate alive for the whole test.
    void SetUp() override { svc::UserNotificationCenter::current().delegate = app; }
    // Runs the text as a script file would run, under the name push.txt. It returns 0 when the
    // lines succeeded; the callers print err when it does not.
    int script(const std::string& text) {
        std::istringstream in(text);
        return commands.runScript(in, "push.txt");
    }

    // Members are built in this order and destroyed in reverse. The world comes first so that it
    // outlives the rest, and commands follows the driver and the streams it is constructed with.
    platform::test::World world;
    platform::ui::test::Driver ui;
    std::ostringstream out, err;
    CommandInterpreter commands{ui, out, err};
    std::shared_ptr<RecordingAppDelegate> app = std::make_shared<RecordingAppDelegate>();
};

TEST_F(NotificationCommandsTest, APushReachesTheAppAndADeliveredOneCanBeOpened) {
    // Four pushes cover the outcomes: presented, declined by the app, nothing to show, and
    // malformed. The third uses the KEY=VALUE form, where quotes round "call_id=call 8" keep the
    // space inside one argument and the result is a flat object without "aps".
    ASSERT_EQ(script("push {\"aps\":{\"alert\":\"Ready\",\"badge\":4},\"event_type\":\"new_recording\",\"call_id\":\"call 7\"}\n"
                     "push {\"aps\":{\"alert\":\"Synced\"},\"event_type\":\"calendar_events_synced\",\"n\":1}\n"
                     "push event_type=calendar_events_synced \"call_id=call 8\"\n"
                     "push {\"aps\":{\"alert\":{\"title\":5}},\"event_type\":\"new_recording\"}\n"
                     "notifications\n"
                     "pushTap\n"),
              0)
        << err.str();
    EXPECT_EQ(app->presented,
              (std::vector<std::string>{R"({"aps":{"alert":"Ready","badge":4},"event_type":"new_recording","call_id":"call 7"})",
                                        R"({"aps":{"alert":"Synced"},"event_type":"calendar_events_synced","n":1})",
                                        R"({"event_type":"calendar_events_synced","call_id":"call 8"})"}))
        << "a payload without an alert reaches the app; a malformed one does not";
    // Each push takes the next number, even one that is dropped: the malformed payload is push-4,
    // so the next push in this test is push-5.
    EXPECT_THAT(out.str(), HasSubstr("push-1: presented\npush-2: not presented\n"
                                     "push-3: not shown (no title, subtitle or body)\n"
                                     "push-4: dropped (malformed): The payload's \u201Caps.alert.title\u201D is 5, not a text\n"));
    EXPECT_THAT(out.str(), HasSubstr("authorisation: notDetermined; prompts shown: 0; registrations: 0; badge: 4\n"
                                     "push-1 body \"Ready\" badge 4 {\"aps\""));
    // Without an ID pushTap opens a delivered notification. Only push-1 was presented, so it is
    // the one, and no action means the default one.
    EXPECT_EQ(app->opened, (std::vector<std::pair<std::string, std::string>>{
                               {"push-1", std::string(svc::UNNotificationDefaultActionIdentifier)}}));

    // Opened notifications leave the list; a dismissal carries its action.
    EXPECT_EQ(commands.execute("pushTap"), Outcome::failed);
    EXPECT_THAT(err.str(), HasSubstr("pushTap: no notification is delivered"));
    // These become push-5 and push-6. Dismissing push-5 takes it off the list as opening does,
    // which leaves push-6 as the single entry counted below.
    ASSERT_EQ(script("push {\"aps\":{\"alert\":\"Out\"},\"event_type\":\"logout\"}\n"
                     "push {\"aps\":{\"alert\":\"Other\"},\"event_type\":\"other\"}\npushTap push-5 dismiss\n"),
              0)
        << err.str();
    EXPECT_EQ(app->opened.back(), (std::pair<std::string, std::string>{
                                      "push-5", std::string(svc::UNNotificationDismissActionIdentifier)}));
    EXPECT_EQ(svc::UserNotificationCenter::current().deliveredNotifications().size(), 1u);
    EXPECT_EQ(commands.execute("pushTap push-9"), Outcome::failed);
}

TEST_F(NotificationCommandsTest, WithoutAnAppNothingAnswers) {
    // Takes away the delegate that SetUp installed.
    svc::UserNotificationCenter::current().delegate.reset();
    // A push nobody listens for is still done, not failed: the script goes on and the output says
    // why nothing happened.
    EXPECT_EQ(commands.execute("push event_type=new_recording"), Outcome::done);
    EXPECT_EQ(out.str(), "push-1: no app is listening to notifications\n");
}

TEST_F(NotificationCommandsTest, AuthorisationAnswersAndRegistrationResultsAreScripted) {
    auto& center = svc::UserNotificationCenter::current();
    auto& registration = svc::PushRegistration::shared();
    std::vector<std::string> results;
    // One request and its answer. The queues must run before the next step, or the answer would be
    // recorded late and the order of results would not hold.
    auto ask = [&] {
        center.requestAuthorization(7, [&](bool granted, std::optional<platform::Error> error) {
            // Three outcomes in one text: granted wins, then an error with its message, and a
            // refusal without an error is "denied".
            results.push_back(granted ? "granted" : error ? "error " + error->localizedDescription() : "denied");
        });
        world.runUntilIdle();
    };
    // The token arrives as bytes and is written back in lower case, so 00AB10 in the script
    // becomes 00ab10 in the results.
    registration.didRegisterForRemoteNotifications = [&](platform::Data token) { results.push_back(token.hexString()); };
    registration.didFailToRegisterForRemoteNotifications = [&](platform::Error e) {
        results.push_back("failed " + e.localizedDescription());
    };

    ASSERT_EQ(script("notificationAnswer denied\n"), 0);
    ask();
    // The denial has settled the status. It is set back to notDetermined so that the next request
    // prompts again and meets the scripted error.
    ASSERT_EQ(script("notificationAuth notDetermined\nnotificationAnswer error Not now\n"), 0);
    ask();
    ASSERT_EQ(script("notificationAuth authorized\nnotificationAnswer granted\npushToken 00AB10\n"), 0) << err.str();
    ask();
    registration.registerForRemoteNotifications();
    world.runUntilIdle();
    // Replaces the token set before, so the second registration ends in the failure callback with
    // the rest of the line as its message.
    ASSERT_EQ(script("pushToken fail No network\n"), 0);
    registration.registerForRemoteNotifications();
    world.runUntilIdle();
    EXPECT_EQ(results, (std::vector<std::string>{"denied", "error Not now", "granted", "00ab10", "failed No network"}));
    EXPECT_EQ(center.authorizationStatus(), svc::AuthorizationStatus::authorized);
    // Empties the text gathered so far, so the line checked below comes from the notifications
    // command alone.
    out.str("");
    commands.execute("notifications");
    // Three requests but two prompts: with the status already authorized the third is answered
    // without asking. The registration that failed is counted like the one that succeeded, hence
    // 2.
    EXPECT_THAT(out.str(), HasSubstr("authorisation: authorized; prompts shown: 2; registrations: 2; badge: 0\n"));
}

// The extension shipped with the app titles what it knows; in the
// background a notification waits in the list, and opening it brings the
// app forward first; what no notification carries is dropped.
TEST_F(NotificationCommandsTest, APushIsTitledListedInTheBackgroundAndOpenedInTheForeground) {
    installNotificationServiceExtension(shippedExtensionResources());
    int foregrounded = 0;
    // The host's way to bring the app forward. The test counts the calls and then passes them on,
    // so that the application really leaves the background.
    commands.app.enterForeground = [&] {
        ++foregrounded;
        platform::app::Application::shared()->enterForeground();
    };
    // The payload has a body but no title, and "mutable-content" lets the extension change it
    // before it is shown. The title expected below can therefore only come from the extension. A
    // raw string would keep \n as two characters, so the line ends stand in an ordinary literal.
    ASSERT_EQ(script(R"(push {"aps":{"alert":{"body":"b"},"mutable-content":1},"event_type":"new_recording"})"
                     "\nnotifications\n"),
              0)
        << err.str();
    EXPECT_THAT(out.str(), HasSubstr("push-1: presented\n"));
    EXPECT_THAT(out.str(), HasSubstr("push-1 title \"New recording is ready\" body \"b\" {\"aps\""));
    // The extension sees every field of the content and changes only the
    // title: the rest shows as it came.
    out.str("");
    // This payload has a title of its own, "x", which the extension replaces. The other fields are
    // filled in so that a loss on the way through the extension would show.
    ASSERT_EQ(script(R"(push {"aps":{"alert":{"title":"x","subtitle":"Call with Ann","body":"b"},"badge":2,)"
                     R"("sound":{"name":"ping.caf","volume":0.5},"thread-id":"calls","category":"CALL",)"
                     R"("mutable-content":1},"event_type":"new_recording"})"
                     "\nnotifications\n"),
              0)
        << err.str();
    EXPECT_THAT(out.str(), HasSubstr("push-2 title \"New recording is ready\" subtitle \"Call with Ann\" body \"b\" "
                                     "badge 2 sound \"ping.caf\" thread \"calls\" category \"CALL\" {"));
    // Clears push-1 and push-2 from the list; the numbering goes on, so the next push is push-3.
    svc::UserNotificationCenter::current().removeAllDeliveredNotifications();

    platform::app::Application::shared()->enterBackground();
    // The push waits in the list and pushTap then opens it, which calls enterForeground once
    // before the app hears of the tap.
    ASSERT_EQ(script(R"(push {"aps":{"alert":"later"},"event_type":"new_transcription","call_id":"c2"})"
                     "\npushTap push-3\n"),
              0)
        << err.str();
    EXPECT_THAT(out.str(), HasSubstr("push-3: listed (the app is in the background)\n"));
    // The two come from the pushes made in the foreground; push-3 reached the app only through its
    // tap.
    EXPECT_EQ(app->presented.size(), 2u) << "the app is not asked in the background";
    EXPECT_EQ(foregrounded, 1);
    EXPECT_EQ(app->opened.back().first, "push-3");

    err.str("");
    // The 4100 letters alone exceed the 4096 allowed, before the key and the JSON around them. The
    // line can be read, so the outcome is failed, not invalid.
    EXPECT_EQ(commands.execute("push pad=" + std::string(4100, 'x')), Outcome::failed);
    EXPECT_THAT(err.str(), HasSubstr("over the 4096 a notification carries"));
    // The bytes FF and FE occur in no UTF-8 text, so this payload is refused as an invalid
    // argument.
    EXPECT_EQ(commands.execute("push text=\xff\xfe"), Outcome::invalid);
    EXPECT_THAT(err.str(), HasSubstr("push: the payload is not UTF-8"));
    EXPECT_EQ(app->presented.size(), 2u);
}

TEST_F(NotificationCommandsTest, MalformedArgumentsAreRefusedWithTheirUsage) {
    // Each line with a part of its message. A missing or surplus argument gives the usage, while
    // an argument of the wrong kind is named in the message. "0g" has a digit that is not
    // hexadecimal; "abc" has three digits, which do not make whole bytes.
    const std::pair<const char*, const char*> cases[] = {
        {"push", "usage: push PAYLOAD"},
        {"push {\"event_type\":", "push: the payload is not JSON"},
        {"push [1, 2]", "push: the payload must be a JSON object"},
        {"push event_type", "push: event_type is not KEY=VALUE"},
        {"push =x", "push: =x is not KEY=VALUE"},
        {"push \"a=open", "push: the quote \" is not closed"},
        {"notificationAuth maybe", "notificationAuth: no status maybe"},
        {"notificationAuth", "usage: notificationAuth STATUS"},
        {"notificationAnswer perhaps", "notificationAnswer: no answer perhaps"},
        {"pushToken 0g", "pushToken: 0g is neither hexadecimal bytes nor fail"},
        {"pushToken abc", "pushToken: abc is neither hexadecimal bytes nor fail"},
        {"pushTap a b c", "usage: pushTap [ID] [ACTION]"},
        {"notifications now", "usage: notifications"},
    };
    for (const auto& [line, message] : cases) {
        // Without this a message left by an earlier case could satisfy the check.
        err.str("");
        EXPECT_EQ(commands.execute(line), Outcome::invalid) << line;
        EXPECT_THAT(err.str(), HasSubstr(message)) << line;
    }
    // Refused lines stop before delivery: none of the push cases got as far as the app.
    EXPECT_TRUE(app->presented.empty());
}

TEST_F(NotificationCommandsTest, HelpNamesTheNotificationCommands) {
    EXPECT_EQ(commands.execute("help push"), Outcome::done);
    EXPECT_THAT(out.str(), HasSubstr("push PAYLOAD\n  a remote notification reaches the app"));
    // Drops the help for push, so the names below have to come from the general list.
    out.str("");
    commands.execute("help");
    for (const char* name : {"pushTap [ID] [ACTION]", "notificationAuth STATUS", "notificationAnswer ANSWER",
                             "pushToken HEX|fail [MESSAGE]", "notifications "}) {
        EXPECT_THAT(out.str(), HasSubstr(name));
    }
}

}  // namespace
}  // namespace quorvo::host

namespace quorvo::host {
namespace {

// What the app's extension reads of a notification and hands back: each
// field that shows, seen and changed through the extension's own content.
TEST(ExtensionContent, TheExtensionSeesAndChangesEachFieldThatShows) {
    using platform::JSONNode;
    // Every field gets a value of its own, so one that is lost or swapped on the way shows up in
    // the comparison.
    svc::UserNotification arrived{"n1", "T", "B", JSONNode::object({{"event_type", JSONNode("new_recording")}})};
    arrived.subtitle = "S";
    arrived.badge = 4;
    arrived.sound = svc::NotificationSound{"ping.caf", true, 0.5};
    arrived.threadIdentifier = "calls";
    arrived.categoryIdentifier = "CALL";
    // The host and the extension have separate notification types and meet only in JSON:
    // extensionRequest writes it and fromJSON reads it back as the extension would.
    const auto request = qpns::NotificationRequest::fromJSON(extensionRequest(arrived));
    EXPECT_EQ(request.identifier, "n1");
    // The content is optional, so it is checked before it is dereferenced.
    ASSERT_TRUE(request.content);
    // A copy to edit, since the request is const.
    auto content = *request.content;
    EXPECT_EQ((std::vector<std::string>{content.title(), content.subtitle(), content.body(),
                                        content.threadIdentifier(), content.categoryIdentifier()}),
              (std::vector<std::string>{"T", "S", "B", "calls", "CALL"}));
    EXPECT_EQ(content.badge(), 4);
    EXPECT_EQ(content.sound(), (qpns::NotificationSound{"ping.caf", true, 0.5}));
    // The event type is not a field of the notification itself; it comes from the userInfo object
    // sent along.
    EXPECT_EQ(content.eventType(), "new_recording");

    content.setTitle("T2");
    // An empty subtitle and, below, a badge of 0 are values in their own right and must come back
    // as such, not be taken for fields left alone.
    content.setSubtitle("");
    content.setBody("B2");
    content.setBadge(0);
    content.setSound(qpns::NotificationSound{"default"});
    content.setThreadIdentifier("transcripts");
    content.setCategoryIdentifier("TRANSCRIPT");
    // Lays the extension's JSON over the notification that arrived. The result is optional, and
    // empty when the text cannot be used.
    const auto shown = extensionResult(arrived, content.toJSON());
    ASSERT_TRUE(shown);
    // std::tie takes lvalues, which string literals are, so the five texts can be compared in one
    // go without building strings.
    EXPECT_EQ(std::tie(shown->title, shown->subtitle, shown->body, shown->threadIdentifier, shown->categoryIdentifier),
              std::tie("T2", "", "B2", "transcripts", "TRANSCRIPT"));
    // Holds only if the badge is present and 0; an absent badge would not equal 0.
    EXPECT_EQ(shown->badge, 0);
    EXPECT_EQ(shown->sound, svc::NotificationSound{"default"});
    // The payload was not edited, so it must be the same as on arrival.
    EXPECT_EQ(shown->userInfo, arrived.userInfo);

    // Removed, they are gone; what is not a JSON object is no content.
    content.setBadge(std::nullopt);
    content.setSound(std::nullopt);
    // Built on the same arrived as before, which still has badge 4 and a sound. A field missing
    // from the extension's JSON therefore means removed; it does not fall back to the old value.
    const auto bare = extensionResult(arrived, content.toJSON());
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->badge);
    EXPECT_FALSE(bare->sound);
    // Valid JSON but an array, and below it an object cut off after its key: neither yields a
    // notification.
    EXPECT_FALSE(extensionResult(arrived, "[1]"));
    EXPECT_FALSE(extensionResult(arrived, "{\"title\":"));
}

}  // namespace
}  // namespace quorvo::host
