/*
 * Checks what a NimblDependencies value holds once it is built: the upload endpoint chosen for the
 * build kind, the version texts, the two work queues and the identifiers manager. The helpers
 * bundle and make feed the constructor that receives a manager, while one test uses the
 * constructor that creates its own from the main bundle. The remaining tests look the facade up in
 * the dependency container under different contexts and compare the standard endpoints. Apart from
 * the endpoint test, each test creates a World first, because the main bundle, keychain and stores
 * it works with belong to that world.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Dependencies/DependencyValues.hpp"
#include "Nimbl/NimblDependencies.hpp"
#include "Nimbl/NimblDoubles.hpp"
#include "NimblTestSupport.hpp"
#include "Porterly/Manager.hpp"
#include "platform/core/Fatal.hpp"
#include "ZNTChronel/LiveQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/testing/World.hpp"

namespace nimbl {
namespace {

// Takes the dictionary by value because it writes the identifier into it. insert_or_assign
// overwrites, so a CFBundleIdentifier passed by a caller would be replaced by com.quorvo.tests.
std::shared_ptr<xbundle::XBundle> bundle(platform::PropertyList::Dictionary info,
                                         xbundle::XBundle::Environment environment) {
    info.insert_or_assign("CFBundleIdentifier", "com.quorvo.tests");
    auto wrapper = std::make_shared<xbundle::XBundle>(
        std::make_shared<platform::Bundle>(std::filesystem::path("/nonexistent/App.app"), std::move(info)));
    // Has to happen before the wrapper reaches make: isTestEnvironment and baseURL are plain
    // fields of the finished value, so a later change here would not be seen by the checks.
    wrapper->setEnvironment(environment);
    return wrapper;
}

// The two endpoints differ in nothing but their host, so comparing the whole URL is enough to tell
// which one was picked.
NimblDependencies make(std::shared_ptr<xbundle::XBundle> wrapper) {
    return NimblDependencies(std::move(wrapper), false, std::make_shared<test::FakePorterly>(),
                             NimblEndpoints{*platform::URL::make("https://prod.test/v4/events"),
                                            *platform::URL::make("https://staging.test/v4/events")},
                             SessionListener::manual().witness, BackgroundChecker::foreground(),
                             BackgroundTaskScheduler::noop(), "znt", "key", tinglet::Tinglet::noop(), nullptr, true);
}

TEST(NimblDependencies, TestBuildsUseTheStagingEndpointAndAppStoreBuildsProduction) {
    platform::test::World world;
    // TestFlight counts as a test build together with debug; both must give the staging host.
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
    // Different texts for the two keys show that they are not swapped: the short version string
    // becomes currentAppVersion, CFBundleVersion becomes bundleVersion.
    const auto versioned = make(bundle({{"CFBundleShortVersionString", "2.1"}, {"CFBundleVersion", "77"}},
                                       xbundle::XBundle::Environment::appStore));
    EXPECT_EQ(versioned.currentAppVersion, "2.1");
    EXPECT_EQ(versioned.bundleVersion, "77");
    // This version is independent of the bundle, which says 2.1 and 77 here.
    EXPECT_EQ(versioned.nimblVersion, "iOS-4.0.0");
    // A bundle without version keys is accepted and gives empty texts, not an error.
    const auto bare = make(bundle({}, xbundle::XBundle::Environment::appStore));
    EXPECT_EQ(bare.currentAppVersion, "");
    EXPECT_EQ(bare.bundleVersion, "");
}

TEST(NimblDependencies, UploadAndStorageWorkGetTwoDistinctSerialQueues) {
    platform::test::World world;
    const auto dependencies = make(bundle({}, xbundle::XBundle::Environment::debug));
    ASSERT_NE(dependencies.syncQueue, dependencies.eventStorageQueue);
    for (const auto& queue : {dependencies.syncQueue, dependencies.eventStorageQueue}) {
        // The queues are held through their interface; the cast gives null for another queue type,
        // and the assertion then stops the test before the pointer is used.
        const auto* live = dynamic_cast<const zntchronel::LiveQueue*>(queue.get());
        ASSERT_NE(live, nullptr);
        // A limit of one running operation is what makes the queue serial.
        EXPECT_EQ(live->operationQueue().maxConcurrentOperationCount(), 1);
    }
    // Two distinct wrappers could still share one operation queue, so the addresses of the
    // underlying queues are compared as well.
    EXPECT_NE(&dynamic_cast<const zntchronel::LiveQueue&>(*dependencies.syncQueue).operationQueue(),
              &dynamic_cast<const zntchronel::LiveQueue&>(*dependencies.eventStorageQueue).operationQueue());
    EXPECT_NE(dependencies.uuidProvider(), dependencies.uuidProvider());
}

TEST(NimblDependencies, WithoutAnIdentifiersManagerItStartsItsOwnOverTheMainBundleAndItsStores) {
    platform::test::World world;
    const auto dir = world.containerRoot().parent_path() / "bundle";
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the directory becomes the main bundle.
    std::ofstream(dir / "Info.json") << R"({"CFBundleIdentifier":"com.quorvo.own","CFBundleShortVersionString":"3.0"})";
    platform::Bundle::setMainBundlePath(dir);

    // No bundle is passed, so the main bundle path must be set by now. The leading true comes back
    // as installedBeforeNimbl, and the adjust_id fetcher is handed on to the manager that is
    // created.
    const NimblDependencies dependencies(
        true, {{"adjust_id", [] { return std::optional<std::string>("ADJ-1"); }}},
        NimblEndpoints{*platform::URL::make("https://prod.test/v4/events"),
                       *platform::URL::make("https://staging.test/v4/events")},
        SessionListener::manual().witness, BackgroundChecker::foreground(), BackgroundTaskScheduler::noop(), "znt",
        "key", tinglet::Tinglet::noop(), nullptr, true);

    // The pointer is borrowed from dependencies and stays valid only as long as that value does.
    const auto* manager = dynamic_cast<const porterly::Manager*>(dependencies.idProvider.get());
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->isStarted());
    EXPECT_TRUE(dependencies.installedBeforeNimbl);
    EXPECT_EQ(dependencies.currentAppVersion, "3.0");
    const auto ids = manager->allIDs();
    ASSERT_TRUE(ids.contains("adjust_id"));
    EXPECT_EQ(ids.at("adjust_id").id, "ADJ-1");
    // The identifiers live in the record's own stores: the keychain of the main bundle.
    storages::SecretsStorage keychain(std::string("com.quorvo.own"));
    EXPECT_EQ(keychain.string(storages::SecretsStorageKey<std::string>("Porterly_Keychain_Id")),
              manager->keychainID().id);
    // Reading the same key through the dependencies' own storage shows that the manager and the
    // dependencies work on one keychain.
    EXPECT_EQ(dependencies.secretsStorage->string(storages::SecretsStorageKey<std::string>("Porterly_Keychain_Id")),
              manager->keychainID().id);
}

TEST(NimblKey, IsTheFacadesEntryInTheDependencyContainer) {
    platform::test::World world;
    auto& values = dependencies::DependencyValues::current();
    // With nothing set, the context decides the default: test gives the reporting double, preview
    // the silent one.
    dependencies::setCurrentContext(dependencies::DependencyContext::test);
    EXPECT_NE(dynamic_cast<NimblUnimplemented*>(nimbl(values).get()), nullptr);
    dependencies::setCurrentContext(dependencies::DependencyContext::preview);
    EXPECT_NE(dynamic_cast<NimblNoop*>(nimbl(values).get()), nullptr);

    auto started = std::make_shared<NimblNoop>();
    started->keychainIdValue = "KC-set";
    // A facade that was set wins over the context default. It is set under preview and still
    // returned after the switch to live, which has no default to offer.
    setNimbl(values, started);
    EXPECT_EQ(nimbl(values), started);
    dependencies::setCurrentContext(dependencies::DependencyContext::live);
    EXPECT_EQ(nimbl(values)->keychainId(), "KC-set");
}

TEST(NimblKey, ALiveRunWithoutAFacadeSetStops) {
    platform::test::World world;
    // Nothing was set and no test or preview context was chosen, so the lookup has no value to
    // return and raises FatalError.
    EXPECT_THROW(nimbl(dependencies::DependencyValues::current()), platform::FatalError);
}

TEST(NimblEndpoints, TheStandardEndpointsAreUploadPaths) {
    EXPECT_EQ(NimblEndpoints::standard().production.path(), "/v4/events");
    EXPECT_EQ(NimblEndpoints::standard().staging.path(), "/v4/events");
    // Both paths are equal, so the difference must lie in another part of the URL.
    EXPECT_NE(NimblEndpoints::standard().production, NimblEndpoints::standard().staging);
}

}  // namespace
}  // namespace nimbl
