// Replies of per-user fetches that arrive after the user changed: whatever
// the service, the reply is dropped, never applied, and its session-invalid
// code signs nobody out.
#include <gtest/gtest.h>

#include "QuorvoSDK/AccountInfoObject.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSDK/AccountService.hpp"
#include "QuorvoSDK/AnalyticsUsageService.hpp"
#include "QuorvoSDK/CalendarService.hpp"
#include "QuorvoSDK/LockdownService.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "QuorvoSDK/SettingsService.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "platform/testing/World.hpp"
#include "platform/net/InProcessTransport.hpp"

using namespace quorvo::sdk;
using namespace quorvo::sdk::test;
using namespace std::chrono_literals;
using platform::net::StubResponse;

namespace {

class PerUserRepliesTest : public ::testing::Test {
protected:
    // The transport is installed before a test starts a request, so requests are answered in
    // process. The stored account info goes in here too, so both tests begin with an account in
    // place.
    void SetUp() override {
        platform::net::setTransport(transport);
        auto account = std::make_shared<AccountInfoObject>();
        account->phoneNumber = "+15555550100";
        AccountManager::storeInfo(account);
    }

    // Declared first, so it is built before the transport and the root and destroyed after them.
    platform::test::World world;
    std::shared_ptr<platform::net::InProcessTransport> transport = std::make_shared<platform::net::InProcessTransport>();
    std::shared_ptr<TestRoot> root = TestRoot::make("https://api.test");
};

// Any callback of any service: counts what it was told.
struct Calls {
    int count = 0;
    // The generic lambda takes whatever arguments a callback passes, so one counter fits differing
    // signatures. It holds a pointer to this object, which has to outlive the request.
    auto any() {
        return [this](auto&&...) { ++count; };
    }
};

}  // namespace

// Each case sends its request under the session "first", switches to "second" while the reply is
// still held back, then lets the reply arrive.
TEST_F(PerUserRepliesTest, EveryPerUserFetchDropsARepliesOfAnEarlierSession) {
    auto settings = std::make_shared<SettingsService>(root);
    auto recordings = std::make_shared<RecordingsService>(root);
    auto calendar = std::make_shared<CalendarService>(root);
    auto statistics = std::make_shared<AnalyticsUsageService>(root);
    auto lockdown = std::make_shared<LockdownService>(root);
    auto account = std::make_shared<AccountService>(root);

    struct Case {
        std::string name;
        std::function<void(Calls&)> start;
    };
    // Each case hands the same counter to all its callbacks, so the count is the total whichever
    // one runs.
    const std::vector<Case> cases = {
        {"settings", [&](Calls& c) { settings->fetchSettings(c.any(), c.any(), c.any()); }},
        {"recordings", [&](Calls& c) { recordings->fetchCalls(RecordingType::all, std::nullopt, c.any()); }},
        {"calendar", [&](Calls& c) { calendar->fetchEvents("auth", "cal", c.any(), c.any(), c.any(), c.any(), c.any()); }},
        {"statistics", [&](Calls& c) { statistics->fetchCalls(c.any(), c.any(), c.any()); }},
        {"lockdown", [&](Calls& c) { lockdown->fetchLockdownState(c.any(), c.any(), c.any()); }},
        {"account", [&](Calls& c) { account->fetchAccount(c.any(), c.any(), c.any()); }},
    };
    // A reply that would be applied, and one that would sign the user out.
    for (const char* body : {R"({"values":{"account_settings":{"warning_tone":"1"}},"is_locked_down":false})",
                             R"({"code":1000})"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + " " + body);
            // The wildcards catch whatever path a service uses, and the five-second delay leaves
            // room to change the session between request and reply.
            transport->route("*", "*", StubResponse{200, {}, body, 5s});
            root->signIn("first");
            // The root is shared by all cases, so its counter is cleared for each one.
            root->deletedSessions = 0;
            const auto sent = transport->requests().size();
            Calls calls;
            c.start(calls);
            // The request has to leave while "first" is signed in; switching earlier would test an
            // ordinary request of the second user.
            world.runUntilIdle();
            ASSERT_EQ(transport->requests().size(), sent + 1) << "the request went out";
            root->signIn("second");
            world.advance(5s);
            EXPECT_EQ(calls.count, 1) << "the caller hears back once, as cancelled";
            // This matters most for the body with code 1000, which would end the session if it
            // were taken as the second user's.
            EXPECT_EQ(root->deletedSessions, 0);
            ASSERT_TRUE(root->session);
            EXPECT_EQ(root->session->token, "second");
        }
    }
    EXPECT_FALSE(settings->settings) << "the earlier user's settings are never kept";
}

// Two rounds on one service: a 401 that arrives when another user is signed in, then a good reply
// that arrives when nobody is.
TEST_F(PerUserRepliesTest, ASettingsRefreshAnsweredAfterSignOutNeitherStoresNorSignsOutTheNextUser) {
    auto settings = std::make_shared<SettingsService>(root);
    transport->route("GET", "/v3/account", StubResponse{401, {}, R"({"message":"Unauthorized"})", 5s});
    root->signIn("first");
    settings->refreshSettings();
    world.runUntilIdle();
    root->signIn("second");
    world.advance(5s);
    EXPECT_EQ(root->deletedSessions, 0);
    EXPECT_TRUE(root->session);

    transport->route("GET", "/v3/account",
                     StubResponse{200, {}, R"({"values":{"account_settings":{"warning_tone":"1"}}})", 5s});
    settings->refreshSettings();
    world.runUntilIdle();
    // No session takes the place of the old one here, so the reply must be dropped without a newer
    // token to compare with.
    root->session.reset();  // signed out
    world.advance(5s);
    EXPECT_FALSE(settings->settings);
}
