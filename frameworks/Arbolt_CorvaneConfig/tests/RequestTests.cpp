// Building the five requests: method, URL, headers, the form and its
// encoding, the signature, revalidation; and reading HTTP dates.
#include <gtest/gtest.h>

#include <chrono>

#include "Arbolt_CorvaneConfig/ARBCorvaneConfig.hpp"
#include "CorvaneTestSupport.hpp"
#include "platform/services/Adjust.hpp"
#include "platform/testing/World.hpp"

namespace arbolt {
namespace {

using namespace std::chrono_literals;

// Undoes percent-encoding only: "%26" becomes "&", while "+" stays "+". An escape is read only
// when both digits lie inside the text, so a trailing "%4" is copied as it stands. Two characters
// that are not hexadecimal make std::stoi throw, which ends the test.
std::string requestFormDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() + 0) {
            out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

/// The form's fields, decoded, in order; fails the test on a raw
/// separator or space inside a key or value.
ARBFormFields requestFormFields(const platform::URLRequest& request) {
    ARBFormFields fields;
    const std::string body(request.httpBody().value_or(platform::Data()).view());
    std::size_t start = 0;
    // Each pass moves start one past the separator. For "a=1&b=2", of size 7, start goes 0, 4, 8
    // and the loop ends. After a trailing "&" start equals the size, which gives one more, empty
    // pair that fails the check for "=". The second condition keeps an empty body from doing the
    // same.
    while (start <= body.size() && !body.empty()) {
        const auto end = std::min(body.find('&', start), body.size());
        const auto pair = body.substr(start, end - start);
        const auto eq = pair.find('=');
        EXPECT_NE(eq, std::string::npos) << pair;
        // Checked before decoding, because afterwards an encoded space or plus could not be told
        // from a raw one.
        EXPECT_EQ(pair.find_first_of(" +", 0), std::string::npos) << pair;
        fields.emplace_back(requestFormDecoded(pair.substr(0, eq)), requestFormDecoded(pair.substr(eq + 1)));
        start = end + 1;
    }
    return fields;
}

// Gives the first value stored under the key. An absent field is nullopt, which differs from a
// field sent with an empty value; many tests here rely on that difference.
std::optional<std::string> requestField(const ARBFormFields& fields, const std::string& key) {
    for (const auto& [k, v] : fields) {
        if (k == key) return v;
    }
    return std::nullopt;
}

// Builds requests without sending them. The clock is set before the client is made, and world is
// declared before client so that it is destroyed after it.
class Requests : public ::testing::Test {
protected:
    Requests() {
        // This is 1700000000.4 s. The extra 0.4 s must not show in the requests: X-TIMESTAMP is
        // expected to be "1700000000.0".
        world.setWallTime(std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000400)));
        ARBCorvaneConfig::Parameters p;
        p.apiKey = "KEY-1";
        p.apiSecret = "SECRET-1";
        p.defaultConfig = platform::JSONObject{{"paywall", "default"}};
        p.configsListUrl = *platform::URL::make("https://lists.example.com/v1/configs.json?app=7");
        // The trailing slash is deliberate input: joined with "/missed" it must give "/api/missed"
        // with a single slash, and type 0 must give "/api/".
        p.baseUrl = *platform::URL::make("https://config.example.com/api/");
        client = ARBCorvaneConfig::make(std::move(p));
    }

    platform::test::World world;
    std::shared_ptr<ARBCorvaneConfig> client;
};

// Type 2 is left out because it is the unsigned list request, tested on its own below. The
// signature covers the short path "/missed", not the "/api/missed" of the URL, so moving the
// service under another base path leaves the signature as it was. A number outside the five types,
// such as 5 or -1, yields no request.
TEST_F(Requests, ServiceRequestsArePostedFormsSignedForTheirPath) {
    const std::vector<std::pair<int, std::string>> types{
        {0, "/"}, {1, "/missed"}, {3, "/invalid"}, {4, "/redistribute"}};
    for (const auto& [type, path] : types) {
        const auto request = client->baseCorvaneRequestWithType(type);
        ASSERT_TRUE(request) << type;
        EXPECT_EQ(request->url()->absoluteString(), "https://config.example.com/api" + path);
        EXPECT_EQ(request->httpMethod(), "POST");
        EXPECT_EQ(request->value("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(request->value("X-TIMESTAMP"), "1700000000.0");
        EXPECT_TRUE(request->value("X-AUTH"));
        EXPECT_EQ(request->value("X-Since-Launch"), "0.000000");
        EXPECT_EQ(request->timeoutInterval(), 30);
        EXPECT_EQ(request->cachePolicy(), platform::URLRequest::CachePolicy::reloadIgnoringLocalCacheData);
        // The cache holds nothing for this URL yet, so there is no date to revalidate against.
        EXPECT_FALSE(request->value("If-Modified-Since"));
    }
    // SHA-1 of "KEY-1" + "/missed" + "SECRET-1" + "1700000000.0".
    EXPECT_EQ(client->baseCorvaneRequestWithType(1)->value("X-AUTH"), "827fbbb85ba2a78097de4b2f37ec46a12af8d4fb");

    EXPECT_FALSE(client->baseCorvaneRequestWithType(5));
    EXPECT_FALSE(client->baseCorvaneRequestWithType(-1));
}

// The list URL keeps its own query and gets no form, signature or device data. X-Since-Launch is
// the time from startLoadDate to the building of the request: the world moves 1500 ms, so the
// header reads "1.500000", in seconds with six decimals.
TEST_F(Requests, TheListIsAPlainGetOfTheGivenURL) {
    client->startLoadDate = platform::Date::now();
    world.advance(1500ms);
    const auto request = client->baseCorvaneRequestWithType(2);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url()->absoluteString(), "https://lists.example.com/v1/configs.json?app=7");
    EXPECT_EQ(request->httpMethod(), "GET");
    EXPECT_FALSE(request->httpBody());
    EXPECT_FALSE(request->value("X-AUTH"));
    EXPECT_FALSE(request->value("Content-Type"));
    EXPECT_EQ(request->value("X-Since-Launch"), "1.500000");
    EXPECT_TRUE(client->deviceContextDictionaryWithType(2).empty());
}

// Fields without a value are left out of the form instead of being sent empty, so a test must
// check for absence. The form is built anew for each request: a track id or attribution saved
// between two calls shows up in the next one.
TEST_F(Requests, TheDeviceContextDescribesTheInstallationAndTheAttribution) {
    auto fields = requestFormFields(*client->baseCorvaneRequestWithType(0));
    EXPECT_FALSE(requestField(fields, "track_id"));  // a new installation has none
    EXPECT_FALSE(requestField(fields, "trackerToken"));  // nor attribution yet
    EXPECT_EQ(requestField(fields, "api_key"), "KEY-1");
    EXPECT_EQ(requestField(fields, "platform"), "iphone");
    EXPECT_EQ(requestField(fields, "sdk_version"), "2.6.0");
    EXPECT_EQ(requestField(fields, "os_version"), world.profile().systemVersion);
    EXPECT_EQ(requestField(fields, "app_version"), requestField(fields, "build_version"));
    for (const char* key : {"device_id", "device_name", "idfa", "idfv", "device_lang", "device_country"}) {
        EXPECT_TRUE(requestField(fields, key)) << key;
    }
    EXPECT_FALSE(requestField(fields, "reason"));

    client->trackIdStorage->saveTrackId("T1");
    EXPECT_EQ(requestField(requestFormFields(*client->baseCorvaneRequestWithType(0)), "track_id"), "T1");
    client->subTrackIdStorage->saveTrackId("S1");
    // Type 4 takes its track_id from subTrackIdStorage, while type 0 reads trackIdStorage; T1 is
    // still saved at this point, so mixing up the two would show.
    EXPECT_EQ(requestField(requestFormFields(*client->baseCorvaneRequestWithType(4)), "track_id"), "S1");

    auto attribution = std::make_shared<platform::services::ADJAttribution>();
    attribution->trackerToken = "tok";
    attribution->network = "Organic";
    platform::services::Adjust::setAttribution(attribution);
    fields = requestFormFields(*client->baseCorvaneRequestWithType(0));
    EXPECT_EQ(requestField(fields, "trackerToken"), "tok");
    EXPECT_EQ(requestField(fields, "network"), "Organic");
    // The attribution object exists but its campaign was not set, and such a field is omitted on
    // its own.
    EXPECT_FALSE(requestField(fields, "campaign"));
}

TEST_F(Requests, FormValuesWithSeparatorsAreEncodedAndReadBackWhole) {
    // The value holds the characters that could break a form: "&" and "=" would split it, "+"
    // could be read as a space, and a bare "%" would start an escape. They must travel as %26,
    // %3D, %2B and %25, and the space as %20.
    client->deferredDeeplink = "quorvo://open?a=1&b=2+3 100%";
    const auto request = client->baseCorvaneRequestWithType(4, {{"campaign name", "spring & summer=50%+"}});
    const std::string body(request->httpBody()->view());
    EXPECT_NE(body.find("deferred_deeplink=quorvo%3A%2F%2Fopen%3Fa%3D1%26b%3D2%2B3%20100%25"), std::string::npos);
    const auto fields = requestFormFields(*request);
    EXPECT_EQ(requestField(fields, "deferred_deeplink"), "quorvo://open?a=1&b=2+3 100%");
    // Extra fields passed by the caller come after the device context, so the last field is the
    // one given here; its key is encoded too, as its space shows.
    EXPECT_EQ(fields.back(), (std::pair<std::string, std::string>{"campaign name", "spring & summer=50%+"}));
}

// The reason of a missed report is one field holding JSON text, and it goes out with type 1 only.
// An invalid report instead takes its reasons as separate fields from the caller.
TEST_F(Requests, ReportsCarryTheMissedReasonOrOneFieldPerSchemaReason) {
    client->addMissedInfo(4, "Load error", 1.5, platform::JSONObject{{"code", -1001}});
    client->addMissedInfo(5, "Wrong JSON", 2, {});  // only the first reason stays
    const auto reason = requestField(requestFormFields(*client->baseCorvaneRequestWithType(1)), "reason");
    ASSERT_TRUE(reason);
    // Compared after parsing, so the spacing of the JSON text does not matter.
    EXPECT_EQ(test::jsonObjectOf(*reason),
              (platform::JSONObject{{"code", 4}, {"description", "Load error"},
                                    {"customInfo", platform::JSONObject{{"code", -1001}}}, {"seconds", 1.5}}));
    EXPECT_FALSE(requestField(requestFormFields(*client->baseCorvaneRequestWithType(0)), "reason"));

    const auto invalid = requestFormFields(*client->baseCorvaneRequestWithType(3, {{"reason[0]", "a&b"}, {"reason[1]", "<root> [x]"}}));
    EXPECT_EQ(requestField(invalid, "reason[0]"), "a&b");
    EXPECT_EQ(requestField(invalid, "reason[1]"), "<root> [x]");
}

// If-Modified-Since comes from the cache entry stored under the request's own URL. With a date,
// 1699999999 gives 22:13:19. Without one, the world's time of 1700000000.4 stands in and gives
// 22:13:20, the fraction being dropped as HTTP dates have whole seconds. For type 0 the entry is
// keyed by the base URL with its trailing slash.
TEST_F(Requests, ACachedAnswerIsRevalidatedWithItsDate) {
    const auto listURL = *client->configsListUrl;
    client->cache->addResourceDataForURL(listURL, platform::Data::fromString("{}"),
                                         platform::Date::withTimeIntervalSince1970(1699999999));
    EXPECT_EQ(client->baseCorvaneRequestWithType(2)->value("If-Modified-Since"), "Tue, 14 Nov 2023 22:13:19 GMT");
    client->cache->addResourceDataForURL(*platform::URL::make("https://config.example.com/api/"),
                                         platform::Data::fromString("{}"), std::nullopt);
    EXPECT_EQ(client->baseCorvaneRequestWithType(0)->value("If-Modified-Since"), "Tue, 14 Nov 2023 22:13:20 GMT");
}

// A whole second is used because the header format has no fraction; with one, the date read back
// would not equal the date written. A missing, empty or unreadable header gives no date rather
// than a default one.
TEST(HttpDates, RoundTripAndRefuseWhatDoesNotParse) {
    platform::test::World world;
    const auto date = platform::Date::withTimeIntervalSince1970(1700000000);
    const auto text = ARBCorvaneConfig::dateFormatter().string(date);
    EXPECT_EQ(text, "Tue, 14 Nov 2023 22:13:20 GMT");
    const auto url = *platform::URL::make("https://example.com/");
    const auto response = [&](std::vector<platform::net::HTTPURLResponse::HeaderField> headers) {
        return platform::net::HTTPURLResponse(url, 200, std::move(headers));
    };
    EXPECT_EQ(ARBCorvaneConfig::lastModifiedDateFromResponse(response({{"Last-Modified", text}})), date);
    EXPECT_FALSE(ARBCorvaneConfig::lastModifiedDateFromResponse(response({{"Last-Modified", "yesterday"}})));
    EXPECT_FALSE(ARBCorvaneConfig::lastModifiedDateFromResponse(response({{"Last-Modified", ""}})));
    EXPECT_FALSE(ARBCorvaneConfig::lastModifiedDateFromResponse(response({})));
}

}  // namespace
}  // namespace arbolt
