// Reading answers, over the in-process transport: which answers may set
// the region, and which are cached.
#include <gtest/gtest.h>

#include "Arbolt_CorvaneConfig/ARBCorvaneConfig.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "platform/testing/World.hpp"

namespace arbolt {
namespace {

// Members are initialised in declaration order (world, transport, client) before the constructor
// body runs, so the body can install the transport first and then build the client that sends
// through it.
class Answers : public ::testing::Test {
protected:
    Answers() {
        platform::net::setTransport(transport);
        ARBCorvaneConfig::Parameters p;
        p.apiKey = "KEY";
        p.apiSecret = "SECRET";
        p.defaultConfig = platform::JSONObject{{"paywall", "default"}};
        p.configsListUrl = *platform::URL::make("https://config.example.com/configs");
        p.baseUrl = *platform::URL::make("https://config.example.com");
        client = ARBCorvaneConfig::make(std::move(p));
    }
    std::optional<std::string> region() {
        return platform::UserDefaults::standard()->string(ARBCorvaneConfig::kRegionKey);
    }

    platform::test::World world;
    std::shared_ptr<platform::net::InProcessTransport> transport = std::make_shared<platform::net::InProcessTransport>();
    std::shared_ptr<ARBCorvaneConfig> client;
};

TEST_F(Answers, OnlyAssignmentAnswersSetTheRegionAndFailedOnesDoToo) {
    // Both answers carry a region header. The list's is ignored despite its 200, while the
    // redistribution's is stored despite its 500, so the kind of request decides and not the
    // status.
    transport->route("GET", "/configs", platform::net::StubResponse{200, {{"GEOIP2-ISO-REGION", "FR-IDF"}}, R"({"DEFAULT":{}})"});
    transport->route("POST", "/redistribute", platform::net::StubResponse{500, {{"GEOIP2-ISO-REGION", "DE-BE"}}, ""});
    // A saved track id sends the update to the list at /configs instead of asking for a first
    // assignment.
    client->trackIdStorage->saveTrackId("T1");
    bool updated = false;
    client->updateWithCompletion([&](auto, auto) { updated = true; });
    ASSERT_TRUE(world.runUntil([&] { return updated; }));
    EXPECT_FALSE(region());

    bool redistributed = false;
    client->redistributeWith({}, [&](auto, auto) { redistributed = true; });
    ASSERT_TRUE(world.runUntil([&] { return redistributed; }));
    EXPECT_EQ(region(), "DE-BE");
}

TEST_F(Answers, ReportsAreNeverCachedSoTheyNeverRevalidate) {
    transport->route("POST", "/missed", platform::net::StubResponse{200, {{"Last-Modified", "Tue, 14 Nov 2023 22:13:20 GMT"}}, "{}"});
    client->informAboutDefault();
    ASSERT_TRUE(world.runUntil([&] { return !client->loadingInformDefault; }));
    // Proves that the report really went out and was answered, so the missing cache entry below
    // means something.
    ASSERT_EQ(transport->requests().size(), 1u);
    EXPECT_FALSE(client->cache->isResourceDataPresentForURL(*platform::URL::make("https://config.example.com/missed")));
    // The answer had a Last-Modified date, but with no cached copy a newly built request has no
    // date to send.
    EXPECT_FALSE(client->baseCorvaneRequestWithType(1)->value("If-Modified-Since"));
}

}  // namespace
}  // namespace arbolt
