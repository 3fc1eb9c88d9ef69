// The conversion values end to end: the identifiers manager and the live
// backend client against the sandbox's makers' backend, the platform's
// ad-network attribution underneath.
#include <gtest/gtest.h>

#include <filesystem>

#include "AdNetwork/ConversionValue.hpp"
#include "Nimbl/NimblRecorder.hpp"
#include "Vantor/AppSettings.hpp"
#include "Vantor/VantorLive.hpp"
#include "Vantor/testing/SandboxBackend.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/system/AdNetworkAttribution.hpp"
#include "platform/system/OperatingSystemVersion.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace adnetwork {
namespace {

using Client = vantor::Vantor<vantor::AppSettings>;
using Call = platform::system::AdNetworkCall;

// Runs the operations against a sandbox backend, with a recorder for nimbl events and the stored
// fine value kept in the fixture itself.
class ConversionValueBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::net::setTransport(platform::net::makeCurlTransport());
        sandbox.start(world, "makers");
        sandbox->setSetting("makers.quillet_key", vantor::test::sandboxSigningKey);
        // The first test takes its skan4 strategy from this setup answer; the second passes its
        // strategies in directly.
        sandbox->setSetting("makers.settings", R"({"is_legal_update_screen_enabled":true,"skan_strategy":"skan4"})");
        // On 16.1 a postback update with a coarse value reaches the platform as such; on 15.0 it
        // would arrive as a plain update.
        platform::system::setOperatingSystemVersion("16.1");
    }
    void TearDown() override {
        // Pending work is run to its end while the sandbox is still up to answer it.
        world.runUntilIdle();
        sandbox.stop();
    }

    // Needs the sandbox started, as the client is built on its base URL. It shares the fixture's
    // recorder.
    Client backend() {
        return Client::live(vantor::test::sandboxLiveParameters(sandbox->baseURL(), nimbl));
    }

    /// The caller's state: the strategy of the setup answer, the stored value.
    ConversionValueState state(SKANStrategy strategy) {
        // The strategy is copied into its closure, but the other two closures hold the fixture, so
        // the state must not outlive it.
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
    // Counts stores, so storing an empty optional shows up too, which an unchanged fineValue would
    // hide.
    int writes = 0;
};

TEST_F(ConversionValueBackendTest, TheBackendsValuesReachThePlatformUnderItsStrategy) {
    sandbox->setSetting("makers.skan.answer", R"({"conversion_value":40,"coarse_value":"high"})");
    const auto client = backend();
    // Setup comes first because its settings decide the strategy for the sync below.
    const auto response = world.runAdvancing(client.setup());
    const auto strategy = skanStrategy(response.settings());
    ASSERT_EQ(strategy, SKANStrategy::skan4);

    world.runAdvancing(syncConversionValue(client, nimbl, state(strategy), AdNetwork::live()));
    EXPECT_EQ(fineValue, 40);
    EXPECT_EQ(platform::system::AdNetworkAttribution::calls(),
              (std::vector<Call>{{Call::Kind::registerAppForAdNetworkAttribution},
                                 {Call::Kind::updatePostbackConversionValue, 40,
                                  platform::system::CoarseConversionValue::high, false}}));
    // The value request follows setup, so it is the last one the sandbox received.
    const auto received = sandbox->receivedRequests().back();
    EXPECT_EQ(received.path, "/v2/marketing/skan");
    EXPECT_EQ(received.method, "get");
    EXPECT_TRUE(received.header("Quillet-Signature"));
    EXPECT_EQ(nimbl->calls(nimbl::NimblRecorder::Kind::customEvent).size(), 1u);
}

TEST_F(ConversionValueBackendTest, AMalformedAnswerThrowsAndNothingIsStoredOrSent) {
    const auto client = backend();
    world.runAdvancing(client.setup());
    // One answer has an unknown coarse value, the other a number written as a string. Each must
    // fail as a whole, even though the first holds a valid 40.
    for (const char* answer : {R"({"conversion_value":40,"coarse_value":"extreme"})", R"({"conversion_value":"40"})"}) {
        sandbox->setSetting("makers.skan.answer", answer);
        // Each round compares the full call list, so the calls of the round before must go.
        platform::system::AdNetworkAttribution::clearCalls();
        EXPECT_THROW(world.runAdvancing(syncConversionValue(client, nimbl, state(SKANStrategy::skan4), AdNetwork::live())),
                     vantor::VantorError)
            << answer;
        // Commit uses skan3 because old makes no request and would not see the malformed answer.
        EXPECT_THROW(world.runAdvancing(commitConversionValue(client, nimbl, state(SKANStrategy::skan3), AdNetwork::live())),
                     vantor::VantorError)
            << answer;
        // The single registration comes from sync, which registers before it awaits the answer;
        // commit does not register.
        EXPECT_EQ(platform::system::AdNetworkAttribution::calls(),
                  std::vector<Call>{{Call::Kind::registerAppForAdNetworkAttribution}});
    }
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(nimbl->calls(nimbl::NimblRecorder::Kind::customEvent).empty());
}

}  // namespace
}  // namespace adnetwork
