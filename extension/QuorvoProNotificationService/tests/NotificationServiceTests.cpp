/*
 * Drives the service in process with a recording handler, runs the built program through a shell,
 * and checks the JSON fields of a content directly. The titles come from the resource folder named
 * by QPNS_RESOURCES and the program from QPNS_PROGRAM, both of which the build has to define.
 * Results are mostly compared as whole JSON texts, which works because the output sorts its keys,
 * and which also shows that fields other than the title stay as they were.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "NotificationService.hpp"

namespace qpns {
namespace {

Bundle shippedBundle(const std::string& language = "en") { return Bundle(QPNS_RESOURCES, language); }

// The argument is pasted in as raw JSON, so a test can pass user information of any kind, even a
// plain string. The other fields are there to show that they survive.
NotificationRequest requestWith(const std::string& userInfo) {
    return NotificationRequest::fromJSON(R"({"identifier": "r1", "content": {"title": "Quorvo", "body": "Call with Bob",
        "sound": "default", "badge": 3, "userInfo": )" + userInfo + "}}");
}

// Records each delivery in two lists that grow together, so one index means the same call in both.
// The handler captures this object's address and the service keeps the handler, so the object must
// not move or go out of scope while the service may still call it.
struct Handled {
    std::vector<std::string> titles;
    std::vector<std::string> contents;
    NotificationService::ContentHandler handler() {
        return [this](const NotificationContent& content) {
            titles.push_back(content.title());
            contents.push_back(content.toJSON());
        };
    }
};

TEST(NotificationServiceTitles, ListedEventTypesGetTheirLocalisedTitleAtOnce) {
    struct Case {
        const char* eventType;
        const char* title;
    };
    for (auto [eventType, title] : {Case{"new_recording", "New recording is ready"},
                                    Case{"new_transcription", "Your transcription is ready"},
                                    Case{"calendar_events_synced", "Your calendar meetings are synced"}}) {
        NotificationService service(shippedBundle());
        Handled handled;
        // There is no expiry in this test, so the title must arrive during this call.
        service.didReceiveNotificationRequest(requestWith(std::string(R"({"event_type": ")") + eventType + "\"}"),
                                              handled.handler());
        // Asserts instead of expecting, because contents[0] is read below and would not exist
        // without a delivery.
        ASSERT_EQ(handled.titles, std::vector<std::string>{title}) << eventType;
        // Nothing but the title changes.
        auto expected = requestWith(std::string(R"({"event_type": ")") + eventType + "\"}").content;
        // Changing only the title of an identical content gives the expected JSON, so a change to
        // another field would make the texts differ.
        expected->setTitle(title);
        EXPECT_EQ(handled.contents[0], expected->toJSON());
    }
}

// One service takes both requests, so its titles collect in one list. The second one is expected
// in English: the lookup in the German bundle gives back the key, and localize then turns to the
// "en" folder.
TEST(NotificationServiceTitles, GermanFallsBackToEnglishForAMissingKey) {
    NotificationService service(shippedBundle("de"));
    Handled handled;
    service.didReceiveNotificationRequest(requestWith(R"({"event_type": "new_recording"})"), handled.handler());
    service.didReceiveNotificationRequest(requestWith(R"({"event_type": "calendar_events_synced"})"),
                                          handled.handler());
    EXPECT_EQ(handled.titles, (std::vector<std::string>{"Neue Aufnahme ist bereit", "Your calendar meetings are synced"}));
}

TEST(NotificationServiceTitles, OtherPayloadsChangeNothingAndWaitForExpiry) {
    // The first two are texts that match no listed type, the second by letter case alone. The
    // number, the array, the empty object and the user information that is no object already read
    // as no event type.
    for (const char* userInfo : {R"({"event_type": "logout"})", R"({"event_type": "New_Recording"})",
                                 R"({"event_type": 7})", R"({"event_type": ["new_recording"]})", R"({})",
                                 R"("not an object")"}) {
        NotificationService service(shippedBundle());
        Handled handled;
        service.didReceiveNotificationRequest(requestWith(userInfo), handled.handler());
        // Checked before the expiry, so that a delivery made too early is not mistaken for the one
        // the expiry makes.
        EXPECT_TRUE(handled.titles.empty()) << userInfo;
        service.serviceExtensionTimeWillExpire();
        ASSERT_EQ(handled.contents.size(), 1u) << userInfo;
        // The content handed back must equal the one that came in, with its title still "Quorvo".
        EXPECT_EQ(handled.contents[0], requestWith(userInfo).content->toJSON());
    }
    // No user information at all.
    NotificationService service(shippedBundle());
    Handled handled;
    service.didReceiveNotificationRequest(NotificationRequest::fromJSON(R"({"content": {"body": "b"}})"),
                                          handled.handler());
    service.serviceExtensionTimeWillExpire();
    EXPECT_EQ(handled.contents, std::vector<std::string>{R"({"body":"b"})"});
}

// The first request is left open by its unlisted event type and the second by having none, so one
// expiry decides which of them is answered.
TEST(NotificationServiceTitles, ASecondRequestReplacesHandlerAndContent) {
    NotificationService service(shippedBundle());
    Handled first, second;
    service.didReceiveNotificationRequest(requestWith(R"({"event_type": "logout"})"), first.handler());
    service.didReceiveNotificationRequest(NotificationRequest::fromJSON(R"({"content": {"body": "second"}})"),
                                          second.handler());
    service.serviceExtensionTimeWillExpire();
    // The first handler was overwritten while its request was open, so it gets no call at all.
    EXPECT_TRUE(first.contents.empty());
    EXPECT_EQ(second.contents, std::vector<std::string>{R"({"body":"second"})"});

    // A request without copyable content leaves no attempt: expiry hands back nothing.
    Handled third;
    // The number 5 is no object, so the request parses but carries no content. Storing that empty
    // content also drops the attempt left by the second request.
    service.didReceiveNotificationRequest(NotificationRequest::fromJSON(R"({"content": 5})"), third.handler());
    service.serviceExtensionTimeWillExpire();
    EXPECT_TRUE(third.contents.empty());
    EXPECT_FALSE(service.bestAttemptContent().has_value());
}

TEST(NotificationServicePayload, MalformedRequestsAreTypedErrors) {
    // The first two fail to parse; the array and the string are valid JSON but not objects. Both
    // ways end in the same error type.
    for (const char* text : {"", "{", "[1,2]", "\"text\""})
        EXPECT_THROW(NotificationRequest::fromJSON(text), PayloadError) << text;
    // The length is given because a string built from the pointer alone would stop at the NUL: 15
    // characters of JSON and the NUL make 16.
    const std::string nulAfter("{\"content\": {}}\0", 16);
    EXPECT_THROW(NotificationRequest::fromJSON(nulAfter), PayloadError);
}

// Feeds the input to the program through a shell pipe and returns what it prints, with standard
// error merged in so that messages can be compared too. The input stands in single quotes and must
// not contain one; printf '%s' keeps its percent signs and backslashes as they are. The arguments
// are not quoted, so the shell splits them into words. The status is the raw value from pclose, so
// compare it with zero and not with an exit code.
std::string runProgram(const std::string& arguments, const std::string& input, int* status) {
    std::string command = std::string("printf '%s' '") + input + "' | " + QPNS_PROGRAM + " " + arguments + " 2>&1";
    // The pointer closes the pipe if reading throws. On the normal path release gives it up before
    // the explicit pclose, so it is closed once and its status is kept.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    *status = pclose(pipe.release());
    return out;
}

TEST(NotificationServiceProgram, ReadsStandardInputAndExpiresOnRequest) {
    int status = 0;
    // The language is given because the default depends on the LANG variable of the test's
    // environment. The input has no title, so this also shows one being added.
    EXPECT_EQ(runProgram("--language en", R"({"content": {"userInfo": {"event_type": "new_recording"}}})", &status),
              "{\"title\":\"New recording is ready\",\"userInfo\":{\"event_type\":\"new_recording\"}}\n");
    EXPECT_EQ(status, 0);
    // Without --expire an unlisted event type prints nothing; the same input with --expire prints
    // its content unchanged.
    EXPECT_EQ(runProgram("", R"({"content": {"title": "t", "userInfo": {"event_type": "x"}}})", &status), "");
    EXPECT_EQ(runProgram("--expire", R"({"content": {"title": "t", "userInfo": {"event_type": "x"}}})", &status),
              "{\"title\":\"t\",\"userInfo\":{\"event_type\":\"x\"}}\n");
    EXPECT_EQ(runProgram("", "[", &status), "error: notification request is not valid JSON\n");
    // The program returns 65 for a payload error, which reaches the shell as the status of the
    // pipe's last command.
    EXPECT_NE(status, 0);
}

}  // namespace
}  // namespace qpns

namespace qpns {
namespace {

// The content as the system hands it over: each field it shows can be read
// and changed, and what is not changed stays as it came.
TEST(NotificationContentFields, EachShownFieldIsReadAndChanged) {
    auto content = NotificationContent::fromJSON(
        R"({"title":"T","subtitle":"S","body":"B","badge":4,"sound":{"name":"ping.caf","critical":true,"volume":0.5},)"
        R"("threadIdentifier":"calls","categoryIdentifier":"CALL","userInfo":{"event_type":"x"},"attachments":[]})");
    EXPECT_EQ(content.title(), "T");
    EXPECT_EQ(content.subtitle(), "S");
    EXPECT_EQ(content.body(), "B");
    EXPECT_EQ(content.badge(), 4);
    EXPECT_EQ(content.sound(), (NotificationSound{"ping.caf", true, 0.5}));
    EXPECT_EQ(content.threadIdentifier(), "calls");
    EXPECT_EQ(content.categoryIdentifier(), "CALL");

    content.setTitle("T2");
    content.setSubtitle("S2");
    content.setBody("B2");
    // A badge of 0 is written as a value, unlike none, which removes the field further down.
    content.setBadge(0);
    // Only the name is given, so the flag and the volume take their defaults and show up in the
    // JSON as false and 1.0.
    content.setSound(NotificationSound{"default"});
    content.setThreadIdentifier("other");
    content.setCategoryIdentifier("TRANSCRIPT");
    // No setter touched the attachments and the user information, yet they must be there.
    EXPECT_EQ(content.toJSON(),
              R"({"attachments":[],"badge":0,"body":"B2","categoryIdentifier":"TRANSCRIPT",)"
              R"("sound":{"critical":false,"name":"default","volume":1.0},"subtitle":"S2",)"
              R"("threadIdentifier":"other","title":"T2","userInfo":{"event_type":"x"}})");
    content.setBadge(std::nullopt);
    content.setSound(std::nullopt);
    EXPECT_FALSE(content.badge());
    EXPECT_FALSE(content.sound());

    // Fields of another kind read as none.
    const auto odd = NotificationContent::fromJSON(
        R"({"subtitle":5,"badge":"3","sound":"default","threadIdentifier":null,"categoryIdentifier":[]})");
    EXPECT_EQ(odd.subtitle(), "");
    EXPECT_FALSE(odd.badge());
    // The bare text "default" is not the object form that sound() reads, so it gives none.
    EXPECT_FALSE(odd.sound());
    EXPECT_EQ(odd.threadIdentifier(), "");
    EXPECT_EQ(odd.categoryIdentifier(), "");
    // This number is larger than 18446744073709551615, the largest unsigned 64-bit value, so the
    // parser stores it as a floating-point number and the integer check refuses it.
    EXPECT_FALSE(NotificationContent::fromJSON(R"({"badge":99999999999999999999})").badge());
}

}  // namespace
}  // namespace qpns
