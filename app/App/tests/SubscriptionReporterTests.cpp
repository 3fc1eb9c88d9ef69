// The subscription-attribution reporter against the sandbox's service: the
// early refusals, the report's fields, the retries of a failing service,
// the form encoding, the track id and the device facts.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/NlohmannJSON.hpp"

#include "QuorvoApp/QDXAdjustSubscription.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/services/Adjust.hpp"
#include "platform/system/Sysctl.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/Sandbox.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

using namespace quorvo::app;
using platform::services::Adjust;
using platform::services::ADJConfig;

namespace {

// Holds what the completion handler delivered. done is separate from success because success is
// false both before an answer and after a failure.
struct ReportOutcome {
    bool done = false;
    bool success = false;
    std::optional<platform::Error> error;
};

// Sends reports from the shared reporter to the sandbox's service. A report needs three things: a
// configured key, a receipt file named in the device profile, and a started attribution SDK. The
// helpers supply them one by one, so that a test can leave one out.
class SubscriptionReporterTest : public ::testing::Test {
protected:
    void SetUp() override { sandbox.start(world); }

    // Writes the bytes unchanged and then points the device profile at the file, since the
    // reporter finds the receipt through that path.
    void writeReceipt(const std::string& bytes) {
        const auto path = world.containerRoot() / "receipt";
        std::ofstream(path, std::ios::binary) << bytes;
        world.updateProfile([&](platform::DeviceProfile& p) { p.appStoreReceiptPath = path.string(); });
    }
    void startAttributionSDK() {
        Adjust::appDidLaunch(ADJConfig::configWithAppToken("abc123", platform::services::ADJEnvironmentSandbox));
    }
    /// Configured for the sandbox, with a receipt and a started SDK.
    std::shared_ptr<QDXAdjustSubscriptionService> readyReporter() {
        writeReceipt("receipt-bytes");
        startAttributionSDK();
        auto reporter = QDXAdjustSubscriptionService::shared();
        reporter->configureWithAPIKey("sandbox-subscription-key", sandbox->baseURL());
        return reporter;
    }
    // Sends one report and runs the world until the handler has been called. It uses EXPECT
    // because the fatal ASSERT form cannot be used in a function that returns a value; on a
    // timeout the outcome comes back with done still false.
    ReportOutcome send(QDXAdjustSubscriptionService& reporter) {
        ReportOutcome outcome;
        reporter.sendReceipt([&](bool success, std::optional<platform::Error> error) {
            outcome = {true, success, std::move(error)};
        });
        EXPECT_TRUE(quorvo::sdk::test::settleUntil(world, [&] { return outcome.done; }, 400));
        return outcome;
    }
    // Counts arrivals at the event endpoint, whether the service accepted them or not. The
    // comparison adds 1 for a match and 0 for other paths.
    std::size_t eventRequests() {
        std::size_t n = 0;
        for (const auto& r : sandbox->receivedRequests()) n += r.path == "/adjust/event/add";
        return n;
    }

    platform::test::World world;
    quorvo::sandbox::test::TrustedSandbox sandbox;
};

// Each row leaves out exactly one of the three requirements and names the error that results.
TEST_F(SubscriptionReporterTest, MissingKeyReceiptOrAttributionDataEndTheReportAtOnce) {
    struct Case {
        const char* name;
        bool configure, receipt, sdk;
        long code;
        const char* message;
    };
    const Case cases[] = {
        {"not configured", false, true, true, -4, "Invalid API key. Use method configureWithAPIKey:"},
        {"no receipt", true, false, true, -1, "Invalid Receipt Data"},
        {"sdk not started", true, true, false, -2, "Invalid Adjust Data"},
    };
    for (const auto& c : cases) {
        // The reporter and the SDK are shared, so without the reset a key or a started SDK from
        // one row would still be there in the next. The receipt path is part of the world and has
        // to be cleared separately.
        platform::runResetHooks();
        world.updateProfile([](platform::DeviceProfile& p) { p.appStoreReceiptPath.clear(); });
        if (c.receipt) writeReceipt("receipt-bytes");
        if (c.sdk) startAttributionSDK();
        auto reporter = QDXAdjustSubscriptionService::shared();
        if (c.configure) reporter->configureWithAPIKey("sandbox-subscription-key", sandbox->baseURL());
        // Cleared after the preparation, so that what is found below was printed by sendReceipt.
        world.console().clear();
        std::optional<ReportOutcome> outcome;
        reporter->sendReceipt([&](bool ok, std::optional<platform::Error> e) { outcome = {true, ok, e}; });
        // The world has not been run since the call, so the handler must have been called from
        // within sendReceipt itself.
        ASSERT_TRUE(outcome) << c.name << ": answered at once";
        EXPECT_FALSE(outcome->success) << c.name;
        ASSERT_TRUE(outcome->error) << c.name;
        EXPECT_EQ(outcome->error->domain(), "adjust.subscription") << c.name;
        EXPECT_EQ(outcome->error->code(), c.code) << c.name;
        EXPECT_EQ(outcome->error->localizedDescription(), c.message) << c.name;
        EXPECT_EQ(world.console().contains("Could not fetch adjust data"), !c.sdk) << c.name;
    }
    // A started SDK without its activity state has no attribution data either.
    auto reporter = readyReporter();
    Adjust::setActivityState(nullptr);
    auto outcome = send(*reporter);
    EXPECT_EQ(outcome.error->code(), -2);
    // Gives a request that was wrongly queued the chance to go out before the count is taken.
    world.runUntilIdle();
    EXPECT_EQ(eventRequests(), 0u);
}

// The report is a form whose receipt and attribution data are Base64 texts; the second holds a
// JSON object, which the test decodes to look at its fields.
TEST_F(SubscriptionReporterTest, AReportCarriesTheReceiptTheFactsAndTheTrackID) {
    // Set before the report is built, because the device facts are read once and then kept.
    platform::system::setSysctlValue("hw.model", "D74AP");
    QDXAdjustConfig::setupAndSaveTrackIDValue("T9");
    auto reporter = readyReporter();
    const auto outcome = send(*reporter);
    EXPECT_TRUE(outcome.success);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(reporter->attemtCounter, 1);
    EXPECT_EQ(eventRequests(), 1u);

    const auto request = sandbox->receivedRequests().back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.formValue("receipt_data"), platform::Data::fromString("receipt-bytes").base64EncodedString());
    EXPECT_EQ(request.formValue("adjust_client_sdk"), Adjust::sdkVersion());
    EXPECT_EQ(request.formValue("adjust_subscription_version"), "2.0.1");
    const auto adjust = nlohmann::json::parse(platform::Data::fromBase64(*request.formValue("adjust_data"))->view());
    EXPECT_EQ(adjust["app_token"], "abc123");
    EXPECT_EQ(adjust["environment"], "sandbox");
    EXPECT_EQ(adjust["ldtrackid"], "T9");
    EXPECT_EQ(adjust["device_name"], "iPhone15,2");
    EXPECT_EQ(adjust["hardware_name"], "D74AP");
    EXPECT_EQ(adjust["device_type"], "iPhone");
    EXPECT_EQ(adjust["os_name"], "iOS");
    // Sent as text and not as a JSON boolean or number.
    EXPECT_EQ(adjust["tracking_enabled"], "0");
    EXPECT_EQ(adjust["idfv"], "6A0F8D55-3B61-4C1D-9E2A-2C1B5F0E7A11");
    // Collected but never sent.
    for (const char* key : {"osBuild", "os_build", "time_zone", "carrier_name", "device_manufacturer"}) {
        EXPECT_FALSE(adjust.contains(key)) << key;
    }
    // Reads the row that the service stored, which shows that it could decode the form and not
    // just that the request arrived.
    auto row = sandbox->database().queryOne("SELECT ldtrackid, app_token FROM subscription_events");
    ASSERT_TRUE(row);
    EXPECT_EQ(quorvo::sandbox::Database::text((*row)[0]), "T9");
}

// The service answers 500 to each attempt. The handler is called once, after the tenth, with a
// general error; the status code itself appears in the console alone.
TEST_F(SubscriptionReporterTest, AServiceThatKeepsFailingGetsExactlyTenAttempts) {
    sandbox->setSetting("subscription.fail_status", "500");
    auto reporter = readyReporter();
    const auto outcome = send(*reporter);
    EXPECT_FALSE(outcome.success);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), -3);
    EXPECT_EQ(outcome.error->localizedDescription(), "Failed To Send Data");
    EXPECT_EQ(eventRequests(), 10u);
    EXPECT_EQ(reporter->attemtCounter, 10);
    EXPECT_TRUE(world.console().contains("[AdjustAnalytics] failed request with statusCode: 500"));
    EXPECT_TRUE(world.console().contains("[AdjustAnalytics] failed request attempt # 9"));
    EXPECT_TRUE(world.console().contains("[AdjustAnalytics] failed all request attempts"));

    // The next report starts counting again; a recovered service takes it.
    sandbox->setSetting("subscription.fail_status", "");
    EXPECT_TRUE(send(*reporter).success);
    // One and not eleven: the counter restarts with each report.
    EXPECT_EQ(reporter->attemtCounter, 1);

    // A wrong key is refused by the service: a failure like any other status.
    reporter->configureWithAPIKey("wrong-key", sandbox->baseURL());
    // Eleven event requests have been received so far, ten failed and one accepted. They are
    // cleared so that the count below covers the wrong key alone.
    sandbox->clearReceivedRequests();
    EXPECT_EQ(send(*reporter).error->code(), -3);
    EXPECT_EQ(eventRequests(), 10u);
}

// Both reports go through the same reporter and overlap. If they shared one attempt count they
// would use up ten between them; twenty requests show that each report keeps its own.
TEST_F(SubscriptionReporterTest, ConcurrentReportsEachGetTheirOwnTenAttempts) {
    sandbox->setSetting("subscription.fail_status", "500");
    auto reporter = readyReporter();
    ReportOutcome first, second;
    reporter->sendReceipt([&](bool success, std::optional<platform::Error> error) {
        first = {true, success, std::move(error)};
    });
    reporter->sendReceipt([&](bool success, std::optional<platform::Error> error) {
        second = {true, success, std::move(error)};
    });
    // Allows 800, twice the limit that send uses for one report, because two full rounds of
    // attempts have to finish.
    ASSERT_TRUE(quorvo::sdk::test::settleUntil(world, [&] { return first.done && second.done; }, 800));
    for (const auto* outcome : {&first, &second}) {
        EXPECT_FALSE(outcome->success);
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->code(), -3);
    }
    EXPECT_EQ(eventRequests(), 20u);
}

// One endpoint refuses the connection and the other is not a URL at all. Neither gives an HTTP
// status, so -1 is logged in its place, and both go through the full ten attempts like a failing
// service.
TEST_F(SubscriptionReporterTest, AReplyWithoutAStatusIsAFailureToo) {
    auto reporter = readyReporter();
    for (const char* endpoint : {"https://127.0.0.1:1", "not a url"}) {
        reporter->configureWithAPIKey("sandbox-subscription-key", endpoint);
        world.console().clear();
        const auto outcome = send(*reporter);
        EXPECT_EQ(outcome.error->code(), -3) << endpoint;
        EXPECT_EQ(reporter->attemtCounter, 10) << endpoint;
        EXPECT_TRUE(world.console().contains("[AdjustAnalytics] failed request with statusCode: -1")) << endpoint;
    }
    // Neither endpoint leads to the sandbox, so none of the twenty attempts shows up in its list.
    EXPECT_EQ(eventRequests(), 0u);
}

// Unescaped, & and = inside a key or value would be taken for separators, and the + of a Base64
// text would be read as a space. A slash and a question mark stay as they are, a space becomes
// %20, and é is encoded as its two UTF-8 bytes, C3 and A9.
TEST(SubscriptionReporterForm, EncodesEveryReservedCharacterOfKeysAndValues) {
    const struct {
        QDXParameters parameters;
        const char* body;
    } cases[] = {
        {{{"a", "x&y=z"}}, "a=x%26y%3Dz"},
        {{{"k&=", "v"}, {"second", "two words"}}, "k%26%3D=v&second=two%20words"},
        {{{"b64", "ab+/c=="}}, "b64=ab%2B/c%3D%3D"},
        {{{"r", ":#[]@!$'()*,;?"}}, "r=%3A%23%5B%5D%40%21%24%27%28%29%2A%2C%3B?"},
        {{{"u", "caf\xC3\xA9"}}, "u=caf%C3%A9"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(QDXAdjustSubscriptionService::formEncoded(c.parameters), c.body);
}

// A valid id goes to two places, the storage and the SDK's session parameters. The refused values
// must reach neither.
TEST(SubscriptionReporterTrackID, OnlyAValidIdIsStoredAndHandedToTheSDK) {
    platform::test::World world;
    QDXAdjustConfig::setupAndSaveTrackIDValue(std::string());
    QDXAdjustConfig::setupAndSaveTrackIDValue(std::nullopt);
    EXPECT_TRUE(world.console().contains("Invalid TrackIDValue"));
    EXPECT_FALSE(QDXAdjustConfig::getCurrentTrackIDValue());
    EXPECT_TRUE(Adjust::sessionCallbackParameters().empty());

    QDXAdjustConfig::setupAndSaveTrackIDValue("T1");
    EXPECT_EQ(QDXAdjustConfig::getCurrentTrackIDValue(), "T1");
    EXPECT_EQ(Adjust::sessionCallbackParameters().at("ldtrackid"), "T1");

    // At load a stored id reaches the SDK of a new process; an empty one does not.
    platform::runResetHooks();
    // Writes straight to storage, past the check in setup and without telling the SDK, so the
    // parameter found afterwards can have come from load alone. For the same reason load must
    // reject an empty stored id by itself.
    QDXAdjustConfig::writeToStorageTrackIDValue("T2");
    QDXAdjustConfig::load();
    EXPECT_EQ(Adjust::sessionCallbackParameters().at("ldtrackid"), "T2");
    platform::runResetHooks();
    QDXAdjustConfig::writeToStorageTrackIDValue("");
    QDXAdjustConfig::load();
    EXPECT_TRUE(Adjust::sessionCallbackParameters().empty());
}

// A failed read must not stop the others: the model name and manufacturer are still filled in. The
// values are removed before the first shared() call, as that call takes the snapshot.
TEST(SubscriptionReporterFacts, AFailingKernelReadLeavesItsFactEmptyAndIsLogged) {
    platform::test::World world;
    platform::system::setSysctlValue("hw.model", std::nullopt);
    platform::system::setSysctlValue("kern.osversion", std::nullopt);
    const auto info = QDXDeviceInfo::shared();
    EXPECT_EQ(info->hardwareName, "");
    EXPECT_EQ(info->osBuild, "");
    EXPECT_EQ(info->deviceName, "iPhone15,2");
    EXPECT_EQ(info->deviceManufacturer, "Apple");
    EXPECT_TRUE(world.console().contains("Failed to obtain hw.model (2)"));
    EXPECT_TRUE(world.console().contains("Failed to obtain kern.osversion (2)"));
    // A snapshot: later changes are not seen by the shared instance.
    platform::system::setSysctlValue("hw.model", "D74AP");
    EXPECT_EQ(QDXDeviceInfo::shared()->hardwareName, "");
    // An empty fact keeps its line in the description, with nothing after the equals sign.
    EXPECT_NE(info->description().find("\nhardwareName=\n"), std::string::npos)
        << info->description();
    EXPECT_EQ(QDXDeviceInfo::shared().get(), info.get());
}

}  // namespace
