// The client against the sandbox's makers' backend over HTTPS.
#include <gtest/gtest.h>

#include "ClientTestSupport.hpp"
#include "Vantor/AppSettings.hpp"
#include "Vantor/RequestWithBackOff.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace vantor::test {
namespace {

using Method = HTTPRequest::Method;
using VantorImplementation::NetworkClient;

// Plays the caller's part in caching: the cache callback fills cached, and the next setup() passes
// it back in. A test can therefore make a first call without a cache and a later one with it. The
// environment values are shared with the clients, so a test can change the hash between two calls.
class MakersBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::net::setTransport(platform::net::makeCurlTransport());
        sandbox.start(world, "makers");
        sandbox->setSetting("makers.quillet_key", "sandbox-key");
        // Base and production are the same address on purpose: the client withholds Wrenlet-Secret
        // from an endpoint that is not the production one.
        values->base = values->production = sandbox->baseURL();
        values->secret = "staff";
        sandbox->setSetting("makers.wrenlet_secret", "staff");  // a staff simulator
    }
    // The default key matches the sandbox's setting; a test passes another one to get its
    // signature refused.
    NetworkClient client(std::string key = "sandbox-key") {
        return NetworkClient::live(makeEnvironment(values), testSigner(std::move(key)), 3);
    }

    // Runs the task to its end before returning, so the callback's captured this stays valid
    // throughout.
    SetupResponse<AppSettings> setup(NetworkClient networkClient) {
        return world.run(VantorImplementation::requestSetupResponseWithBackOff<AppSettings>(
            "/v2/users/setup", Method::get, {}, {}, {}, std::move(networkClient), cached, cache(),
            tinglet::Tinglet::recording(recorder), manager));
    }

    VantorImplementation::CacheSetupResponse<AppSettings> cache() {
        return [this](const platform::Data&, const SetupResponseWithoutAppSettings<AppSettings>& part,
                      const std::optional<AppSettingsWithAsJSONValue<AppSettings>>& app) {
            // Counts each call, but stores a response only when app settings came with it, since a
            // full SetupResponse cannot be put together without them.
            ++cacheCalls;
            if (app) cached = part.setupResponse(app->appSettings(), app->asJSONValue());
        };
    }

    platform::test::World world;
    quorvo::sandbox::test::TrustedSandbox sandbox;
    std::shared_ptr<EnvironmentValues> values = std::make_shared<EnvironmentValues>();
    std::shared_ptr<tinglet::TingletRecorder> recorder = std::make_shared<tinglet::TingletRecorder>();
    // Held by the fixture, so the calls of one test share their back-off state.
    std::shared_ptr<brasko::BackoffManager> manager = std::make_shared<brasko::BackoffManager>(1, 10, 2);
    std::optional<SetupResponse<AppSettings>> cached;
    int cacheCalls = 0;
};

TEST_F(MakersBackendTest, SignedSetupMergesTheDownloadedDocuments) {
    sandbox->setSetting("makers.setup_mode", "both");
    const auto response = setup(client());
    EXPECT_TRUE(response.settings().appSettings().isLegalUpdateScreenEnabled());
    const auto& mirror = *response.settings().asJSONValue().objectValue();
    // Compares the whole object, so a key lost or added in the merge fails as well as a wrong
    // value.
    EXPECT_EQ(mirror.at("banner"), brasko::JSONValue::dictionaryLiteral({{"text", "override"}, {"color", "blue"}}));
    // The hash is sent back in the second half, so the test stops here without one.
    ASSERT_TRUE(response.settingsHash());
    EXPECT_EQ(cacheCalls, 1);

    const auto received = sandbox->receivedRequests();
    ASSERT_EQ(received.size(), 3u);  // the setup call, then both documents
    EXPECT_EQ(received[0].method, "get");
    EXPECT_EQ(received[0].header("Wrenlet-Secret"), "staff");
    EXPECT_EQ(received[0].header("settings-response-version"), "v2");
    // The document downloads go out without the signature that the setup call carries.
    EXPECT_FALSE(received[1].header("Quillet-Signature"));

    // The next setup call sends the hash and takes the cached settings.
    values->hash = response.settingsHash();
    // Drops the first call's events, so that the last event below belongs to the second call.
    recorder->clear();
    setup(client());
    EXPECT_EQ(sandbox->receivedRequests().back().header("Last-Settings-Hash"), response.settingsHash());
    // Three requests before plus one now: the documents are not downloaded again when the hash
    // still matches.
    EXPECT_EQ(sandbox->receivedRequests().size(), 4u);
    const auto calls = recorder->calls();
    EXPECT_EQ(calls.back().event.info.at("app_settings_extraction_type"), brasko::JSONValue("cache"));
    EXPECT_EQ(calls.back().event.info.at("setup_response_change"), brasko::JSONValue("same"));
}

TEST_F(MakersBackendTest, AWrongKeyIsRefusedWithTheBackendsErrorBody) {
    try {
        setup(client("other-key"));
        FAIL() << "the setup call succeeded";
    } catch (const VantorError& error) {
        const auto* server = error.as<VantorError::ServerErrorResponse>();
        ASSERT_TRUE(server);
        // The sandbox checks against "sandbox-key", so a request signed with "other-key" gets a
        // 401. Its body can be decoded, which is why the error is a ServerErrorResponse carrying
        // the backend's message.
        EXPECT_EQ(server->httpStatusCode, 401);
        EXPECT_EQ(server->message, "Invalid request signature");
    }
    // A refused call must leave the cache alone.
    EXPECT_EQ(cacheCalls, 0);
}

TEST_F(MakersBackendTest, AForcingRequestWithABodyRefreshesTheCachedSetupResponse) {
    auto networkClient = client();
    // The caller asks for a plain JSONValue, yet the answer is also recognised as a setup response
    // and handed to cache(). That is how cached, empty until now, gets its value.
    const brasko::JSONValue answer = world.run(VantorImplementation::requestWithBackOff<brasko::JSONValue, AppSettings>(
        "/v2/secret/experiments", Method::put, {{"reason", "qa test"}}, {{"onboarding", 2}}, {}, networkClient, cached,
        cache(), tinglet::Tinglet::recording(recorder), manager));
    EXPECT_TRUE(answer.objectValue());
    // Stops the test before the next line would read an empty optional.
    ASSERT_TRUE(cached);
    // The 2 sent in the body for "onboarding" comes back in the cached response.
    EXPECT_EQ(cached->settings().specialSettings().experiments().at("onboarding"), 2);
    EXPECT_EQ(sandbox->receivedRequests().back().method, "put");
    // The space survives the trip through the encoded query.
    EXPECT_EQ(sandbox->receivedRequests().back().queryValue("reason"), "qa test");
}

}  // namespace
}  // namespace vantor::test
