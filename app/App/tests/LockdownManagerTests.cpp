// The lockdown manager against the sandbox: the answer kept per application
// version, the 5-second retries on the manual clock, one notification per
// answer, and the check the account store asks for after a new session.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"
#include "QuorvoApp/LockdownManager.hpp"
#include "QuorvoSDK/AccountInfoObject.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/Sandbox.hpp"

using quorvo::sandbox::test::TrustedSandbox;

using quorvo::app::LockdownManager;
using namespace quorvo::sdk;
namespace sb = quorvo::sandbox;
using namespace std::chrono_literals;

namespace {

// Puts the captured console lines into one text with a newline after each, so a test can search
// for a message without knowing which line holds it or how many others were printed.
std::string joined(const platform::console::Capture& console) {
    std::string all;
    for (const auto& line : console.texts()) all += line + "\n";
    return all;
}

// Runs a real LockdownManager against scripted replies. SetUp starts the sandbox first, because
// the bundle needs its base URL, and a test then stores an account or old answer before it makes
// the manager. world is declared before sandbox, so it is built earlier and destroyed later than
// the sandbox that was started with it.
class LockdownManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox.start(world);
        // The /fake prefix sends the lockdown request to the scripted route below. A test that
        // writes the bare base URL gets the sandbox's own endpoints instead.
        writeBundle(sandbox->baseURL() + "/fake", "2.4.0");
        // Scripted lockdown replies: each request takes the next one; the
        // last one repeats.
        sandbox->router().add("GET", "/fake/v3/lockdown/{number}", [this](const sb::Request& request, sb::Sandbox&) {
            // Counted before the reply is picked, so the first request reads index 0. With five
            // replies, a seventh request gives min(6, 4) = 4, the last one. The list must not be
            // empty, or the index would be -1.
            ++requests;
            lastPath = request.path;
            const auto& [status, body] = replies[std::min(requests - 1, static_cast<int>(replies.size()) - 1)];
            return sb::Response::bytes(status, "application/json", body);
        });
    }
    // Builds Info.json by hand without escaping, so the URL and version must not contain quotes or
    // backslashes. With no version the key is left out altogether rather than written empty. A
    // later call overwrites the file that SetUp wrote.
    void writeBundle(const std::string& apiURL, std::optional<std::string> version) {
        const auto dir = world.containerRoot().parent_path() / "bundle";
        std::filesystem::create_directories(dir);
        std::ofstream out(dir / "Info.json");
        out << R"({"API URL":")" << apiURL << '"';
        if (version) out << R"(,"CFBundleShortVersionString":")" << *version << '"';
        out << "}";
        // Closing flushes the text, so the file is complete before the bundle path is set and
        // anything reads it.
        out.close();
        platform::Bundle::setMainBundlePath(dir);
    }

    // Puts an account in the store without a session or a request. The phone number is what the
    // manager later places in the request path, so tests that expect a request call this before
    // making the manager.
    static void storeAccount(const char* phone) {
        auto info = std::make_shared<AccountInfoObject>();
        info->id = "42";
        info->phoneNumber = phone;
        AccountManager::storeInfo(info);
    }

    platform::test::World world;
    TrustedSandbox sandbox;
    std::vector<std::pair<int, std::string>> replies{{200, R"({"is_locked_down":false})"}};
    // Atomic so that a test can read the count while the route handler raises it.
    std::atomic<int> requests = 0;
    std::string lastPath;
};

// The stored version equals the 2.4.0 that SetUp wrote to the bundle. The stored answer is true
// while the scripted reply says false, so a manager that asked anyway would show up in the value
// as well as in the request count. An answer taken from storage is not announced.
TEST_F(LockdownManagerTest, AnswerStoredForThisVersionIsUsedWithoutAsking) {
    auto defaults = platform::UserDefaults::standard();
    defaults->set(platform::PropertyList("2.4.0"), LockdownManager::versionKey);
    defaults->set(platform::PropertyList(true), LockdownManager::isLockedDownKey);
    quorvo::sdk::test::NotificationCounter changes(LockdownManager::NotificationLockdownStateChanged);

    auto root = QuorvoSDK::make();
    auto manager = LockdownManager::make(root);
    world.runUntilIdle();
    EXPECT_EQ(manager->isLockedDown, std::optional<bool>(true));
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(changes.count, 0);

    manager->start();  // a second start does nothing
    world.runUntilIdle();
    EXPECT_EQ(requests, 0);
}

// The stored true belongs to 2.3.9 and the service replies false, so the false at the end can have
// come from the request alone.
TEST_F(LockdownManagerTest, AnotherVersionAsksAgainAndStoresTheAnswerForTheRunningVersion) {
    auto defaults = platform::UserDefaults::standard();
    defaults->set(platform::PropertyList("2.3.9"), LockdownManager::versionKey);
    defaults->set(platform::PropertyList(true), LockdownManager::isLockedDownKey);
    storeAccount("+15555550123");
    quorvo::sdk::test::NotificationCounter changes(LockdownManager::NotificationLockdownStateChanged);

    auto root = QuorvoSDK::make();
    auto manager = LockdownManager::make(root);
    // Checked before the world runs: the old version's answer must not serve as a provisional
    // value while the request is under way.
    EXPECT_EQ(manager->isLockedDown, std::nullopt);
    ASSERT_TRUE(quorvo::sdk::test::settleUntil(world, [&] { return manager->isLockedDown.has_value(); }));
    EXPECT_EQ(requests, 1);
    // The stored number is +15555550123; the path carries its digits without the plus sign.
    EXPECT_EQ(lastPath, "/fake/v3/lockdown/15555550123");
    EXPECT_EQ(manager->isLockedDown, std::optional<bool>(false));
    EXPECT_EQ(defaults->string(LockdownManager::versionKey), std::optional<std::string>("2.4.0"));
    // Compares the raw stored object, since a missing value read as a boolean could pass for
    // false.
    EXPECT_EQ(defaults->object(LockdownManager::isLockedDownKey), std::optional(platform::PropertyList(false)));
    EXPECT_EQ(changes.count, 1);
}

// The first four replies are a server error, a 451, a valid object without the field and a body
// that is not JSON. None of them counts as an answer, so each leaves the value unset and leads to
// another request.
TEST_F(LockdownManagerTest, FailedAndCancelledChecksRetryEveryFiveSecondsUntilAnAnswer) {
    storeAccount("+15555550123");
    replies = {{500, R"({"code":500,"message":"down"})"},
               {451, R"({"code":451,"message":"consent"})"},
               {200, R"({})"},
               {200, "not json"},
               {200, R"({"is_locked_down":true})"}};
    quorvo::sdk::test::NotificationCounter changes(LockdownManager::NotificationLockdownStateChanged);
    platform::console::Capture console;

    auto root = QuorvoSDK::make();
    auto manager = LockdownManager::make(root);
    world.runUntilIdle();
    // Each round starts with one more request made. Round 1 sees request 1 at 0 s, still one
    // request at 4.9 s, and the second at 5.0 s. After four rounds the clock stands at 20 s and
    // the fifth reply has been used.
    for (int failed = 1; failed <= 4; ++failed) {
        ASSERT_EQ(requests, failed);
        EXPECT_EQ(manager->isLockedDown, std::nullopt);
        world.advance(4900ms);
        world.runUntilIdle();
        EXPECT_EQ(requests, failed) << "retried before 5 s";
        world.advance(100ms);
        world.runUntilIdle();
    }
    EXPECT_EQ(requests, 5);
    EXPECT_EQ(manager->isLockedDown, std::optional<bool>(true));
    EXPECT_EQ(changes.count, 1);
    const auto text = joined(console);
    EXPECT_NE(text.find("[LockdownManager] Failed to check if the app should lockdown: No `is_locked_down` value was returned"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[LockdownManager] App is locked down"), std::string::npos);

    EXPECT_NE(text.find("[LockdownManager] Cancelled checking if the app should lockdown"), std::string::npos);

    // Sixty seconds would fit twelve more retries, so an unchanged count shows that no timer is
    // left running.
    world.advance(60s);  // an answer ends the retries
    world.runUntilIdle();
    EXPECT_EQ(requests, 5);
    EXPECT_EQ(changes.count, 1);
}

// The number for the request comes from the stored account. With none there is nothing to ask
// about, so the manager settles on locked down without a request and keeps that answer for the
// version like one from the service.
TEST_F(LockdownManagerTest, WithoutAStoredAccountTheAnswerIsLockedDownAndStored) {
    auto root = QuorvoSDK::make();
    auto manager = LockdownManager::make(root);
    world.runUntilIdle();
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(manager->isLockedDown, std::optional<bool>(true));
    EXPECT_EQ(LockdownManager::storedLockdownState(), std::optional<bool>(true));
}

// A stored answer is tied to a version, so without one it cannot be kept. No account is stored
// either, which is why the answer is true and no reply is needed.
TEST_F(LockdownManagerTest, WithoutAnAppVersionTheAnswerStaysInMemoryAndIsStillAnnounced) {
    // Must come before the manager is made, because it replaces the bundle with the version that
    // SetUp wrote.
    writeBundle(sandbox->baseURL() + "/fake", std::nullopt);
    quorvo::sdk::test::NotificationCounter changes(LockdownManager::NotificationLockdownStateChanged);
    platform::console::Capture console;
    auto root = QuorvoSDK::make();
    auto manager = LockdownManager::make(root);
    world.runUntilIdle();
    EXPECT_EQ(manager->isLockedDown, std::optional<bool>(true));
    EXPECT_EQ(platform::UserDefaults::standard()->object(LockdownManager::isLockedDownKey), std::nullopt);
    EXPECT_NE(joined(console).find("[LockdownManager] Failed to store lockdown state because the app version could not be found"),
              std::string::npos);
    EXPECT_EQ(changes.count, 1);
}

// Both failures happen at the same moment on the manual clock, so both retries would fall due at 5
// s. If the first were not dropped, that step would bring the count to four instead of three.
TEST_F(LockdownManagerTest, ANewCheckReplacesAPendingRetry) {
    storeAccount("+15555550123");
    replies = {{500, R"({"code":500,"message":"down"})"}, {500, R"({"code":500,"message":"down"})"},
               {200, R"({"is_locked_down":false})"}};
    auto root = QuorvoSDK::make();
    auto manager = LockdownManager::make(root);
    world.runUntilIdle();
    ASSERT_EQ(requests, 1);
    manager->checkLockdown();  // e.g. the account store after a new session
    world.runUntilIdle();
    ASSERT_EQ(requests, 2);
    world.advance(5s);
    world.runUntilIdle();
    EXPECT_EQ(requests, 3) << "one retry chain only";
    world.advance(60s);
    world.runUntilIdle();
    EXPECT_EQ(requests, 3);
    EXPECT_EQ(manager->isLockedDown, std::optional<bool>(false));
}

// Goes through the whole sign-in with the sandbox's own replies. Without an account the first
// answer is true, and the account refresh after the new session has to turn it into false, in
// memory and in storage.
TEST_F(LockdownManagerTest, TheAccountStoreAsksAgainAfterANewSessionsAccountRefresh) {
    writeBundle(sandbox->baseURL(), "2.4.0");  // the sandbox's own endpoints
    auto root = QuorvoSDK::make();
    auto accounts = AccountManager::make(root);
    auto manager = LockdownManager::make(root);
    manager->attach(*accounts);
    world.runUntilIdle();
    ASSERT_EQ(manager->isLockedDown, std::optional<bool>(true)) << "no account yet";
    // Created after the first answer was announced, so the count of one below belongs to the check
    // that follows the sign-in.
    quorvo::sdk::test::NotificationCounter changes(LockdownManager::NotificationLockdownStateChanged);

    bool requested = false, verified = false;
    root->session->requestActivationCode(false, "+15555550123", [&] { requested = true; }, nullptr, nullptr);
    ASSERT_TRUE(quorvo::sdk::test::settleUntil(world, [&] { return requested; }));
    // The code the sandbox sent to that phone.
    auto issued = sandbox->deliveredCode("+15555550123");
    ASSERT_TRUE(issued);
    root->session->verifyActivationCode(*issued, "+15555550123",
                                        [&] { verified = true; }, nullptr, nullptr);
    // Waits for both the callback and the notification, as the new check runs on its own after the
    // session and the test does not depend on which comes first.
    ASSERT_TRUE(quorvo::sdk::test::settleUntil(world, [&] { return verified && changes.count == 1; }));
    EXPECT_EQ(manager->isLockedDown, std::optional<bool>(false));
    EXPECT_EQ(LockdownManager::storedLockdownState(), std::optional<bool>(false));
}

// Neither make nor start is called: the first shared() call must do both, so the flag is already
// set when it returns. The answer itself arrives once the world has run.
TEST_F(LockdownManagerTest, TheSharedManagerIsCreatedOnceAndStartedByItsCreation) {
    auto manager = LockdownManager::shared();
    EXPECT_TRUE(manager->hasInitialized);
    EXPECT_EQ(LockdownManager::shared(), manager);
    world.runUntilIdle();
    EXPECT_EQ(manager->isLockedDown, std::optional<bool>(true)) << "no stored account";
}

}  // namespace
