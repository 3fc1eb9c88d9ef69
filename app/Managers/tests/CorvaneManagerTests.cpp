// The remote-configuration manager against the sandbox's configuration
// service: defaults, then the stored dictionary, then the received one
// (whole), the start announcement 0.1 s after the update, replayed to late
// subscribers, and the old-user flag from the stored account.
#include <gtest/gtest.h>

#include <chrono>

#include "Arbolt_AdjustConfig/ARBAdjustConfig.hpp"
#include "Arbolt_CorvaneConfig/ARBCorvaneConfig.hpp"
#include "ManagersTestSupport.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/services/Adjust.hpp"
#include "sandbox/Sandbox.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace quorvo::managers {
namespace {

using namespace std::chrono_literals;
using platform::PropertyList;

// Runs the configuration manager and its client on the world's clock against the sandbox's
// service, and checks what the manager holds at each stage. The fixture fills the service with a
// default and a track configuration and points the client at it, so this must be done before a
// manager is made. Each test then prepares the stored state it needs (a dictionary, a wrong value,
// an account), makes the manager and reads its configuration at once, which is the starting one.
// Only running the world lets the update arrive; it changes the manager's configuration and the
// stored copy, and the start announcement follows.
class CorvaneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.setWallTime(std::chrono::system_clock::now());  // the service checks signature times
        sandbox.start(world, "sandbox", false);
        // The service and the client are given the same key and secret; the client's half is set a
        // few lines below.
        sandbox->setSetting("corvane.api_key", key);
        sandbox->setSetting("corvane.api_secret", secret);
        // This row has true where the track's row has false, and a "from" member the other lacks,
        // so a comparison shows which of the two was taken.
        config("DEFAULT", "default", R"({"combined_permissions":true,"from":"list-default"})");
        // The null member tests decoding: three members are stored here, but received() expects
        // two, without "gone".
        config("T1", "track", R"({"combined_permissions":false,"acr_allowed_country_codes":["US"],"gone":null})");
        const auto base = sandbox->baseURL() + "/corvane";
        CorvaneSettings::setCurrent({key, secret, "abc123", base, base});
        // Attribution data is there: the client does not wait for it.
        platform::services::Adjust::setAttribution(std::make_shared<platform::services::ADJAttribution>());
    }
    void config(const std::string& track, const std::string& kind, const std::string& json) {
        sandbox->database().execute(
            "INSERT OR REPLACE INTO corvane_configs (track_id, kind, config, modified_at) VALUES (?, ?, ?, ?)",
            {track, kind, json, std::int64_t{1700000000}});
    }
    /// Runs until the update has completed (the stored configuration changed).
    void waitForUpdate() {
        // The wait ends as soon as any value is stored under the key, so it only signals an update
        // when the key was empty before. A test that stores a value first has to wait for
        // something else. A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_TRUE(world.runUntil([] {
            return platform::UserDefaults::standard()->object(CorvaneManager::configsKey).has_value();
        }));
    }

    static const RemoteConfiguration& received() {
        // What the T1 row becomes once it is decoded; it must be changed together with the JSON in
        // SetUp.
        static const RemoteConfiguration config{{"combined_permissions", PropertyList(false)},
                                                {"acr_allowed_country_codes", PropertyList(std::vector<std::string>{"US"})}};
        return config;
    }

    const std::string key = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    const std::string secret = "9A8B7C6D-5E4F-3021-1F2E-3D4C5B6A7988";
    platform::test::World world;
    // Declared after the world, so it is destroyed first, while the world it was started on still
    // exists.
    sandbox::test::TrustedSandbox sandbox;
};

TEST_F(CorvaneManagerTest, AFirstLaunchStartsFromTheDefaultsAndTakesTheReceivedConfigurationWhole) {
    auto manager = CorvaneManager::make();
    EXPECT_EQ(manager->configs, CorvaneManager::defaultConfiguration());
    EXPECT_EQ(manager->configsListUrl.absoluteString(),
              sandbox->baseURL() + "/corvane/uploads/config/" + key + "/5.9.5.json");
    ASSERT_NE(manager->cvConfigs, nullptr);
    std::vector<bool> starts;
    // Subscribed before the world runs, so this list sees the live announcement and not a replay.
    manager->onStart.subscribe([&](bool value) { starts.push_back(value); });

    waitForUpdate();
    EXPECT_EQ(manager->configs, received());  // whole: no default key survives, null left out
    EXPECT_EQ(platform::UserDefaults::standard()->dictionary(CorvaneManager::configsKey), received());
    EXPECT_EQ(manager->cvConfigs->cachedTrackId(), "T1");
    // The update is already stored here, yet nothing is announced: the delay counts from the
    // update. 99 ms later the list is still empty, and 1 ms more makes the full 100 ms.
    EXPECT_TRUE(starts.empty());
    world.advance(99ms);
    EXPECT_TRUE(starts.empty());
    world.advance(1ms);
    EXPECT_EQ(starts, std::vector<bool>{true});

    std::vector<bool> late;
    manager->onStart.subscribe([&](bool value) { late.push_back(value); });
    // The world has not run since the subscription, so the replay happens inside subscribe itself.
    EXPECT_EQ(late, std::vector<bool>{true});
    // Ample time for a second announcement to show up; the count must stay at one.
    world.advance(10s);
    EXPECT_EQ(starts.size(), 1u);
}

TEST_F(CorvaneManagerTest, ALaterLaunchStartsFromTheStoredConfigurationUntilTheUpdateReplacesIt) {
    const RemoteConfiguration stored{{"consent_cta_text", PropertyList("label.go")}};
    // Must be stored before make(), which already takes its starting configuration from it.
    platform::UserDefaults::standard()->set(PropertyList(stored), CorvaneManager::configsKey);
    auto manager = CorvaneManager::make();
    EXPECT_EQ(manager->configs, stored);  // not merged with the defaults
    // waitForUpdate() would return at once here, because the key already holds the stored
    // dictionary. The change of the manager's own configuration is the signal instead.
    ASSERT_TRUE(world.runUntil([&] { return manager->configs != stored; }));
    EXPECT_EQ(manager->configs, received());
}

TEST_F(CorvaneManagerTest, AStoredValueThatIsNoDictionaryIsIgnoredAndAFailedUpdateStillAnnouncesTheStart) {
    // A string under the key where a dictionary is expected; the manager must fall back to its
    // defaults.
    platform::UserDefaults::standard()->set(PropertyList("combined_permissions=false"), CorvaneManager::configsKey);
    // Makes the service fail the client's requests, so no received configuration can arrive.
    sandbox->setSetting("corvane.answer./corvane/", "500 down");
    auto manager = CorvaneManager::make();
    EXPECT_EQ(manager->configs, CorvaneManager::defaultConfiguration());
    std::vector<bool> starts;
    manager->onStart.subscribe([&](bool value) { starts.push_back(value); });
    ASSERT_TRUE(world.runUntil([&] { return !starts.empty(); }));
    // The client answers with its default configuration, which is ours.
    EXPECT_EQ(manager->configs, CorvaneManager::defaultConfiguration());
    // Even the failed update writes: the defaults replace the unusable string in storage.
    EXPECT_EQ(platform::UserDefaults::standard()->dictionary(CorvaneManager::configsKey),
              CorvaneManager::defaultConfiguration());
}

TEST_F(CorvaneManagerTest, AUserWithAStoredPhoneNumberIsAnOldUser) {
    // An account exists but has no phone number, so the phone number alone makes the difference
    // between the two halves of this test.
    test::holdAccount(std::nullopt, std::nullopt, /*stored=*/true);
    auto newUser = CorvaneManager::make();
    EXPECT_EQ(newUser->cvConfigs->cachedTrackId(), std::nullopt);
    // The first manager is released and its pending work run out before the account changes, so
    // that nothing of it reaches the second half.
    newUser.reset();
    world.runUntilIdle();

    test::holdAccount("+15555550123", std::nullopt, /*stored=*/true);
    auto oldUser = CorvaneManager::make();
    // Read straight after make(), with no update run: an old user has the default track from the
    // beginning, where the new user had none.
    EXPECT_EQ(oldUser->cvConfigs->cachedTrackId(), arbolt::ARBAdjustConfig::defaultTrackID());
}

}  // namespace
}  // namespace quorvo::managers
