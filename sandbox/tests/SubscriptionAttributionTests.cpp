// The subscription-attribution service's event endpoint over HTTPS: its key
// check, its refusal of malformed fields, what it keeps, and an outage.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include "ScratchSandbox.hpp"

using namespace quorvo::sandbox;

namespace {

// "eyJhcHBfdG9rZW4iOiJhYmMxMjMiLCJsZHRyYWNraWQiOiJUMSJ9" is
// {"app_token":"abc123","ldtrackid":"T1"}; "cmVjZWlwdA==" is "receipt".
const std::string goodAdjust = "eyJhcHBfdG9rZW4iOiJhYmMxMjMiLCJsZHRyYWNraWQiOiJUMSJ9";

// Posts form-encoded subscription reports to /adjust/event/add and checks both the reply and the
// rows left in subscription_events. post() sends one body with a chosen content type, and
// storedEvents() then counts the whole table, so the totals in these tests hold only if the table
// starts empty. Between them the tests cover one accepted report, reports with a single fault
// each, and a failure switched on through a sandbox setting.
class SubscriptionEventEndpoint : public test::ScratchSandboxTest {
protected:
    test::HttpsReply post(const std::string& body,
                          const std::string& contentType = "application/x-www-form-urlencoded") {
        return test::httpsExchange(*sandbox, "POST", sandbox->baseURL() + "/adjust/event/add", body,
                                   {"Content-Type: " + contentType});
    }
    std::int64_t storedEvents() {
        return Database::integer((*sandbox->database().queryOne("SELECT COUNT(*) FROM subscription_events"))[0]);
    }
};

TEST_F(SubscriptionEventEndpoint, KeepsAWellFormedReportWithItsTrackID) {
    // The padding of the receipt travels as %3D because a bare = is a delimiter in form data.
    // goodAdjust needs no such escaping: its JSON is 39 bytes, a multiple of three, so its Base64
    // has no padding.
    const auto reply = post("receipt_data=cmVjZWlwdA%3D%3D&adjust_data=" + goodAdjust +
                            "&adjust_client_sdk=ios4.38.2&api_key=sandbox-subscription-key"
                            "&adjust_subscription_version=2.0.1");
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(nlohmann::json::parse(reply.body)["status"], "ok");
    // The query has neither WHERE nor ORDER BY, so it relies on this test having stored just one
    // report.
    auto row = sandbox->database().queryOne(
        "SELECT receipt_data, app_token, ldtrackid, client_sdk, subscription_version FROM subscription_events");
    ASSERT_TRUE(row);
    // The receipt is kept as Base64 with only the form escaping undone, while adjust_data is
    // decoded and split into its own columns.
    EXPECT_EQ(Database::text((*row)[0]), "cmVjZWlwdA==");
    EXPECT_EQ(Database::text((*row)[1]), "abc123");
    EXPECT_EQ(Database::text((*row)[2]), "T1");
    EXPECT_EQ(Database::text((*row)[3]), "ios4.38.2");
    EXPECT_EQ(Database::text((*row)[4]), "2.0.1");
}

TEST_F(SubscriptionEventEndpoint, RefusesWrongKeysAndMalformedFieldsAndStoresNothing) {
    // Holds neither the key, the receipt nor adjust_data, so that a case can leave out or spoil
    // one of them and keep the remainder valid.
    const std::string rest = "&adjust_client_sdk=ios4&adjust_subscription_version=2.0.1";
    const std::string key = "&api_key=sandbox-subscription-key";
    // {"app_token":1} and [1] and {"bundle_id":"x"}, in Base64.
    struct Case {
        const char* name;
        std::string body;
        long status;
        const char* error;
    };
    // Each body has one fault, so its status and message can be put down to that fault. The
    // unpadded receipt, for example, has 10 characters where the padded form has 12, and is
    // refused although its letters are all valid Base64.
    const std::vector<Case> cases{
        {"no key", "receipt_data=cmVjZWlwdA%3D%3D&adjust_data=" + goodAdjust + rest, 401, "Invalid API key"},
        {"wrong key", "receipt_data=cmVjZWlwdA%3D%3D&adjust_data=" + goodAdjust + rest + "&api_key=guess", 401,
         "Invalid API key"},
        {"no receipt", "adjust_data=" + goodAdjust + rest + key, 400, "Invalid receipt_data"},
        {"receipt not base64", "receipt_data=not*base64&adjust_data=" + goodAdjust + rest + key, 400,
         "Invalid receipt_data"},
        {"empty receipt", "receipt_data=&adjust_data=" + goodAdjust + rest + key, 400, "Invalid receipt_data"},
        {"receipt unpadded", "receipt_data=cmVjZWlwdA&adjust_data=" + goodAdjust + rest + key, 400,
         "Invalid receipt_data"},
        {"adjust not json", "receipt_data=cmVjZWlwdA%3D%3D&adjust_data=cmVjZWlwdA%3D%3D" + rest + key, 400,
         "Invalid adjust_data"},
        {"adjust an array", "receipt_data=cmVjZWlwdA%3D%3D&adjust_data=WzFd" + rest + key, 400,
         "Invalid adjust_data"},
        {"adjust value not text", "receipt_data=cmVjZWlwdA%3D%3D&adjust_data=eyJhcHBfdG9rZW4iOjF9" + rest + key, 400,
         "Invalid adjust_data: app_token is not a text"},
        {"no app token", "receipt_data=cmVjZWlwdA%3D%3D&adjust_data=eyJidW5kbGVfaWQiOiJ4In0%3D" + rest + key, 400,
         "Invalid adjust_data: no app_token"},
        {"no sdk", "receipt_data=cmVjZWlwdA%3D%3D&adjust_data=" + goodAdjust + "&adjust_subscription_version=2" + key,
         400, "Missing adjust_client_sdk"},
        {"no version", "receipt_data=cmVjZWlwdA%3D%3D&adjust_data=" + goodAdjust + "&adjust_client_sdk=ios4" + key,
         400, "Missing adjust_subscription_version"},
    };
    for (const auto& c : cases) {
        const auto reply = post(c.body);
        EXPECT_EQ(reply.status, c.status) << c.name;
        // value() returns a std::string here, so the comparison is of text and not of pointers. A
        // reply without "error" gives "", which matches no case.
        EXPECT_EQ(nlohmann::json::parse(reply.body, nullptr, false).value("error", ""), c.error) << c.name;
    }
    // This body carries no key either, so 415 rather than 401 shows that the content type is
    // judged before the key.
    EXPECT_EQ(post("{}", "application/json").status, 415);
    EXPECT_EQ(storedEvents(), 0);
}

TEST_F(SubscriptionEventEndpoint, AnOutageAnswersItsStatusUntilItEnds) {
    // Valid in every field, so a 500 can come only from the setting.
    const std::string good = "receipt_data=cmVjZWlwdA%3D%3D&adjust_data=" + goodAdjust +
                             "&adjust_client_sdk=ios4&api_key=sandbox-subscription-key&adjust_subscription_version=2";
    sandbox->setSetting("subscription.fail_status", "500");
    EXPECT_EQ(post(good).status, 500);
    sandbox->setSetting("subscription.fail_status", "200");  // not a failure status: ignored
    EXPECT_EQ(post(good).status, 200);
    sandbox->setSetting("subscription.fail_status", "");
    EXPECT_EQ(post(good).status, 200);
    // The two accepted posts are counted and the one answered 500 is not. Both had the same body,
    // so identical reports are stored as separate rows.
    EXPECT_EQ(storedEvents(), 2);
}

}  // namespace
