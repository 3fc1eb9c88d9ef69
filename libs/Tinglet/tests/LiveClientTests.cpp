// The live client against the sandbox's monitoring service over HTTPS: the
// user id in the keychain, the set-up, the upload of tracked events, and the
// fallback when the files cannot be placed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include "platform/foundation/NlohmannJSON.hpp"

#include "Storages/SecretsStorage.hpp"
#include "Tinglet/TingletLive.hpp"
#include "ZNTChronel/TestQueue.hpp"
#include "ZNTChronel/TestScheduler.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/testing/MakersRequests.hpp"
#include "sandbox/Sandbox.hpp"

namespace tinglet {
namespace {

using nlohmann::json;

// Runs the real client and real HTTPS against a local sandbox, while the test queue and test
// scheduler leave it to each test when operations run and when time moves.
class LiveClient : public ::testing::Test {
protected:
    void SetUp() override {
        platform::net::setTransport(platform::net::makeCurlTransport());
        sandbox.start();
        platform::net::setTrustedCAFile(sandbox.caFile());
    }
    void TearDown() override {
        // Queued operations can hold the queue through their environment, so they are dropped here
        // to break that cycle before the fixture's own pointers go.
        queue->cancelAll();
        // The trusted CA is set through a free function and would outlast this fixture, so it is
        // cleared before the next test.
        platform::net::setTrustedCAFile(std::nullopt);
        sandbox.stop();
    }

    // Passing nullopt leaves out the events app; the last test then finds its event under
    // "znt-app".
    LiveParameters parameters(std::optional<std::string> eventsAppID = "events-app") {
        LiveParameters p;
        p.eventsAppID = std::move(eventsAppID);
        p.zntID = "znt-app";
        p.environment = Environment::custom(*platform::URL::make(sandbox.baseURL()));
        p.secretsStorage = secrets;
        p.userInfo = UserInfo::make([] { return false; }, [] { return std::map<std::string, std::int64_t>{}; });
        // The path need not exist, because the version entries come from the dictionary. They
        // return below as app_version "4.5" and the number 123.
        p.bundle = std::make_shared<platform::Bundle>(
            std::filesystem::path("/nonexistent/App.app"),
            platform::PropertyList::Dictionary{{"CFBundleShortVersionString", "4.5"}, {"CFBundleVersion", "123"}});
        p.queue = queue;
        p.scheduler = scheduler;
        return p;
    }

    // Operations added while others run are run too, so this ends only when nothing new is queued.
    // Work waiting in the scheduler is not touched.
    void runQueue() {
        while (!queue->isEmpty()) queue->runNext();
    }

    json received(const std::string& app) {
        auto reply = quorvo::sandbox::test::handleSignedAsMakers(sandbox, "GET",
                                                                "/sandbox/monitoring/apps/" + app + "/events");
        return json::parse(reply.body);
    }
    std::vector<quorvo::sandbox::Request> setupCalls() {
        std::vector<quorvo::sandbox::Request> calls;
        for (auto& r : sandbox.receivedRequests()) {
            // rfind with start position 0 can only match at the beginning, so this is a prefix
            // test.
            if (r.path.rfind("/v1/public/setup/", 0) == 0) calls.push_back(r);
        }
        return calls;
    }

    // Declared before the sandbox because the sandbox's options use the world's container root,
    // and members are initialised in order of declaration.
    platform::test::World world{platform::test::World::Mode::threaded};
    quorvo::sandbox::Sandbox sandbox{quorvo::sandbox::Options{world.containerRoot().parent_path() / "monitoring", 0, true}};
    std::shared_ptr<storages::SecretsStorage> secrets = std::make_shared<storages::SecretsStorage>("com.quorvo.tests");
    std::shared_ptr<zntchronel::TestQueue> queue = std::make_shared<zntchronel::TestQueue>();
    std::shared_ptr<zntchronel::TestScheduler> scheduler = zntchronel::TestScheduler::make();
};

TEST_F(LiveClient, TrackedEventsReachTheServiceAfterTheSetUp) {
    // Set before the client is built, because the set-up call carries the interval to it. The 15
    // seconds return in the last advance of this test.
    sandbox.setSetting("monitoring.send_next_batch_interval", "15");
    // The pullback puts "lib" in front of the categories of events tracked through it, so {"step"}
    // arrives as {"lib", "step"}.
    auto client = live(parameters()).pullback({"lib"});
    runQueue();  // process id, set-up
    auto setups = setupCalls();
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].path, "/v1/public/setup/znt-app");
    EXPECT_EQ(setups[0].queryValue("app_version"), "4.5");
    EXPECT_EQ(setups[0].header("Content-Type"), "application/json");
    const auto userID = secrets->decoded(storages::SecretsStorageKey<Tinglet::UserID>(userIDKeychainKey));
    ASSERT_TRUE(userID);
    EXPECT_EQ(setups[0].queryValue("user_id"), userID->id.uuidString());

    client.track(DebugEvent(DebugEvent::Severity::warning, {"step"}, "it broke", "7", {{"k", "v"}}),
                 CallSite{"Lib.swift", "run()", 12});
    runQueue();
    // Advancing by zero still fires work that is already due.
    scheduler->advance(platform::DispatchTimeInterval::seconds(0));  // the first periodic send
    runQueue();

    auto events = received("events-app");
    // The library's own report of the completed set-up was stored before the tracked event, so it
    // comes first in the upload.
    ASSERT_EQ(events.size(), 2u) << events.dump();
    EXPECT_EQ(events[0]["event"]["categories"], json({"tinglet_meta", "network", "setup", "completed"}));
    const auto& tracked = events[1];
    EXPECT_EQ(tracked["should_sample"], false);
    EXPECT_EQ(tracked["user_id"], userID->id.uuidString());
    EXPECT_EQ(tracked["event"]["categories"], json({"lib", "step"}));
    EXPECT_EQ(tracked["event"]["error_code"], "7");
    const auto& info = tracked["event"]["info"];
    EXPECT_EQ(info["k"], "v");
    // The call site's line travels as text, while the build number below is a JSON number.
    EXPECT_EQ(info["line"], "12");
    EXPECT_EQ(info["app_build_number"], 123);
    EXPECT_EQ(info["app_version"], "4.5");
    // The event was tracked and sent by the same client, so both process ids agree.
    EXPECT_EQ(info["transmission_process_id"], info["process_id"]);

    // Sent events leave the file: the next tick sends nothing more.
    scheduler->advance(platform::DispatchTimeInterval::seconds(15));
    // One full interval has passed. If sent events had stayed in the file, this run would upload
    // them again and the count would rise above 2.
    runQueue();
    EXPECT_EQ(received("events-app").size(), 2u);
}

TEST_F(LiveClient, TheUserIDIsCreatedReusedAndMigratedFromABareUUID) {
    // The returned client is dropped at once; the queued set-up still runs. The second client
    // shares the same secrets, which is where it finds the first one's id.
    live(parameters());
    runQueue();
    live(parameters());
    runQueue();
    auto setups = setupCalls();
    ASSERT_EQ(setups.size(), 2u);
    EXPECT_EQ(setups[0].queryValue("user_id"), setups[1].queryValue("user_id"));

    const auto bare = *platform::UUID::fromString("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    // The quotes belong to the stored text, which makes the record a JSON string and not the
    // object form expected below.
    secrets->setString("\"" + bare.uuidString() + "\"", storages::SecretsStorageKey<std::string>(userIDKeychainKey));
    EXPECT_EQ(loadOrCreateUserID(*secrets), bare);
    auto record = secrets->string(storages::SecretsStorageKey<std::string>(userIDKeychainKey));
    // Loading also rewrites the record, so the bare form is read once and then replaced by an
    // object with the same id.
    EXPECT_EQ(record, "{\"id\":\"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9\"}");
}

TEST_F(LiveClient, WithoutAnApplicationSupportDirectoryItSendsOneFailureAndDropsEverything) {
    // A regular file takes the directory's place, so the directory can be neither found nor
    // created. The parent is made first, because the stream could not open the file without it.
    const auto support = world.containerRoot() / "Library" / "Application Support";
    std::filesystem::remove_all(support);
    std::filesystem::create_directories(support.parent_path());
    { std::ofstream(support) << "in the way"; }

    auto client = live(parameters(std::nullopt));
    // Building the client queues just the failure report. The count stays at 1 after tracking,
    // which shows that the event is dropped and not stored for later.
    ASSERT_EQ(queue->count(), 1u);
    client.track(DebugEvent(DebugEvent::Severity::info, {"dropped"}), CallSite{"F", "f", 1});
    EXPECT_EQ(queue->count(), 1u);
    runQueue();
    auto events = received("znt-app");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event"]["categories"], json({"tinglet_meta", "file_system", "searching_files"}));
    EXPECT_EQ(events[0]["should_sample"], false);
    // Without a place for the files there is no set-up call either.
    EXPECT_TRUE(setupCalls().empty());
}

}  // namespace
}  // namespace tinglet
