// The monitoring service of the sandbox: its set-up answer, the checks of
// the ingestion call, and reading back what it stored.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include "ScratchSandbox.hpp"
#include "sandbox/Sandbox.hpp"
#include "sandbox/testing/MakersRequests.hpp"

using namespace quorvo::sandbox;
using nlohmann::json;

namespace {

// Exercises setup, ingestion and the stored-event listing by passing requests straight to
// Sandbox::handle. Setup and ingestion are called unsigned, while the listing needs the makers'
// signature, which stored() obtains through a shared helper. Data goes in through ingest() and is
// read back through stored(), so a refusal is checked twice: by its status and by nothing having
// been kept. Settings changed during a test alter the answers that follow, so the order of steps
// matters.
constexpr const char* user = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";

// A complete event that passes the checks; tests vary the id or spoil one field. In these braces
// {"a", "b"} becomes an array, while {{"k", 1}} becomes an object, because its element is a pair
// that starts with a string.
json monitoringEvent(const std::string& id = "11111111-2222-3333-4444-555555555555") {
    return json{{"id", id},           {"severity", "error"}, {"categories", {"a", "b"}},
                {"info", {{"k", 1}}}, {"created_at", 12.5},  {"error_code", "7"}};
}

class MonitoringService : public test::ScratchSandboxTest {
protected:

    // The query is handed over already split into pairs, so the target holds just the path.
    // Nothing is signed here.
    Response call(std::string method, std::string path, std::vector<std::pair<std::string, std::string>> query,
                  std::string body = {}) {
        Request request;
        request.method = std::move(method);
        request.path = path;
        request.target = path;
        request.query = std::move(query);
        request.body = std::move(body);
        request.headers["Content-Type"] = "application/json";
        return sandbox->handle(std::move(request));
    }
    Response ingest(const json& body, const std::string& sample = "false") {
        return call("POST", "/v2/public/apps/app-1/events", {{"should_sample", sample}}, body.dump());
    }
    // The status check does not stop the helper, since it has to return a value. A refusal is
    // therefore reported with its body before the result is used.
    json stored(const std::string& app = "app-1") {
        const auto reply = test::handleSignedAsMakers(*sandbox, "GET", "/sandbox/monitoring/apps/" + app + "/events");
        EXPECT_EQ(reply.status, 200) << reply.body;
        return json::parse(reply.body);
    }

};

TEST_F(MonitoringService, SetupAnswersItsIntervalAndRules) {
    auto answer = call("GET", "/v1/public/setup/znt-app", {{"user_id", user}, {"app_version", "1.0"}});
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(json::parse(answer.body),
              (json{{"send_next_batch_interval", 30}, {"rules", {{{"name", "standard"}, {"value", true}}}}}));

    // Settings are stored as text but answered as JSON values: "2.5" comes back as the number 2.5,
    // so fractions of a second survive.
    sandbox->setSetting("monitoring.send_next_batch_interval", "2.5");
    sandbox->setSetting("monitoring.rules", R"([{"name":"wrenlets","value":false}])");
    // An empty app_version is accepted as long as the parameter is there; leaving it out is
    // refused in the next test.
    answer = call("GET", "/v1/public/setup/znt-app", {{"user_id", user}, {"app_version", ""}});
    EXPECT_EQ(json::parse(answer.body)["send_next_batch_interval"], 2.5);
    EXPECT_EQ(json::parse(answer.body)["rules"][0]["name"], "wrenlets");

    // The configured status overrides an otherwise valid request, and the reply then has no body.
    sandbox->setSetting("monitoring.setup_status", "503");
    answer = call("GET", "/v1/public/setup/znt-app", {{"user_id", user}, {"app_version", "1.0"}});
    EXPECT_EQ(answer.status, 503);
    EXPECT_TRUE(answer.body.empty());
}

TEST_F(MonitoringService, SetupRefusesABadUserOrMissingVersion) {
    EXPECT_EQ(call("GET", "/v1/public/setup/znt-app", {{"app_version", "1"}}).status, 400);
    EXPECT_EQ(call("GET", "/v1/public/setup/znt-app", {{"user_id", "nope"}, {"app_version", "1"}}).status, 400);
    EXPECT_EQ(call("GET", "/v1/public/setup/znt-app", {{"user_id", user}}).status, 400);
    // A known path with another method.
    EXPECT_EQ(call("POST", "/v1/public/setup/znt-app", {{"user_id", user}, {"app_version", "1"}}).status, 405);
}

TEST_F(MonitoringService, IngestionStoresAWholeBatchThatReadsBack) {
    // The two events differ only in the first digit of their ids, so they count as separate events
    // of one batch.
    json body{{"user_id", user}, {"sent_at", 99.5}, {"payloads", {monitoringEvent(), monitoringEvent("21111111-2222-3333-4444-555555555555")}}};
    auto reply = ingest(body, "true");
    ASSERT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.empty());
    auto list = stored();
    ASSERT_EQ(list.size(), 2u);
    // Each stored entry repeats the user and sending time of its batch next to its own event, and
    // entries keep the order of the payloads. The query text "true" is read back as a boolean.
    EXPECT_EQ(list[0]["user_id"], user);
    EXPECT_EQ(list[0]["sent_at"], 99.5);
    EXPECT_EQ(list[0]["should_sample"], true);
    EXPECT_EQ(list[0]["event"], monitoringEvent());
    EXPECT_TRUE(stored("other-app").empty());
}

TEST_F(MonitoringService, IngestionRefusesBadInputAndStoresNothing) {
    // Returns a new valid body each time, so a case that spoils one field cannot affect the next.
    auto good = [] { return json{{"user_id", user}, {"sent_at", 1}, {"payloads", {monitoringEvent()}}}; };
    std::vector<std::pair<std::string, json>> cases;
    auto without = [&](const char* key) {
        json b = good();
        b.erase(key);
        return b;
    };
    cases.push_back({"no user", without("user_id")});
    cases.push_back({"no sent_at", without("sent_at")});
    cases.push_back({"no payloads", without("payloads")});
    json b = good();
    b["user_id"] = "x";
    cases.push_back({"user not a uuid", b});
    for (const char* key : {"id", "severity", "categories", "info", "created_at"}) {
        json bad = good();
        bad["payloads"][0].erase(key);
        cases.push_back({std::string("payload without ") + key, bad});
    }
    json fatal = good();
    fatal["payloads"][0]["severity"] = "fatal";
    cases.push_back({"unknown severity", fatal});
    // The first payload is valid and the second has only an id. The whole batch must be refused,
    // with the valid half not stored either.
    json mixed = good();
    mixed["payloads"].push_back(json{{"id", "1"}});
    cases.push_back({"one bad payload of two", mixed});
    for (const auto& [name, body] : cases) EXPECT_EQ(ingest(body).status, 400) << name;

    EXPECT_EQ(call("POST", "/v2/public/apps/app-1/events", {{"should_sample", "false"}}, "{not json").status, 400);
    EXPECT_EQ(ingest(good(), "yes").status, 400);
    EXPECT_EQ(call("POST", "/v2/public/apps/app-1/events", {}, good().dump()).status, 400);
    // One look at the end covers all the refusals above, because a single stored event would make
    // the list non-empty.
    EXPECT_TRUE(stored().empty());

    // The body is valid this time, so the 500 comes from the setting alone, and the event must
    // still not be stored.
    sandbox->setSetting("monitoring.ingestion_status", "500");
    auto refused = ingest(good());
    EXPECT_EQ(refused.status, 500);
    EXPECT_EQ(refused.body, "unavailable");
    EXPECT_TRUE(stored().empty());
}

}  // namespace

namespace {

// What every installation sent is the makers' to read: without their key's
// signature, or with another key's, the listing is refused and shows
// nothing.
TEST_F(MonitoringService, TheListingOfWhatWasReceivedAsksForTheMakersKey) {
    // One event is stored first, so the refused reply below would have something to reveal:
    // "11111111" is the start of its id.
    ASSERT_EQ(ingest(json{{"user_id", user}, {"sent_at", 1.0}, {"payloads", {monitoringEvent()}}}).status, 200);
    const auto unsigned_ = call("GET", "/sandbox/monitoring/apps/app-1/events", {});
    EXPECT_EQ(unsigned_.status, 401);
    EXPECT_EQ(unsigned_.body.find("11111111"), std::string::npos);
    // stored() must still succeed after the key changes, so its helper has to sign with the new
    // key.
    sandbox->setSetting("makers.quillet_key", "the makers' key");
    EXPECT_EQ(stored().size(), 1u);
    Request otherKey;
    otherKey.method = "GET";
    otherKey.path = otherKey.target = "/sandbox/monitoring/apps/app-1/events";
    // The signature has 128 characters, the length of a SHA-512 value in hex, so it is refused for
    // its content and not its length.
    otherKey.headers = {{"Quillet-Protocol", "Sha512"}, {"Quillet-Timestamp", "0"},
                        {"Quillet-Request-Id", "1"}, {"Quillet-Signature", std::string(128, '0')}};
    EXPECT_EQ(sandbox->handle(std::move(otherKey)).status, 401);
}

}  // namespace
