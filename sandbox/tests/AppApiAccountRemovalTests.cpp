// Account removal on the service: everything kept under the user's id, its
// calls or its phone number goes with the account, the audio the phone line
// recorded for it too, and another user's data stays. The sweep reads the
// tables and columns from the schema, so a table added later is checked as
// well.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include <filesystem>
#include <map>

#include "ScratchSandbox.hpp"
#include "routes/AppApi.hpp"
#include "routes/RecordingAudio.hpp"
#include "sandbox/PhoneLine.hpp"
#include "sandbox/PushService.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;

namespace {

using json = nlohmann::json;

// What the service keeps of one user, as the sweep looks for it.
struct StoredUser {
    std::int64_t id = 0;
    std::string phone;
    std::vector<std::string> calls;
};

// Calls the service in process. `fill` creates the data, `stored` notes the keys it is kept under,
// and `sweep` counts what the database still holds under those keys.
class SandboxAccountRemoval : public test::ScratchSandboxTest {
protected:
    // With token "T", "/a?b=c" becomes path "/a", query items token=T and b=c, and target
    // "/a?b=c&token=T". All three are filled by hand and have to agree.
    Response exchange(const std::string& method, const std::string& path, const std::string& token,
                      std::string body = {}, std::vector<std::pair<std::string, std::string>> headers = {}) {
        // "path?name=value": one more query item.
        Request request;
        request.method = method;
        request.path = path.substr(0, path.find('?'));
        request.query = {{"token", token}};
        if (const auto mark = path.find('?'); mark != std::string::npos) {
            // Takes one item, split at its first "=": "lang=en-US" gives "lang" and "en-US". A
            // second item after "&" would end up in the first one's value, and nothing is
            // percent-decoded.
            const auto item = path.substr(mark + 1);
            request.query.emplace_back(item.substr(0, item.find('=')), item.substr(item.find('=') + 1));
        }
        request.target = path + (path.find('?') == std::string::npos ? "?" : "&") + "token=" + token;
        request.body = std::move(body);
        for (auto& [name, value] : headers) request.headers[name] = value;
        // Set after the caller's headers, so it replaces a "Host" given there.
        request.headers["Host"] = "127.0.0.1:1";
        return sandbox->handle(std::move(request));
    }
    // Requests a code by SMS, reads it from the sandbox's delivered codes and trades it for a
    // session token, which is the whole body of the login reply.
    std::string signIn(const std::string& phone) {
        uptime += std::chrono::seconds(30);  // a number's codes go out 30 s apart
        EXPECT_EQ(test::handleInProcess(*sandbox, "GET", "/v3/activate/" + percentEncode(phone) + "/sms").status, 200);
        auto code = sandbox->deliveredCode(phone);
        EXPECT_TRUE(code);
        // `value_or` keeps a missing code from being dereferenced, so the login's status is still
        // reported after the failed expectation above.
        auto reply = test::handleInProcess(*sandbox, "POST", "/v3/login", json{{"code", code.value_or("")}}.dump());
        EXPECT_EQ(reply.status, 200);
        return reply.body;
    }

    /// Gives the signed-in user something of every kind through the app API
    /// and the phone line: a list holding a recorded call with its
    /// transcript, a dial-in, an e-mail address, a push token, feedback, a
    /// linked calendar with its meetings, and a code asked for again.
    void fill(const std::string& phone, const std::string& token) {
        auto line = placeCall(*sandbox, phone, "+18885550142");
        // An ASSERT leaves `fill` alone; the test that called it goes on with whatever was stored
        // up to then.
        ASSERT_TRUE(line) << line.error();
        auto recorded = endCall(*sandbox, *line, 3.0, std::nullopt);
        ASSERT_TRUE(recorded) << recorded.error();
        auto list = exchange("POST", "/v3/category", token, R"({"name":"Private"})");
        ASSERT_EQ(list.status, 200) << list.body;
        // Takes the last list in the reply as the one just created.
        const auto listId = json::parse(list.body)["categories"].back()["id"].get<std::string>();
        EXPECT_EQ(exchange("PUT", "/v3/call/" + recorded->callID + "/category/" + listId, token).status, 200);
        EXPECT_EQ(exchange("GET", "/v3/call/" + recorded->callID + "/transcription?lang=en-US", token, {},
                           {{"Transcription-Format", "aws-simplified"}})
                      .status,
                  200);
        // The 200 above does not show that anything was stored; this makes sure there is a
        // transcript row for the sweep to find.
        const auto transcribing = sandbox->database().queryOne(
            "SELECT COUNT(*) FROM app_transcriptions WHERE call_id = ?", {recorded->callID});
        EXPECT_EQ(Database::integer((*transcribing)[0]), 1);
        EXPECT_EQ(exchange("PUT", "/v3/call", token, R"({"dest_phone":"+12125550123","country_code":"US"})").status,
                  200);
        EXPECT_EQ(exchange("PUT", "/v3/email", token, R"({"email":"someone@example.com"})").status, 200);
        // The proof is computed with the device's key over the push token and this session's
        // token, so it is made anew for each signed-in user.
        const auto device = registerPushDevice(*sandbox);
        EXPECT_EQ(exchange("PUT", "/v3/fcm", token,
                           json{{"push_token", device.token},
                                {"device_proof", devicePushProof(device.key, device.token, 1, token)}}
                               .dump())
                      .status,
                  200);
        EXPECT_EQ(exchange("POST", "/v3/feedback", token, R"({"rating":2,"source":"settings","body":"mine"})").status,
                  200);
        auto linked = exchange("POST", "/v3/calendar/oauth", token,
                               json{{"auth_code", appapi::issueCalendarServerCode(*sandbox, std::string(scopes))},
                                    {"service", "google"}}
                                   .dump());
        ASSERT_EQ(linked.status, 200) << linked.body;
        const auto link = json::parse(linked.body);
        EXPECT_EQ(exchange("GET",
                           "/v3/calendar/" + link["calendar_auth_id"].get<std::string>() + "/" +
                               link["calendars"][0]["id"].get<std::string>(),
                           token)
                      .status,
                  200);
        // Waits out the 30 s between codes, counted from the sign-in. This code is not used to log
        // in, so the account is removed while a code is outstanding for its number.
        uptime += std::chrono::seconds(30);
        EXPECT_EQ(test::handleInProcess(*sandbox, "GET", "/v3/activate/" + percentEncode(phone) + "/sms").status, 200);
    }

    StoredUser stored(const std::string& phone) {
        StoredUser user;
        user.phone = phone;
        // The number must have an account at this point, as the looked-up id is dereferenced at
        // once.
        user.id = *appapi::userWithPhoneNumber(*sandbox, phone);
        for (const auto& row : sandbox->database().query("SELECT id FROM app_calls WHERE user_id = ?", {user.id})) {
            user.calls.push_back(Database::text(row[0]));
        }
        return user;
    }

    /// "table.column: N" for every place the schema holds the user's id (a
    /// column "user_id"), one of its calls (any column) or its phone number
    /// (any column).
    std::vector<std::string> sweep(const StoredUser& user) {
        auto& db = sandbox->database();
        std::vector<std::string> found;
        // SQLite's own tables, such as sqlite_sequence, are left out.
        for (const auto& table : db.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")) {
            const auto name = Database::text(table[0]);
            for (const auto& column : db.query("SELECT name FROM pragma_table_info(?)", {name})) {
                const auto col = Database::text(column[0]);
                // SQL parameters can stand for values but not for table or column names, so the
                // names are quoted into the text and the values bound.
                const auto from = "SELECT COUNT(*) FROM \"" + name + "\" WHERE \"" + col + "\"";
                std::int64_t n = Database::integer((*db.queryOne(from + " = ?", {user.phone}))[0]);
                // The numeric id is looked for in "user_id" columns alone: a small integer also
                // turns up in unrelated ids and counters and would be counted as the user's. Phone
                // numbers and call ids are distinctive enough to try in any column.
                if (col == "user_id") n += Database::integer((*db.queryOne(from + " = ?", {user.id}))[0]);
                for (const auto& call : user.calls) n += Database::integer((*db.queryOne(from + " = ?", {call}))[0]);
                // Places without a match are left out, so an empty result means no trace of the
                // user. The count is part of the text, so comparing two sweeps also shows a single
                // lost row.
                if (n > 0) found.push_back(name + "." + col + ": " + std::to_string(n));
            }
        }
        return found;
    }
    // The sweep sees just the database, so audio files are counted here, by name prefix.
    // `directory_iterator` throws when the folder is missing, so it has to exist even after the
    // last recording is gone.
    std::size_t lineRecordings() {
        std::size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(appapi::audioDirectory(*sandbox))) {
            n += entry.path().filename().string().starts_with("line-");
        }
        return n;
    }

    static constexpr std::string_view scopes =
        "https://www.googleapis.com/auth/calendar.readonly https://www.googleapis.com/auth/calendar.events.readonly "
        "https://www.googleapis.com/auth/userinfo.email";
    const std::string demo{appapi::demoPhoneNumber};
    const std::string other = "+15555550123";
};

}  // namespace

TEST_F(SandboxAccountRemoval, EverythingStoredUnderTheUserGoesAndAnotherUsersDataStays) {
    const auto demoToken = signIn(demo);
    const auto otherToken = signIn(other);
    fill(demo, demoToken);
    fill(other, otherToken);
    // Both users are noted before the removal: afterwards the account and its call rows can no
    // longer be looked up, and leftovers under those call ids would go unnoticed.
    const auto removed = stored(demo);
    const auto kept = stored(other);
    ASSERT_GT(removed.calls.size(), 1u) << "the seeded calls and the recorded one";
    const auto keptBefore = sweep(kept);
    // Guards the test itself: if `fill` or the sweep reached too few places, the empty sweep after
    // the removal would prove little.
    ASSERT_GE(keptBefore.size(), 15u) << ::testing::PrintToString(keptBefore);
    // One recorded call from each `fill`.
    ASSERT_EQ(lineRecordings(), 2u);

    ASSERT_EQ(exchange("DELETE", "/v3/account", demoToken).status, 200);
    EXPECT_EQ(sweep(removed), std::vector<std::string>{});
    EXPECT_EQ(sweep(kept), keptBefore) << "the other account is untouched";
    EXPECT_EQ(lineRecordings(), 1u) << "the removed user's recorded audio is gone, the other's stays";
    // The session has to go with the account, so its token is refused from now on.
    EXPECT_EQ(exchange("GET", "/v3/recording", demoToken).status, 401);

    // Removing the second account shows that what survived the first removal can be removed too.
    // The sweep reuses `kept`, noted while that account existed.
    ASSERT_EQ(exchange("DELETE", "/v3/account", otherToken).status, 200);
    EXPECT_EQ(sweep(kept), std::vector<std::string>{});
    EXPECT_EQ(lineRecordings(), 0u);
}

// Uses the number without seeded calls, so a call or list found after the second sign-up could
// only be a leftover of the first account.
TEST_F(SandboxAccountRemoval, TheSameNumberSignsUpAgainIntoAnEmptyAccount) {
    const auto token = signIn(other);
    fill(other, token);
    ASSERT_EQ(exchange("DELETE", "/v3/account", token).status, 200);
    const auto again = signIn(other);
    auto calls = exchange("GET", "/v3/recording", again);
    ASSERT_EQ(calls.status, 200);
    EXPECT_EQ(json::parse(calls.body)["calls"].size(), 0u);
    auto lists = exchange("GET", "/v3/category", again);
    EXPECT_EQ(json::parse(lists.body)["categories"].size(), 0u);
    auto account = json::parse(exchange("GET", "/v3/account", again).body);
    // A missing, empty or null address all count as none. `contains` is asked first because
    // `operator[]` on a non-const object would insert the missing key.
    EXPECT_TRUE(!account.contains("email") || account["email"] == "" || account["email"].is_null()) << account.dump();
}
