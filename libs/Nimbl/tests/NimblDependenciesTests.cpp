#include <gtest/gtest.h>

#include "Nimbl/NimblDependencies.hpp"
#include "NimblTestSupport.hpp"
#include "ZNTChronel/LiveQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/testing/World.hpp"

namespace nimbl {
namespace {

std::shared_ptr<xbundle::XBundle> bundle(platform::PropertyList::Dictionary info,
                                         xbundle::XBundle::Environment environment) {
    info.insert_or_assign("CFBundleIdentifier", "com.quorvo.tests");
    auto wrapper = std::make_shared<xbundle::XBundle>(
        std::make_shared<platform::Bundle>(std::filesystem::path("/nonexistent/App.app"), std::move(info)));
    wrapper->setEnvironment(environment);
    return wrapper;
}

NimblDependencies make(std::shared_ptr<xbundle::XBundle> wrapper) {
    return NimblDependencies(std::move(wrapper), false, std::make_shared<test::FakePorterly>(),
                             NimblEndpoints{*platform::URL::make("https://prod.test/v4/events"),
                                            *platform::URL::make("https://staging.test/v4/events")},
                             SessionListener::manual().witness, BackgroundChecker::foreground(),
                             BackgroundTaskScheduler::noop(), "znt", "key", tinglet::Tinglet::noop(), nullptr, true);
}

TEST(NimblDependencies, TestBuildsUseTheStagingEndpointAndAppStoreBuildsProduction) {
    platform::test::World world;
    for (auto environment : {xbundle::XBundle::Environment::debug, xbundle::XBundle::Environment::testFlight}) {
        const auto dependencies = make(bundle({}, environment));
        EXPECT_TRUE(dependencies.isTestEnvironment);
        EXPECT_EQ(dependencies.baseURL.absoluteString(), "https://staging.test/v4/events");
    }
    const auto store = make(bundle({}, xbundle::XBundle::Environment::appStore));
    EXPECT_FALSE(store.isTestEnvironment);
    EXPECT_EQ(store.baseURL.absoluteString(), "https://prod.test/v4/events");
    EXPECT_TRUE(store.secondaryURLs.empty());
}

TEST(NimblDependencies, VersionsComeFromTheBundleAndAreEmptyWhenMissing) {
    platform::test::World world;
    const auto versioned = make(bundle({{"CFBundleShortVersionString", "2.1"}, {"CFBundleVersion", "77"}},
                                       xbundle::XBundle::Environment::appStore));
    EXPECT_EQ(versioned.currentAppVersion, "2.1");
    EXPECT_EQ(versioned.bundleVersion, "77");
    EXPECT_EQ(versioned.nimblVersion, "iOS-4.0.0");
    const auto bare = make(bundle({}, xbundle::XBundle::Environment::appStore));
    EXPECT_EQ(bare.currentAppVersion, "");
    EXPECT_EQ(bare.bundleVersion, "");
}

TEST(NimblDependencies, UploadAndStorageWorkGetTwoDistinctSerialQueues) {
    platform::test::World world;
    const auto dependencies = make(bundle({}, xbundle::XBundle::Environment::debug));
    ASSERT_NE(dependencies.syncQueue, dependencies.eventStorageQueue);
    for (const auto& queue : {dependencies.syncQueue, dependencies.eventStorageQueue}) {
        const auto* live = dynamic_cast<const zntchronel::LiveQueue*>(queue.get());
        ASSERT_NE(live, nullptr);
        EXPECT_EQ(live->operationQueue().maxConcurrentOperationCount(), 1);
    }
    EXPECT_NE(&dynamic_cast<const zntchronel::LiveQueue&>(*dependencies.syncQueue).operationQueue(),
              &dynamic_cast<const zntchronel::LiveQueue&>(*dependencies.eventStorageQueue).operationQueue());
    EXPECT_NE(dependencies.uuidProvider(), dependencies.uuidProvider());
}

TEST(NimblEndpoints, TheStandardEndpointsAreUploadPaths) {
    EXPECT_EQ(NimblEndpoints::standard().production.path(), "/v4/events");
    EXPECT_EQ(NimblEndpoints::standard().staging.path(), "/v4/events");
    EXPECT_NE(NimblEndpoints::standard().production, NimblEndpoints::standard().staging);
}

}  // namespace
}  // namespace nimbl
