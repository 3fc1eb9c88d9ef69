/*
 * Checks the request object on its own, with nothing sent: the defaults it is made with, the
 * headers it takes from the app bundle and the device profile, its timeout timer and its printed
 * form. Tests run in a world of their own, whose profile and clock stand for the device, and
 * change that state between one call and the next to see what follows. The main bundle is set
 * through a static path, so a test that expects bundle values installs its own Info.json first.
 * The timer test moves the world's clock by hand, so its 30 seconds take no real time.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "QuorvoSDK/Request.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/testing/World.hpp"

using namespace quorvo::sdk;
using namespace std::chrono_literals;

namespace {

// The result of make is dereferenced unchecked, so pass only text that parses as a URL.
platform::URL url(std::string_view text) { return *platform::URL::make(text); }

void installBundle(const std::filesystem::path& dir, std::string_view infoJSON) {
    std::filesystem::create_directories(dir);
    // The stream is a temporary, closed at the end of this statement, so the text is written out
    // before the folder becomes the main bundle and can be read.
    std::ofstream(dir / "Info.json") << infoJSON;
    platform::Bundle::setMainBundlePath(dir);
}

class RequestTest : public ::testing::Test {
protected:
    platform::test::World world;
    // The initializer reads world, so this member has to stay declared after it.
    std::filesystem::path bundleDir = world.containerRoot().parent_path() / "AppBundle";
};

}  // namespace

TEST_F(RequestTest, APlainRequestHasTheDefaultsAndOnlyTheCommonHeaders) {
    auto request = Request::make(url("https://api.test/v3/banner"), Request::Method::Get);
    EXPECT_FALSE(request->apiVersion);
    EXPECT_FALSE(request->body);
    EXPECT_FALSE(request->includeSession);
    EXPECT_FALSE(request->requiresSession);
    EXPECT_FALSE(request->wasCancelled);
    // In seconds. The timer test below depends on this default: silence at 29 s, the callback at
    // 30 s.
    EXPECT_EQ(request->timeout, 30.0);
    EXPECT_EQ(request->method, Request::Method::Get);
    EXPECT_EQ(request->url->absoluteString(), "https://api.test/v3/banner");
    EXPECT_EQ(request->headers, Request::defaultHeaders());
    EXPECT_FALSE(request->task.lock());
    EXPECT_FALSE(request->timerTimeout);
}

// The whole map is compared, so an extra or missing header fails as well as a wrong value. The
// first preferred language gives app_language in lower case (de-DE becomes de-de).
TEST_F(RequestTest, CommonHeadersComeFromTheBundleAndTheDevice) {
    installBundle(bundleDir, R"({"CFBundleShortVersionString":"4.12.0","CFBundleIdentifier":"com.quorvo.app"})");
    world.updateProfile([](platform::DeviceProfile& p) {
        p.localeIdentifier = "de_DE";
        p.preferredLanguages = {"de-DE", "en-US"};
        p.timeZoneIdentifier = "Europe/Berlin";
        p.systemName = "iOS";
        p.systemVersion = "17.4";
        p.modelIdentifier = "iPhone14,2";
        // The carrier has a country of its own, "de", but device_carrier_country follows the
        // locale's region in upper case; further down it is "US" with no carrier at all.
        p.carriers = {{"Telekom.de", "de", "262", "01"}};
    });
    const Request::Headers expected{
        {"app_platform", "ios"},
        {"app_version", "4.12.0"},
        {"app_identifier", "com.quorvo.app"},
        {"app_language", "de-de"},
        {"app_country", "de"},
        {"Can-Consent", "1"},
        {"app_timezone", "Europe/Berlin"},
        {"device_machine", "iPhone14,2"},
        {"device_system_version", "17.4"},
        {"device_system_name", "iOS"},
        {"device_carrier_name", "Telekom.de"},
        {"device_carrier_country", "DE"},
        {"device_carrier_mcc", "262"},
        {"device_carrier_mnc", "01"},
    };
    EXPECT_EQ(Request::defaultHeaders(), expected);
}

TEST_F(RequestTest, ConditionalHeadersAreLeftOutWhenTheirSourceYieldsNothing) {
    // A bundle whose version is no text, a device without carrier, languages
    // or region.
    installBundle(bundleDir, R"({"CFBundleShortVersionString":4})");
    world.updateProfile([](platform::DeviceProfile& p) {
        p.localeIdentifier = "en";
        p.preferredLanguages = {};
        p.carriers = {};
    });
    auto headers = Request::defaultHeaders();
    for (const char* absent : {"app_version", "app_identifier", "app_language", "device_carrier_name",
                               "device_carrier_mcc", "device_carrier_mnc"}) {
        // Asks with contains because operator[] would insert the missing key, and an absent header
        // would look like an empty one.
        EXPECT_FALSE(headers.contains(absent)) << absent;
    }
    // The locale "en" has no region, so both country headers fall back to the United States
    // instead of being left out.
    EXPECT_EQ(headers["app_country"], "us");
    EXPECT_EQ(headers["device_carrier_country"], "US");
    EXPECT_EQ(headers["Can-Consent"], "1");

    // A provider without a name still gives its codes; before 16 the region
    // code is read the older way, with the same result.
    world.updateProfile([](platform::DeviceProfile& p) {
        p.carriers = {{"", "fr", "208", "15"}};
        p.localeIdentifier = "fr_FR";
        p.systemVersion = "15.7";
    });
    headers = Request::defaultHeaders();
    EXPECT_FALSE(headers.contains("device_carrier_name"));
    EXPECT_EQ(headers["device_carrier_mcc"], "208");
    EXPECT_EQ(headers["device_carrier_mnc"], "15");
    EXPECT_EQ(headers["app_country"], "fr");
    EXPECT_EQ(headers["device_carrier_country"], "FR");
}

// The headers are kept between requests, never past a change of what they
// come from: each change is in the very next request's headers.
TEST_F(RequestTest, AChangeOfTheDeviceOrTheBundleIsInTheNextRequest) {
    installBundle(bundleDir, R"({"CFBundleShortVersionString":"4.12.0","CFBundleIdentifier":"com.quorvo.app"})");
    // A change of the profile and the header value it must lead to. The value has to differ from
    // what the rows before it left, since the loop first checks that the header does not have it
    // yet.
    struct Change {
        std::function<void(platform::DeviceProfile&)> change;
        std::string header, value;
    };
    // The profile is not reset between rows, so their order counts. The simulator variable comes
    // after the modelIdentifier row because it takes precedence once it is set.
    const std::vector<Change> changes = {
        {[](auto& p) { p.preferredLanguages = {"fr-CA"}; }, "app_language", "fr-ca"},
        {[](auto& p) { p.localeIdentifier = "ja_JP"; }, "app_country", "jp"},
        {[](auto& p) { p.localeIdentifier = "pt_BR"; }, "device_carrier_country", "BR"},
        {[](auto& p) { p.timeZoneIdentifier = "Asia/Tokyo"; }, "app_timezone", "Asia/Tokyo"},
        {[](auto& p) { p.carriers = {{"Vivo", "br", "724", "06"}}; }, "device_carrier_name", "Vivo"},
        {[](auto& p) { p.carriers = {{"Claro", "br", "724", "05"}}; }, "device_carrier_mnc", "05"},
        {[](auto& p) { p.modelIdentifier = "iPhone16,2"; }, "device_machine", "iPhone16,2"},
        {[](auto& p) { p.environment["SIMULATOR_MODEL_IDENTIFIER"] = "iPhone17,1"; }, "device_machine", "iPhone17,1"},
        {[](auto& p) { p.systemVersion = "18.1"; }, "device_system_version", "18.1"},
        {[](auto& p) { p.systemName = "iPadOS"; }, "device_system_name", "iPadOS"},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.header + " " + c.value);
        // This request also gets the headers built and kept before the change; without it, a stale
        // copy could not show up in the request after the change.
        EXPECT_NE(Request::make(url("https://api.test/a"), Request::Method::Get)->headers[c.header], c.value);
        world.updateProfile(c.change);
        EXPECT_EQ(Request::make(url("https://api.test/b"), Request::Method::Get)->headers[c.header], c.value);
    }
    world.updateProfile([](platform::DeviceProfile& p) { p.carriers = {}; });
    EXPECT_FALSE(Request::defaultHeaders().contains("device_carrier_name"));

    EXPECT_EQ(Request::defaultHeaders()["app_version"], "4.12.0");
    // NextBundle has no identifier, so the one from the first bundle must disappear along with its
    // version.
    installBundle(world.containerRoot().parent_path() / "NextBundle", R"({"CFBundleShortVersionString":"4.13.0"})");
    const auto headers = Request::defaultHeaders();
    EXPECT_EQ(headers.at("app_version"), "4.13.0");
    EXPECT_FALSE(headers.contains("app_identifier"));
}

TEST_F(RequestTest, TheMachineIdentifierComesFromTheSimulatorVariableBeforeUname) {
    world.updateProfile([](platform::DeviceProfile& p) { p.modelIdentifier = "iPhone12,8"; });
    EXPECT_EQ(Request::deviceMachine(), "iPhone12,8");
    // Control characters go from both ends of the field, not from within.
    world.updateProfile(
        [](platform::DeviceProfile& p) { p.modelIdentifier = std::string("\t\x01iPhone\0X\x7F\n", 12); });
    // The explicit lengths keep the zero inside the text. Of 12 characters, two go in front and
    // two at the end, which leaves 8: the six of iPhone, the zero and the X.
    EXPECT_EQ(Request::deviceMachine(), std::string("iPhone\0X", 8));
    world.updateProfile([](platform::DeviceProfile& p) { p.modelIdentifier = std::string(300, 'M'); });
    EXPECT_EQ(Request::deviceMachine(), std::string(255, 'M'));
    world.updateProfile([](platform::DeviceProfile& p) { p.modelIdentifier = "\x01\x02"; });
    EXPECT_EQ(Request::deviceMachine(), "");
    world.updateProfile(
        [](platform::DeviceProfile& p) { p.environment["SIMULATOR_MODEL_IDENTIFIER"] = "iPhone16,1"; });
    // The profile's own model is still the two control characters that gave an empty result, so
    // this value can come only from the variable.
    EXPECT_EQ(Request::deviceMachine(), "iPhone16,1");
    EXPECT_EQ(Request::defaultHeaders()["device_machine"], "iPhone16,1");
}

TEST_F(RequestTest, TheTimerFiresOnceWithTheLatestCallbackAndHoldsTheRequestWeakly) {
    auto request = Request::make(url("https://api.test/x"), Request::Method::Get);
    int first = 0;
    int second = 0;
    request->startTimeoutTimer([&] { ++first; });
    // Starting again replaces the first callback, so at 30 s only second is counted.
    request->startTimeoutTimer([&] { ++second; });
    world.advance(29s);
    EXPECT_FALSE(request->wasCancelled);
    world.advance(1s);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(request->wasCancelled);
    // Firing also clears the callback and the timer, so the request keeps neither once it has
    // timed out.
    EXPECT_FALSE(request->onTimeout);
    EXPECT_FALSE(request->timerTimeout);
    world.advance(120s);
    EXPECT_EQ(second, 1) << "a one-shot timer";

    // A request that is gone is not kept alive by its timer.
    int fired = 0;
    auto dropped = Request::make(url("https://api.test/y"), Request::Method::Get);
    std::weak_ptr<Request> weak = dropped;
    dropped->startTimeoutTimer([&] { ++fired; });
    // The callback captures just the counter and this was the one shared owner, so weak can stay
    // alive here only if the timer held the request.
    dropped.reset();
    EXPECT_TRUE(weak.expired());
    world.advance(31s);
    EXPECT_EQ(fired, 0);
}

TEST_F(RequestTest, TheDescriptionNeverShowsASessionToken) {
    auto request = Request::make(url("https://api.test/v3/calls?cursor=4&token=s3cr3t"), Request::Method::Put);
    // Only the token's value is replaced; the cursor and the rest of the address stay readable.
    EXPECT_EQ(request->description(), "<QuorvoSDK.Request: PUT https://api.test/v3/calls?cursor=4&token=<redacted>>");
}
