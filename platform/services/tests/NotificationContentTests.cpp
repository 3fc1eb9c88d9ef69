// A remote notification's content as the device reads the payload's "aps"
// dictionary: every alert key of the payload key reference, localised texts
// from the app's strings table, the badge, the sound, the thread and the
// category; and the payloads it drops as malformed, each with its key.
#include <gtest/gtest.h>

#include "platform/foundation/BundleStrings.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/services/RemoteNotifications.hpp"
#include "platform/testing/World.hpp"

namespace svc = platform::services;

namespace {

using platform::JSONNode;

// Checks the step that turns a parsed payload into the fields of a notification, without
// delivering anything or asking an app. read() parses the JSON text and passes it to
// notificationContent, which answers with either the content or an error. The tests go through
// tables of payloads, one for texts that are shown and one for payloads that are refused, and a
// few single cases. Localised texts come from a strings table that SetUp installs for the process
// and TearDown takes away.
class NotificationContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The templates cover a plain placeholder, numbered ones with the first used twice, a text
        // without any, and three positions to be filled from too few arguments.
        platform::BundleStrings::setMainBundleFallback(platform::BundleStrings::Table{
            {"notification.call_title", "Call with %@"},
            {"notification.call_body", "%1$@ talked for %2$@ minutes. %1$@ is in your library."},
            {"notification.plain", "Recording saved"},
            {"notification.three", "%1$@, %2$@ and %3$@"},
        });
    }
    // The fallback is static and outlives the fixture, so tests run later in the same process
    // would still find these strings if it stayed.
    void TearDown() override { platform::BundleStrings::setMainBundleFallback(std::nullopt); }

    static std::expected<svc::UserNotification, platform::Error> read(std::string_view payload) {
        return svc::notificationContent("n", platform::JSONSerialization::jsonObject(payload));
    }

    platform::test::World world;
};

// One row: a payload and the three texts expected from it. An empty string means that the field
// shows nothing, and the hasAlert() check relies on that too.
struct Shown {
    const char* payload;
    const char* title;
    const char* subtitle;
    const char* body;
};

TEST_F(NotificationContentTest, EveryAlertKeyShowsAsTheReferenceSays) {
    const Shown cases[] = {
        {R"({"aps":{"alert":"Plain text"}})", "", "", "Plain text"},
        {R"({"aps":{"alert":{"title":"T","subtitle":"S","body":"B"}}})", "T", "S", "B"},
        {R"({"aps":{"alert":{"title-loc-key":"notification.call_title","title-loc-args":["Ann"]}}})", "Call with Ann",
         "", ""},
        {R"({"aps":{"alert":{"subtitle-loc-key":"notification.plain","subtitle":"ignored"}}})", "", "Recording saved",
         ""},
        {R"({"aps":{"alert":{"loc-key":"notification.call_body","loc-args":["Ann",12],"body":"x"}}})", "", "",
         "Ann talked for 12 minutes. Ann is in your library."},
        // A key the table lacks shows the key; missing arguments write
        // nothing, as does a position beyond them; extra ones are unused.
        {R"({"aps":{"alert":{"loc-key":"notification.unknown_key"}}})", "", "", "notification.unknown_key"},
        {R"({"aps":{"alert":{"loc-key":"notification.three","loc-args":["a"]}}})", "", "", "a,  and "},
        {R"({"aps":{"alert":{"title-loc-key":"notification.call_title","title-loc-args":[]}}})", "Call with ", "",
         ""},
        {R"({"aps":{"alert":{"loc-key":"notification.plain","loc-args":["a","b","c"]}}})", "", "",
         "Recording saved"},
        // Control characters and NUL are not drawn; a title is one line.
        {R"({"aps":{"alert":{"title":"Line\none\u0000\u0007","body":"a\tb\r\nc\u0085d\u007f"}}})", "Line one", "",
         "a b\ncd"},
        {R"({"aps":{"alert":{"title":"\u0000\u0001","body":"  "}}})", "", "", ""},
        // Right-to-left text as it came.
        {R"({"aps":{"alert":{"title":"\u05D4\u05E7\u05DC\u05D8\u05D4","body":"\u0645\u0643\u0627\u0644\u0645\u0629"}}})",
         "\u05D4\u05E7\u05DC\u05D8\u05D4", "", "\u0645\u0643\u0627\u0644\u0645\u0629"},
        // Null stands for an absent key; no "aps" or no alert shows nothing.
        {R"({"aps":{"alert":{"title":"T","body":null}}})", "T", "", ""},
        {R"({"aps":{"alert":null,"badge":1}})", "", "", ""},
        {R"({"event_type":"calendar_events_synced"})", "", "", ""},
        {R"({"aps":{"content-available":1}})", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        const auto content = read(c.payload);
        ASSERT_TRUE(content) << content.error().localizedDescription();
        EXPECT_EQ(content->title, c.title);
        EXPECT_EQ(content->subtitle, c.subtitle);
        EXPECT_EQ(content->body, c.body);
        // Each dereference reads the first character, which is zero for an empty string. So the
        // row whose title is only control characters and whose body is only blanks expects no
        // alert, although both keys are in the payload.
        EXPECT_EQ(content->hasAlert(), *c.title || *c.subtitle || *c.body);
        // Cleaning and localising change only the fields that are drawn; the app still reads the
        // raw values here.
        EXPECT_EQ(content->userInfo, platform::JSONSerialization::jsonObject(c.payload)) << "the payload as it came";
    }
}

TEST_F(NotificationContentTest, BadgeSoundThreadAndCategory) {
    auto content = read(R"({"aps":{"alert":"x","badge":5,"sound":"default","thread-id":"calls","category":"CALL"}})");
    ASSERT_TRUE(content);
    EXPECT_EQ(content->badge, 5);
    // A sound given as a bare name is not critical and has full volume; the three values are name,
    // critical and volume.
    EXPECT_EQ(content->sound, (svc::NotificationSound{"default", false, 1}));
    EXPECT_EQ(content->threadIdentifier, "calls");
    EXPECT_EQ(content->categoryIdentifier, "CALL");

    content = read(R"({"aps":{"badge":0,"sound":{"critical":1,"name":"alarm.caf","volume":0.25}}})");
    ASSERT_TRUE(content);
    // Zero is a value of its own, different from the empty optional that a payload without a badge
    // gives at the end of this test.
    EXPECT_EQ(content->badge, 0);
    // The payload writes critical as the number 1, which reads as true. The volume 0.25 is exact
    // in binary, so comparing for equality holds.
    EXPECT_EQ(content->sound, (svc::NotificationSound{"alarm.caf", true, 0.25}));
    EXPECT_FALSE(content->hasAlert());

    content = read(R"({"aps":{"badge":9223372036854775807,"sound":""}})");
    ASSERT_TRUE(content);
    // This is the largest signed 64-bit value. Read through a double it would round up to 2^63 and
    // no longer fit, so it has to stay an integer all the way.
    EXPECT_EQ(content->badge, 9223372036854775807L) << "a huge badge as it came";
    EXPECT_FALSE(content->sound) << "an empty name is no sound";
    // A number written with a fraction of zero counts as whole, while 2.5 is refused in the table
    // of malformed payloads.
    content = read(R"({"aps":{"badge":7.0}})");
    ASSERT_TRUE(content);
    EXPECT_EQ(content->badge, 7);
    content = read(R"({"aps":{"alert":"x"}})");
    ASSERT_TRUE(content);
    EXPECT_FALSE(content->badge) << "no badge leaves the icon's as it is";
}

TEST_F(NotificationContentTest, MalformedPayloadsAreRefusedNamingTheKey) {
    // The second value is the path the error must name: dots between keys, and a zero-based index
    // for an argument, so the object after "a" is loc-args[1]. Faults inside a sound dictionary
    // are named as aps.sound as a whole. Argument lists are checked even when their loc-key is
    // absent, as the subtitle-loc-args row shows.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"aps":"alert"})", "aps"},
        {R"({"aps":["alert"]})", "aps"},
        {R"({"aps":{"alert":5}})", "aps.alert"},
        {R"({"aps":{"alert":["a","b"]}})", "aps.alert"},
        {R"({"aps":{"alert":true}})", "aps.alert"},
        {R"({"aps":{"alert":{"title":5,"body":null}}})", "aps.alert.title"},
        {R"({"aps":{"alert":{"subtitle":{"x":1}}}})", "aps.alert.subtitle"},
        {R"({"aps":{"alert":{"body":false}}})", "aps.alert.body"},
        {R"({"aps":{"alert":{"loc-key":7}}})", "aps.alert.loc-key"},
        {R"({"aps":{"alert":{"title-loc-key":"k","title-loc-args":"Ann"}}})", "aps.alert.title-loc-args"},
        {R"({"aps":{"alert":{"loc-key":"k","loc-args":["a",{"b":1}]}}})", "aps.alert.loc-args[1]"},
        {R"({"aps":{"alert":{"loc-key":"k","loc-args":[null]}}})", "aps.alert.loc-args[0]"},
        {R"({"aps":{"alert":{"subtitle-loc-args":[["a"]]}}})", "aps.alert.subtitle-loc-args[0]"},
        {R"({"aps":{"alert":{"launch-image":1}}})", "aps.alert.launch-image"},
        {R"({"aps":{"badge":-1}})", "aps.badge"},
        {R"({"aps":{"badge":"5"}})", "aps.badge"},
        {R"({"aps":{"badge":true}})", "aps.badge"},
        {R"({"aps":{"badge":2.5}})", "aps.badge"},
        {R"({"aps":{"badge":1e30}})", "aps.badge"},
        {R"({"aps":{"sound":3}})", "aps.sound"},
        {R"({"aps":{"sound":{"volume":0.5}}})", "aps.sound"},
        {R"({"aps":{"sound":{"name":"a","volume":2}}})", "aps.sound"},
        {R"({"aps":{"sound":{"name":"a","critical":"yes"}}})", "aps.sound"},
        {R"({"aps":{"thread-id":1}})", "aps.thread-id"},
        {R"({"aps":{"category":["CALL"]}})", "aps.category"},
    };
    for (const auto& [payload, key] : cases) {
        SCOPED_TRACE(payload);
        const auto content = read(payload);
        // Has to stop the test here: error() may be called only on a result that holds no value.
        ASSERT_FALSE(content);
        EXPECT_EQ(content.error().domain(), svc::PushPayloadErrorDomain);
        EXPECT_EQ(content.error().code(), static_cast<long>(svc::PushPayloadError::malformed));
        const auto named = content.error().userInfo().find(svc::PushPayloadKey);
        // The entry is dereferenced next, so a missing key must end the test first.
        ASSERT_NE(named, content.error().userInfo().end());
        ASSERT_TRUE(named->second.stringValue());
        EXPECT_EQ(*named->second.stringValue(), key);
        EXPECT_FALSE(content.error().localizedDescription().empty());
    }
}

TEST_F(NotificationContentTest, LongArgumentsAndTitlesAreKeptWhole) {
    const std::string argument(3967, 'a');
    // The raw literals end just inside a JSON quote, so the long strings land between quotes and
    // the pieces join into one valid payload. read() does not go through readPushPayload, so that
    // function's size limit plays no part.
    const auto content = read(R"({"aps":{"alert":{"title":")" + std::string(5000, 'T') +
                              R"(","loc-key":"notification.call_title","loc-args":[")" + argument + R"("]}}})");
    ASSERT_TRUE(content);
    EXPECT_EQ(content->title.size(), 5000u);
    EXPECT_EQ(content->body, "Call with " + argument);
}

}  // namespace
