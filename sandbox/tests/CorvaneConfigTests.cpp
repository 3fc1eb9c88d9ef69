// The remote-configuration service, driven in-process: the signature and
// form checks, sticky assignments with the region header, the recorded
// reports, and the configuration list with Last-Modified and 304.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include "platform/foundation/NlohmannJSON.hpp"
#include <string>
#include <utility>
#include <vector>

#include "ScratchSandbox.hpp"
#include "sandbox/RemoteConfiguration.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;
using nlohmann::json;

namespace {

// Turns each byte into two lowercase digits, high half first, so 0xA3 becomes "a3". SHA-1 gives 20
// bytes and hence 40 characters, and the length reported by OpenSSL bounds the loop rather than
// the larger buffer.
std::string corvaneSha1(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(digits[digest[i] >> 4]);
        out.push_back(digits[digest[i] & 0xF]);
    }
    return out;
}

// Whole seconds with ".0" added, such as "1700000000.0". The same text goes into the header and
// into the signature, so it is built once and never formatted again.
std::string corvaneNow() {
    const auto seconds = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return std::to_string(static_cast<long long>(std::llround(seconds))) + ".0";
}

// The service is set up with one client key and secret and four small configurations. The requests
// come ready signed from post(), so a test of a refusal spoils one part of a request that would
// otherwise be answered.
class CorvaneService : public test::ScratchSandboxTest {
protected:
    CorvaneService() : ScratchSandboxTest(false) {}
    void SetUp() override {
        ScratchSandboxTest::SetUp();
        sandbox->setSetting("corvane.api_key", key);
        sandbox->setSetting("corvane.api_secret", secret);
        // T1 and T2 are the tracks devices are spread over, and S1 is what a redistribution gives.
        // T2 has the latest time, which makes it the date of the whole list, and its null value
        // shows that nulls are served too.
        addConfig("DEFAULT", "default", json{{"paywall", "standard"}}, 1700000000);
        addConfig("T1", "track", json{{"paywall", "one"}}, 1700000100);
        addConfig("T2", "track", json{{"paywall", "two"}, {"empty", nullptr}}, 1700000200);
        addConfig("S1", "sub", json{{"paywall", "sub"}}, 1700000050);
    }

    // Writing a track again replaces its row, which is how the list test changes T1. The
    // modification time is the caller's to give, and a change that clients should notice needs a
    // later one than the list already has.
    void addConfig(const std::string& track, const std::string& kind, const json& config, std::int64_t modified) {
        sandbox->database().execute(
            "INSERT OR REPLACE INTO corvane_configs (track_id, kind, config, modified_at) VALUES (?, ?, ?, ?)",
            {track, kind, config.dump(), modified});
    }

    /// A request as the client sends it, signed for the key path.
    Request post(const std::string& keyPath, const std::string& form, const std::string& timestamp = corvaneNow()) const {
        Request request;
        request.method = "POST";
        // The signature covers the path without its "/corvane" prefix: a report sent to
        // "/corvane/missed" is signed for "/missed".
        request.path = keyPath == "/" ? "/corvane/" : "/corvane" + keyPath;
        request.target = request.path;
        request.body = form;
        // The signed text is key, path, secret and timestamp joined with nothing between them, so
        // both their order and the exact text of the timestamp matter. The body is not part of it,
        // which lets a test send a faulty form under a good signature.
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                           {"X-TIMESTAMP", timestamp},
                           {"X-AUTH", corvaneSha1(key + keyPath + secret + timestamp)}};
        return request;
    }
    // The list is fetched unsigned. Without a date the request is unconditional and gets the full
    // body.
    Request list(std::optional<std::string> since = std::nullopt) const {
        Request request{"GET", "/corvane/configs", "/corvane/configs", {}, {}, {}, {}};
        if (since) request.headers["If-Modified-Since"] = *since;
        return request;
    }
    // Reads the reports through the sandbox's own address instead of the table, as a JSON array in
    // order of arrival.
    json reports() { return json::parse(sandbox->handle(Request{"GET", "", "/sandbox/corvane/reports", {}, {}, {}, {}}).body); }

    // Names are compared exactly, including case. A missing header gives an empty optional, so
    // comparing it with an expected text fails the test without a crash.
    static std::optional<std::string> header(const Response& response, const std::string& name) {
        for (const auto& [n, v] : response.headers) {
            if (n == name) return v;
        }
        return std::nullopt;
    }

    const std::string key = "11111111-2222-3333-4444-555555555555";
    const std::string secret = "66666666-7777-8888-9999-000000000000";
    // Members are initialised in the order they are declared, so this must stay below the key it
    // is built from.
    const std::string form = "api_key=" + key + "&device_id=DEV-1&bundle_id=com.quorvo.app";
};

TEST_F(CorvaneService, AssignsTheLeastUsedTrackAndKeepsItPerDevice) {
    // Neither track has a device yet, and of the two T1 is chosen.
    const auto first = sandbox->handle(post("/", form));
    ASSERT_EQ(first.status, 200) << first.body;
    const auto body = json::parse(first.body);
    EXPECT_EQ(body["trackId"], "T1");
    EXPECT_EQ(body["config"], json({{"paywall", "one"}}));
    // This is the time of T1 alone, 1700000100, and not the newest of all the configurations.
    EXPECT_EQ(header(first, "Last-Modified"), "Tue, 14 Nov 2023 22:15:00 GMT");
    EXPECT_EQ(header(first, "GEOIP2-ISO-REGION"), "US-CA");

    // T2 is now the less used track, so getting T1 again shows that the device's earlier
    // assignment wins over the count. The second device, which has none, goes to T2.
    EXPECT_EQ(json::parse(sandbox->handle(post("/", form)).body)["trackId"], "T1");
    const std::string other = "api_key=" + key + "&device_id=DEV-2";
    EXPECT_EQ(json::parse(sandbox->handle(post("/", other)).body)["trackId"], "T2");

    // The same device that holds T1 is given S1 here, as a redistribution draws on the
    // configurations of kind "sub".
    const auto sub = sandbox->handle(post("/redistribute", form + "&campaign=spring"));
    ASSERT_EQ(sub.status, 200) << sub.body;
    EXPECT_EQ(json::parse(sub.body)["trackId"], "S1");
    EXPECT_TRUE(header(sub, "GEOIP2-ISO-REGION"));
}

TEST_F(CorvaneService, RefusesRequestsThatAreNotSignedByAClient) {
    // One hour behind the machine's clock. The text is turned into a number and back so that it
    // keeps the form of an ordinary timestamp.
    const std::string stale = std::to_string(std::llround(std::stod(corvaneNow())) - 3600) + ".0";
    struct Case {
        const char* name;
        Request request;
        int status;
    };
    // The trailing underscore is needed because "unsigned" is a keyword.
    Request unsigned_ = post("/", form);
    unsigned_.headers.erase("X-AUTH");
    // The request is properly signed for "/missed" and only then pointed at another address, so
    // the path is the one thing that does not match.
    Request wrongPath = post("/missed", form);
    wrongPath.path = wrongPath.target = "/corvane/invalid";
    Request otherSecret = post("/", form);
    // Signed again with the timestamp already in the header, so that the secret is the only
    // difference.
    otherSecret.headers["X-AUTH"] = corvaneSha1(key + "/" + "not-the-secret" + otherSecret.headers["X-TIMESTAMP"]);
    // post() signs the word "soon" correctly, which leaves the timestamp's form as the reason for
    // the refusal.
    Request notANumber = post("/", form, "soon");
    const std::vector<Case> cases{
        {"no X-AUTH", unsigned_, 401},
        {"signed for another path", wrongPath, 401},
        {"another secret", otherSecret, 401},
        {"stale timestamp", post("/", form, stale), 401},
        {"timestamp not a number", notANumber, 401},
        {"unknown api key", post("/", "api_key=someone-else&device_id=DEV-1"), 401},
    };
    for (const auto& c : cases) {
        const auto response = sandbox->handle(c.request);
        EXPECT_EQ(response.status, c.status) << c.name << ": " << response.body;
    }
    // Refusals of the assignment still carry the region.
    EXPECT_EQ(header(sandbox->handle(unsigned_), "GEOIP2-ISO-REGION"), "US-CA");
    // A refused request must leave nothing behind. A recorded assignment would count towards the
    // use of a track and change what the next device is given.
    EXPECT_EQ(reports().size(), 0u);
    EXPECT_EQ(sandbox->database().queryOne("SELECT COUNT(*) FROM corvane_assignments")->at(0), Database::Value(std::int64_t{0}));
}

// The app runs on its own clock (a script's --time), here two days ahead of
// the machine's: its signed timestamps are measured against that clock, so a
// request signed within the allowed skew of it is answered, and one signed
// on the machine's clock, or ten minutes off the app's, is refused as stale.
TEST_F(CorvaneService, MeasuresTheSignedTimestampAgainstTheAppsClock) {
    using namespace std::chrono;
    // Cut to whole seconds so that the stored time can be compared for equality at the end.
    const auto appTime = time_point_cast<seconds>(system_clock::now() + hours(48));
    restartFreshWithClock([appTime] { return system_clock::time_point(appTime); });
    // Key, secret and configurations are written again because those from the set-up went into the
    // sandbox that has just been replaced.
    sandbox->setSetting("corvane.api_key", key);
    sandbox->setSetting("corvane.api_secret", secret);
    addConfig("DEFAULT", "default", json{{"paywall", "standard"}}, 1700000000);
    addConfig("T1", "track", json{{"paywall", "one"}}, 1700000100);
    // From here on this name hides the chrono type used in the cast above, so the cast has to stay
    // before it.
    const auto seconds = static_cast<double>(appTime.time_since_epoch().count());
    // Two minutes behind the app's clock is accepted, while ten minutes ahead is not. to_string()
    // writes six decimals, so the service must read the timestamp as a number with a fraction and
    // not only in the ".0" form.
    const std::string appNow = std::to_string(seconds - 120);  // within the skew
    const std::string appLater = std::to_string(seconds + 600);  // past it
    EXPECT_EQ(sandbox->handle(post("/", form, corvaneNow())).status, 401) << "signed on the machine's clock";
    EXPECT_EQ(sandbox->handle(post("/", form, appLater)).status, 401);
    const auto signedByTheApp = sandbox->handle(post("/", form, appNow));
    ASSERT_EQ(signedByTheApp.status, 200) << signedByTheApp.body;
    EXPECT_EQ(json::parse(signedByTheApp.body)["trackId"], "T1");
    EXPECT_EQ(sandbox->handle(post("/missed", form, appNow)).status, 200);
    // What arrived is stamped with the app's time.
    const auto assigned = sandbox->database().queryOne("SELECT assigned_at FROM corvane_assignments");
    ASSERT_TRUE(assigned);
    EXPECT_EQ(assigned->at(0), Database::Value(seconds));
}

// The seeded configurations carry the tracking pre-prompt's content whole,
// each of its six entries of the type the app reads, so the app shows the
// pre-prompt from the fetched configuration as it does from its own.
class SeededCorvaneConfigurations : public test::ScratchSandboxTest {};

// Each configuration and each variant its targeting serves instead (a
// phone in Germany gets the "DE" one), by name.
std::vector<std::pair<std::string, json>> servedConfigurations(Database& db) {
    std::vector<std::pair<std::string, json>> served;
    for (const auto& row : db.query("SELECT track_id, config FROM corvane_configs")) {
        const auto config = json::parse(Database::text(row[1]));
        // The configuration itself comes first under its track's name. Its variants follow under
        // track, criterion and variant, as in "QV1001 COUNTRY DE", and the test of targeted values
        // searches by that text.
        served.emplace_back(Database::text(row[0]), config);
        if (!config.contains("__targeting__")) continue;
        for (const auto& [criterion, variants] : config["__targeting__"].items()) {
            // This entry stands beside the criteria but holds no variants, so walking into it
            // would add false configurations.
            if (criterion == "priority") continue;
            for (const auto& [name, variant] : variants.items()) {
                served.emplace_back(Database::text(row[0]) + " " + criterion + " " + name, variant);
            }
        }
    }
    return served;
}

TEST_F(SeededCorvaneConfigurations, CarryTheTrackingPrePromptsContent) {
    const auto served = servedConfigurations(sandbox->database());
    ASSERT_GT(served.size(), 3u) << "the seeded configurations and their targeted variants";
    for (const auto& [name, config] : served) {
        SCOPED_TRACE(name);
        // value() gives the default for a missing key, so a configuration without the entry fails
        // just as one with false does.
        EXPECT_EQ(config.value("show_account_deletion", false), true) << "every device may delete its account";
        // The check has to stop the test, because indexing a constant JSON object with a missing
        // key is undefined.
        ASSERT_TRUE(config.contains("allow_tracking_screen"));
        const auto& screen = config["allow_tracking_screen"];
        EXPECT_TRUE(screen["show"].is_boolean());
        EXPECT_TRUE(screen["use_dark_mode"].is_boolean());
        EXPECT_EQ(screen["variation"], 3);
        for (const char* text : {"title_text", "details1_text", "details2_text"}) EXPECT_TRUE(screen[text].is_string()) << text;
        EXPECT_EQ(screen["details2_text"], "We'll use bug reports, crashes and analytics to constantly improve the Quorvo.")
            << "the page a user reads is spelt right";
    }
}

TEST_F(SeededCorvaneConfigurations, ARemoteValueReachesTheTargetedVariantsToo) {
    // The value is passed as JSON text, so "true" is stored as a boolean and can be read back as
    // one.
    ASSERT_TRUE(setRemoteValue(sandbox->database(), "automatic_call_recording_enabled", "true"));
    const auto served = servedConfigurations(sandbox->database());
    for (const auto& [name, config] : served) {
        EXPECT_EQ(config.value("automatic_call_recording_enabled", false), true) << name;
    }
    // Searches by the first half of each pair. The end check after it must be an ASSERT, as the
    // iterator is dereferenced next.
    const auto german = std::ranges::find(served, std::string("QV1001 COUNTRY DE"), &std::pair<std::string, json>::first);
    ASSERT_NE(german, served.end());
    EXPECT_EQ(german->second["paywall"], "trial_eu") << "the variant's own values stay";
}

TEST_F(CorvaneService, RefusesMalformedInputAndRecordsWellFormedReports) {
    // The signature stays valid, so the 400 comes from the content type and not from the signature
    // check, which would answer 401.
    Request json_ = post("/", form);
    json_.headers["Content-Type"] = "application/json";
    EXPECT_EQ(sandbox->handle(json_).status, 400);
    EXPECT_EQ(sandbox->handle(post("/", "api_key=" + key)).status, 400);  // no device_id
    EXPECT_EQ(sandbox->handle(post("/invalid", form)).status, 400);       // no reason
    // The reason decodes to "{not json". A missed report's reason must be JSON, while an invalid
    // report's reasons are taken as plain text.
    EXPECT_EQ(sandbox->handle(post("/missed", form + "&reason=%7Bnot%20json")).status, 400);

    const auto missed = sandbox->handle(
        post("/missed", form + "&track_id=XFC18164&reason=%7B%22code%22%3A4%2C%22description%22%3A%22Load%20error%22%7D"));
    EXPECT_EQ(missed.status, 200) << missed.body;
    // Decodes to the fields "reason[0]" and "reason[1]". The first value is "a&b=c", so the form
    // has to be split at its separators before it is decoded, or the value would be cut at its own
    // "&".
    const auto invalid = sandbox->handle(post("/invalid", form + "&reason%5B0%5D=a%26b%3Dc&reason%5B1%5D=%3Croot%3E"));
    EXPECT_EQ(invalid.status, 200) << invalid.body;

    const auto recorded = reports();
    // Only the two accepted reports are there; the four malformed requests before them were not
    // recorded.
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0]["kind"], "missed");
    EXPECT_EQ(recorded[0]["track_id"], "XFC18164");
    // The missed report's reason was parsed and is kept as an object, whereas the invalid report's
    // fields keep their bracketed names as they came.
    EXPECT_EQ(recorded[0]["fields"]["reason"]["description"], "Load error");
    EXPECT_EQ(recorded[1]["kind"], "invalid");
    EXPECT_EQ(recorded[1]["fields"]["reason[0]"], "a&b=c");
    EXPECT_EQ(recorded[1]["fields"]["reason[1]"], "<root>");
}

TEST_F(CorvaneService, ListsConfigurationsWithLastModifiedAndAnswers304WhenUnchanged) {
    const auto full = sandbox->handle(list());
    ASSERT_EQ(full.status, 200);
    const auto body = json::parse(full.body);
    EXPECT_EQ(body["DEFAULT"], json({{"paywall", "standard"}}));
    EXPECT_TRUE(body["T2"]["empty"].is_null());
    EXPECT_EQ(body["S1"]["paywall"], "sub");
    const auto lastModified = header(full, "Last-Modified");
    // The newest of the four times, T2's 1700000200, stands for the whole list.
    EXPECT_EQ(lastModified, "Tue, 14 Nov 2023 22:16:40 GMT");

    const auto same = sandbox->handle(list(lastModified));
    EXPECT_EQ(same.status, 304);
    EXPECT_TRUE(same.body.empty());
    EXPECT_EQ(header(same, "Last-Modified"), lastModified);
    // One second older than the list is enough for a full answer. A date that cannot be read is
    // treated as if none had been sent.
    EXPECT_EQ(sandbox->handle(list("Tue, 14 Nov 2023 22:16:39 GMT")).status, 200);
    EXPECT_EQ(sandbox->handle(list("yesterday")).status, 200);

    // T1 was older than T2. Its new time, 1700000300, passes the list's former date, so a client
    // holding that date is sent the change.
    addConfig("T1", "track", json{{"paywall", "changed"}}, 1700000300);
    const auto changed = sandbox->handle(list(lastModified));
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(json::parse(changed.body)["T1"]["paywall"], "changed");
}

TEST_F(CorvaneService, ARemoteValueChangesEveryConfigurationAndMovesLastModifiedOn) {
    const auto before = header(sandbox->handle(list()), "Last-Modified");
    ASSERT_TRUE(setRemoteValue(sandbox->database(), "acr_allowed_country_codes", R"(["GB","US"])"));
    const auto after = sandbox->handle(list(before));
    ASSERT_EQ(after.status, 200) << "a client holding the old list fetches again";
    const auto body = json::parse(after.body);
    // The four names cover all three kinds, so the value reaches default, track and sub
    // configurations alike.
    for (const auto* track : {"DEFAULT", "T1", "T2", "S1"}) {
        EXPECT_EQ(body[track]["acr_allowed_country_codes"], json({"GB", "US"})) << track;
    }
    EXPECT_EQ(body["T1"]["paywall"], "one") << "other values stay";
    // Each refusal has its own cause: text that is not JSON, the name kept for targeting, and an
    // empty name.
    EXPECT_FALSE(setRemoteValue(sandbox->database(), "flag", "tru"));
    EXPECT_FALSE(setRemoteValue(sandbox->database(), "__targeting__", "{}"));
    EXPECT_FALSE(setRemoteValue(sandbox->database(), "", "1"));
}

TEST_F(CorvaneService, PublishesTheListUnderTheFileHostPathOfItsApiKeyOnly) {
    // Builds the address a file host would use, with the key as a folder and a version as the file
    // name. Both have to match, as the right key with 5.9.4 is not found either.
    auto published = [&](const std::string& apiKey, std::optional<std::string> since = std::nullopt) {
        const std::string path = "/corvane/uploads/config/" + apiKey + "/5.9.5.json";
        Request request{"GET", path, path, {}, {}, {}, {}};
        if (since) request.headers["If-Modified-Since"] = *since;
        return sandbox->handle(request);
    };
    const auto full = published(key);
    ASSERT_EQ(full.status, 200) << full.body;
    EXPECT_EQ(json::parse(full.body), json::parse(sandbox->handle(list()).body));
    EXPECT_EQ(published(key, header(full, "Last-Modified")).status, 304);
    // The two dot forms, plain and escaped, must be taken as unknown keys and not as a step up to
    // the parent folder.
    for (const std::string other : {"00000000-0000-0000-0000-000000000000", "..", "%2e%2e"}) {
        EXPECT_EQ(published(other).status, 404) << other;
    }
    const std::string wrongVersion = "/corvane/uploads/config/" + key + "/5.9.4.json";
    EXPECT_EQ(sandbox->handle(Request{"GET", wrongVersion, wrongVersion, {}, {}, {}, {}}).status, 404);
}

TEST_F(CorvaneService, ScriptedAnswersReplaceTheServiceForOnePath) {
    // The setting's name ends in the path it answers for. Its value is the status, a space and
    // then the body, so "200 not json" gives status 200 with the body "not json".
    sandbox->setSetting("corvane.answer./corvane/configs", "200 not json");
    const auto answer = sandbox->handle(list());
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "not json");
}

}  // namespace
