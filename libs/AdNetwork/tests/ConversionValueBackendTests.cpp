// The conversion values end to end: the identifiers manager and the live
// backend client against the sandbox's makers' backend, the platform's
// ad-network attribution underneath.
#include <gtest/gtest.h>

#include <filesystem>

#include "AdNetwork/ConversionValue.hpp"
#include "Nimbl/NimblRecorder.hpp"
#include "Porterly/Manager.hpp"
#include "Vantor/AppSettings.hpp"
#include "Vantor/VantorLive.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/system/AdNetworkAttribution.hpp"
#include "platform/system/OperatingSystemVersion.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace adnetwork {
namespace {

using Client = vantor::Vantor<vantor::AppSettings>;
using Call = platform::system::AdNetworkCall;

class ConversionValueBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::net::setTransport(platform::net::makeCurlTransport());
        sandbox.start(world, "makers");
        sandbox->setSetting("makers.quillet_key", "sandbox-key");
        sandbox->setSetting("makers.settings", R"({"is_legal_update_screen_enabled":true,"skan_strategy":"skan4"})");
        platform::system::setOperatingSystemVersion("16.1");
    }
    void TearDown() override {
        world.runUntilIdle();
        sandbox.stop();
    }

    std::shared_ptr<porterly::Manager> identifiers() {
        auto bundle = std::make_shared<xbundle::XBundle>(std::make_shared<platform::Bundle>(
            std::filesystem::path("/nonexistent/App.app"),
            platform::PropertyList::Dictionary{{"CFBundleIdentifier", "com.quorvo.app"},
                                               {"CFBundleShortVersionString", "1.2.3"},
                                               {"CFBundleVersion", "42"}}));
        auto manager = std::make_shared<porterly::Manager>();
        manager->start(porterly::PorterlyDependencies(
            bundle, std::make_shared<storages::KVStorage>(platform::UserDefaults::standard()),
            std::make_shared<storages::SecretsStorage>("com.quorvo.app"), porterly::IDFAProvider::live(),
            porterly::IdentifierForVendorProvider::live(), porterly::FileManagerFacade::live()));
        return manager;
    }

    Client backend() {
        auto bundle = std::make_shared<xbundle::XBundle>(std::make_shared<platform::Bundle>(
            std::filesystem::path("/nonexistent/App.app"),
            platform::PropertyList::Dictionary{{"CFBundleShortVersionString", "1.2.3"}, {"CFBundleVersion", "42"}}));
        return Client::live(vantor::LiveParameters{
            .adjustID = [] { return std::string("adid-1"); },
            .backendEndpoint = vantor::BackendEndpoint{*platform::URL::make(sandbox->baseURL()), std::nullopt, std::nullopt},
            .backendQuilletKey = "sandbox-key",
            .zntID = "znt-app",
            .porterly = identifiers(),
            .cleanupParameters = {},
            .maxDownloadSettingsRetryCount = 1,
            .persistenceKey = "0123456789abcdef0123456789abcdef",
            .nimbl = nimbl,
            .xBundle = bundle,
            .secretMenu = {},
            .tinglet = tinglet::Tinglet::noop(),
            .wrenletSimulatorsSecret = std::nullopt,
            .storageDirectoryName = "vantor",
        });
    }

    /// The caller's state: the strategy of the setup answer, the stored value.
    ConversionValueState state(SKANStrategy strategy) {
        return ConversionValueState{[strategy] { return strategy; }, [this] { return fineValue; },
                                    [this](std::optional<std::int64_t> v) {
                                        fineValue = v;
                                        ++writes;
                                    }};
    }

    platform::test::World world;
    quorvo::sandbox::test::TrustedSandbox sandbox;
    std::shared_ptr<nimbl::NimblRecorder> nimbl = std::make_shared<nimbl::NimblRecorder>();
    std::optional<std::int64_t> fineValue;
    int writes = 0;
};

TEST_F(ConversionValueBackendTest, TheBackendsValuesReachThePlatformUnderItsStrategy) {
    sandbox->setSetting("makers.skan.answer", R"({"conversion_value":40,"coarse_value":"high"})");
    const auto client = backend();
    const auto response = world.runAdvancing(client.setup());
    const auto strategy = skanStrategy(response.settings());
    ASSERT_EQ(strategy, SKANStrategy::skan4);

    world.runAdvancing(syncConversionValue(client, nimbl, state(strategy), AdNetwork::live()));
    EXPECT_EQ(fineValue, 40);
    EXPECT_EQ(platform::system::AdNetworkAttribution::calls(),
              (std::vector<Call>{{Call::Kind::registerAppForAdNetworkAttribution},
                                 {Call::Kind::updatePostbackConversionValue, 40,
                                  platform::system::CoarseConversionValue::high, false}}));
    const auto received = sandbox->receivedRequests().back();
    EXPECT_EQ(received.path, "/v2/marketing/skan");
    EXPECT_EQ(received.method, "get");
    EXPECT_TRUE(received.header("Quillet-Signature"));
    EXPECT_EQ(nimbl->calls(nimbl::NimblRecorder::Kind::customEvent).size(), 1u);
}

TEST_F(ConversionValueBackendTest, AMalformedAnswerThrowsAndNothingIsStoredOrSent) {
    const auto client = backend();
    world.runAdvancing(client.setup());
    for (const char* answer : {R"({"conversion_value":40,"coarse_value":"extreme"})", R"({"conversion_value":"40"})"}) {
        sandbox->setSetting("makers.skan.answer", answer);
        platform::system::AdNetworkAttribution::clearCalls();
        EXPECT_THROW(world.runAdvancing(syncConversionValue(client, nimbl, state(SKANStrategy::skan4), AdNetwork::live())),
                     vantor::VantorError)
            << answer;
        EXPECT_THROW(world.runAdvancing(commitConversionValue(client, nimbl, state(SKANStrategy::skan3), AdNetwork::live())),
                     vantor::VantorError)
            << answer;
        EXPECT_EQ(platform::system::AdNetworkAttribution::calls(),
                  std::vector<Call>{{Call::Kind::registerAppForAdNetworkAttribution}});
    }
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(nimbl->calls(nimbl::NimblRecorder::Kind::customEvent).empty());
}

}  // namespace
}  // namespace adnetwork
