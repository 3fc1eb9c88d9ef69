// The device's side of remote notifications: what reaches the app in the
// foreground and what waits in the list in the background, the service
// extension's content and its time limit, the payloads the device drops,
// and the phone's connection to the push service (the sandbox) with the
// messaging library's token and its deletion.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/app/Application.hpp"
#include "platform/security/Keychain.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/services/FirebaseMessaging.hpp"
#include "platform/services/RemoteNotifications.hpp"
#include "platform/testing/World.hpp"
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
    std::vector<svc::UserNotification> asked;
    void willPresent(const svc::UserNotification& n, std::function<void(unsigned)> completion) override {
        asked.push_back(n);
        const auto* type = n.userInfo.find("event_type");
        completion(type && type->stringValue() && *type->stringValue() == "silent" ? 0 : 7);
    }
    void didReceive(const svc::UserNotification&, std::optional<std::string>) override {}
};

// Titles the requests it is told to at once, the others when its time
// expires (or never); counts the objects made.
class FakeExtension : public svc::NotificationServiceExtension {
public:
    static inline int made = 0;
    static inline int expired = 0;
    bool answersAtExpiry = true;
    FakeExtension() { ++made; }
    void didReceive(const svc::UserNotification& request,
                    std::function<void(const svc::UserNotification&)> handler) override {
        handler_ = handler;
        content_ = request;
        content_.title = "Titled";
        content_.userInfo = JSONNode::object({{"event_type", JSONNode("changed")}});
        const auto* type = request.userInfo.find("event_type");
        if (type && type->stringValue() && *type->stringValue() == "new_recording") handler(content_);
    }
    void serviceExtensionTimeWillExpire() override {
        ++expired;
        if (answersAtExpiry) handler_(content_);
    }

private:
    std::function<void(const svc::UserNotification&)> handler_;
    svc::UserNotification content_;
};

JSONNode payload(std::string_view text) { return platform::JSONSerialization::jsonObject(text); }

class RemoteNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        svc::UserNotificationCenter::current().delegate = app;
        FakeExtension::made = FakeExtension::expired = 0;
    }
    std::vector<svc::UserNotification> listed() { return svc::UserNotificationCenter::current().deliveredNotifications(); }

    platform::test::World world;
    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
};

TEST_F(RemoteNotificationsTest, TheForegroundAppDecidesTheBackgroundListsWhatHasAnAlert) {
    EXPECT_EQ(svc::RemoteNotifications::deliver("a", payload(R"({"aps":{"alert":"Body"},"event_type":"x"})")),
              RemoteDelivery::presented);
    EXPECT_EQ(svc::RemoteNotifications::deliver("b", payload(R"({"aps":{"alert":"B"},"event_type":"silent"})")),
              RemoteDelivery::notPresented);
    ASSERT_EQ(app->asked.size(), 2u);
    EXPECT_EQ(app->asked[0].body, "Body");

    platform::app::Application::shared()->enterBackground();
    EXPECT_EQ(svc::RemoteNotifications::deliver(
                  "c", payload(R"({"aps":{"alert":{"title":"T","body":"B"}},"event_type":"silent"})")),
              RemoteDelivery::listed);
    EXPECT_EQ(svc::RemoteNotifications::deliver("d", payload(R"({"aps":{"badge":1},"event_type":"x"})")),
              RemoteDelivery::silent);
    EXPECT_EQ(app->asked.size(), 2u) << "the app is not asked in the background";
    const auto shown = listed();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].identifier, "a");
    EXPECT_EQ(shown[1].identifier, "c");
    EXPECT_EQ(shown[1].title, "T");

    svc::UserNotificationCenter::current().delegate.reset();
    platform::app::Application::shared()->enterForeground();
    EXPECT_EQ(svc::RemoteNotifications::deliver("e", payload(R"({"aps":{"alert":"x"}})")), RemoteDelivery::noApp);
}

TEST_F(RemoteNotificationsTest, TheExtensionTitlesAMutableNotificationWithinItsTimeOrItShowsAsItArrived) {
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
    ASSERT_EQ(app->asked.size(), 3u);
    EXPECT_EQ(app->asked[1].title, "");

    // An extension that does not hand back in time: told at 30 s, its
    // content then shows; one that hands back nothing even then: as arrived.
    EXPECT_EQ(svc::RemoteNotifications::deliver(
                  "l", payload(R"({"aps":{"alert":"b","mutable-content":1},"event_type":"New_Recording"})")),
              RemoteDelivery::withExtension);
    world.advance(std::chrono::milliseconds(29900));
    EXPECT_EQ(app->asked.size(), 3u);
    EXPECT_EQ(FakeExtension::expired, 0);
    world.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(FakeExtension::expired, 1);
    ASSERT_EQ(app->asked.size(), 4u);
    EXPECT_EQ(app->asked[3].title, "Titled");

    svc::RemoteNotifications::setServiceExtension([] {
        auto extension = std::make_shared<FakeExtension>();
        extension->answersAtExpiry = false;
        return extension;
    });
    platform::app::Application::shared()->enterBackground();
    EXPECT_EQ(svc::RemoteNotifications::deliver(
                  "x", payload(R"({"aps":{"alert":"as sent","mutable-content":1},"event_type":"logout"})")),
              RemoteDelivery::withExtension);
    world.advance(std::chrono::seconds(31));
    EXPECT_EQ(FakeExtension::made, 3) << "one extension object per request";
    const auto shown = listed();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().identifier, "x");
    EXPECT_EQ(shown.back().title, "");
    EXPECT_EQ(shown.back().body, "as sent");
}

TEST(PushPayload, TheDeviceDropsWhatNoNotificationCarries) {
    struct Case {
        std::string text;
        std::optional<svc::PushPayloadError> error;
    };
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

class PushServiceAgainstSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox.start(world);
        svc::PushServiceConnection::shared().setEndpoint(sandbox->baseURL());
        svc::UserNotificationCenter::current().delegate = app;
        demoUser = *quorvo::sandbox::test::userWithPhoneNumber(*sandbox, "+15555550100");
    }
    /// The device registers; the messaging library's token for it.
    std::string registerDevice() {
        svc::PushRegistration::shared().didRegisterForRemoteNotifications = [](platform::Data token) {
            svc::Messaging::messaging().setAPNSToken(std::move(token));
        };
        svc::PushRegistration::shared().registerForRemoteNotifications();
        // The first registration asks the push service over HTTPS.
        for (int i = 0; i < 200 && !svc::Messaging::messaging().apnsToken(); ++i) world.runUntilIdle();
        std::optional<std::string> token;
        svc::Messaging::messaging().token([&](auto t, auto) { token = t; });
        world.runUntilIdle();
        return token.value_or("");
    }
    void collect() {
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
    svc::Messaging::messaging().token([&](auto, auto error) { early = error; });
    world.runUntilIdle();
    ASSERT_TRUE(early);
    EXPECT_EQ(early->code(), svc::MessagingErrorMissingDeviceToken);

    // What an earlier build left in the container (the token and key in the
    // clear) goes at the first registration.
    const auto oldFile = world.containerRoot() / "Library" / "PushRegistration" / "device-token.json";
    std::filesystem::create_directories(oldFile.parent_path());
    std::ofstream(oldFile) << R"({"token":"00","key":"11"})";
    const auto token = registerDevice();
    EXPECT_FALSE(std::filesystem::exists(oldFile));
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
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(bytes.find(key), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find(token), std::string::npos) << entry.path();
    }
    bool inKeychain = false;
    for (const auto& item : platform::security::Keychain::shared()->items()) {
        const std::string bytes(item.data.bytes().begin(), item.data.bytes().end());
        inKeychain = inKeychain || bytes.find(key) != std::string::npos;
    }
    EXPECT_TRUE(inKeychain);

    // The app uploads it with the phone's proof, for its session.
    const auto session = quorvo::sandbox::test::createSession(*sandbox, demoUser);
    const auto proof = svc::Messaging::messaging().deviceProof(session);
    ASSERT_TRUE(proof);
    EXPECT_FALSE(quorvo::sandbox::registerPushTokenWithProof(*sandbox, demoUser, token, *proof, session));
    EXPECT_EQ(quorvo::sandbox::registerPushTokenWithProof(*sandbox, demoUser, token, *proof, session),
              quorvo::sandbox::PushProofRefusal::replayed);
    EXPECT_FALSE(quorvo::sandbox::registerPushTokenWithProof(*sandbox, demoUser, token,
                                                             *svc::Messaging::messaging().deviceProof(session), session))
        << "the next proof counts higher";
    ASSERT_EQ(quorvo::sandbox::notifyUser(*sandbox, demoUser, "new_recording", "demo-call-01"), 1);
    collect();
    ASSERT_EQ(app->asked.size(), 1u);
    EXPECT_EQ(app->asked[0].identifier.rfind("remote-", 0), 0u);
    EXPECT_EQ(*app->asked[0].userInfo.find("call_id")->stringValue(), "demo-call-01");
    EXPECT_EQ(svc::PushServiceConnection::shared().collected(), 1);

    // Within a second nothing is asked; later, nothing is handed out twice.
    ASSERT_EQ(quorvo::sandbox::notifyUser(*sandbox, demoUser, "new_transcription", "demo-call-02"), 1);
    collect();
    EXPECT_EQ(app->asked.size(), 1u);
    world.advance(std::chrono::seconds(1));
    collect();
    ASSERT_EQ(app->asked.size(), 2u);
    world.advance(std::chrono::seconds(1));
    collect();
    EXPECT_EQ(app->asked.size(), 2u);

    // Signed out: the token is deleted at the push service.
    std::optional<std::optional<platform::Error>> deleted;
    svc::Messaging::messaging().deleteToken([&](auto error) { deleted = error; });
    for (int i = 0; i < 50 && !deleted; ++i) world.runUntilIdle();
    ASSERT_TRUE(deleted);
    EXPECT_FALSE(*deleted);
    EXPECT_EQ(quorvo::sandbox::notifyUser(*sandbox, demoUser, "new_recording", "demo-call-03"), 0);
}

}  // namespace
