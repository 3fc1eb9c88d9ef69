// The sandbox's recordings endpoints: every one checks the session token,
// and a user reaches only their own calls.
#include <gtest/gtest.h>


#include "platform/foundation/NlohmannJSON.hpp"

#include "routes/AppApi.hpp"
#include "ScratchSandbox.hpp"
#include "sandbox/LibraryCalls.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;

namespace {

// Sends requests to the recordings endpoints in process and compares the replies with what the
// database holds. The first tests cover access, demo data, scripted answers and bodies; the later
// ones walk through long lists page by page. For those, pageThrough follows next_cursor as a
// client would, while allIdsOf reads the same list with one query, and the two must agree in
// content and order. Only the user is set up for all tests: each opens the sessions it needs,
// because many compare two users or send no token.
class SandboxRecordings : public test::ScratchSandboxTest {
protected:
    void SetUp() override {
        ScratchSandboxTest::SetUp();
        demoUser = *appapi::userWithPhoneNumber(*sandbox, std::string(appapi::demoPhoneNumber));
    }

    // The token has to be named in each call, and an empty one leaves the parameter out. Other
    // query parameters cannot be given here, so the tests that need a cursor build their request
    // themselves.
    Response send(const std::string& method, const std::string& path, const std::string& token,
                  std::string body = {}) {
        Request request;
        request.method = method;
        request.path = path;
        request.target = path;
        if (!token.empty()) request.query.emplace_back("token", token);
        request.headers["Host"] = "127.0.0.1:1";
        request.body = std::move(body);
        return sandbox->handle(std::move(request));
    }

    std::int64_t demoUser = 0;
};

struct RecordingsEndpoint {
    const char* method;
    const char* path;
    const char* body;
};

// Paths and bodies are such that a valid session could get through, which leaves the token as the
// reason for a refusal. The DELETE and the label change are what the check after the loop looks
// for.
const std::vector<RecordingsEndpoint> recordingsEndpoints{
    {"GET", "/v3/recording/", ""},
    {"GET", "/v3/recording/call", ""},
    {"GET", "/v3/recording/meeting", ""},
    {"GET", "/v3/recording/category/list-work", ""},
    {"DELETE", "/v3/call/demo-call-01", ""},
    {"PUT", "/v3/call/demo-call-01/label", R"({"label":"x"})"},
    {"GET", "/v3/call/demo-call-01/share", ""},
    {"PUT", "/v3/call", R"({"dest_phone":"+14155550100","country_code":"US","did":null})"},
};

}  // namespace

TEST_F(SandboxRecordings, EveryEndpointRefusesAMissingOrUnknownToken) {
    for (const auto& e : recordingsEndpoints) {
        for (const std::string token : {"", "unknown-token"}) {
            auto reply = send(e.method, e.path, token, e.body);
            EXPECT_EQ(reply.status, 401) << e.method << " " << e.path;
            // A missing code reads as 0 and fails the comparison, so a bare 401 is not enough.
            EXPECT_EQ(nlohmann::json::parse(reply.body).value("code", 0), 1000) << e.path;
        }
    }
    // Nothing changed: the demo user's first call is still there.
    auto token = appapi::createSession(*sandbox, demoUser);
    auto page = nlohmann::json::parse(send("GET", "/v3/recording/", token).body);
    EXPECT_EQ(page["calls"][0]["id"], "demo-call-01");
    EXPECT_EQ(page["calls"][0]["user_label"], "Call 1 with Dana");
}

TEST_F(SandboxRecordings, AnotherUserReachesNoneOfTheDemoCalls) {
    const auto other = appapi::createUser(*sandbox, "+15555550777");
    const auto token = appapi::createSession(*sandbox, other);
    // The whole body is compared, so an empty library must also come without a next_cursor.
    EXPECT_EQ(nlohmann::json::parse(send("GET", "/v3/recording/", token).body),
              (nlohmann::json{{"calls", nlohmann::json::array()}}));
    EXPECT_EQ(send("DELETE", "/v3/call/demo-call-01", token).status, 404);
    EXPECT_EQ(send("PUT", "/v3/call/demo-call-01/label", token, R"({"label":"mine"})").status, 404);
    EXPECT_EQ(send("GET", "/v3/call/demo-call-01/share", token).status, 404);
    Request byCursor;
    byCursor.method = "GET";
    byCursor.path = byCursor.target = "/v3/recording/";
    byCursor.query = {{"token", token}, {"cursor", "demo-call-01"}};
    // A cursor is a call's id and therefore another way to name a call; one that belongs to
    // somebody else is answered like an unknown one.
    EXPECT_EQ(sandbox->handle(byCursor).status, 404);
}

// A demo call listed as transcribed has words to show: each one plays the
// speech clip, and the tone stays on calls without a finished transcript.
TEST_F(SandboxRecordings, EveryTranscribedDemoCallPlaysSpeech) {
    // Joins each call to its recordings, so a call with several recordings would give several
    // rows, each with its own clip.
    const auto rows = sandbox->database().query(
        "SELECT c.id, c.transcription_status, r.clip FROM app_calls c JOIN app_call_recordings r ON r.call_id = c.id"
        " WHERE c.user_id = ?",
        {demoUser});
    int transcribed = 0, tones = 0;
    for (const auto& row : rows) {
        // Calls that were never transcribed have NULL here, which is turned into empty text before
        // the comparison.
        const auto status = Database::isNull(row[1]) ? std::string() : Database::text(row[1]);
        const auto clip = Database::text(row[2]);
        if (status == "completed") {
            ++transcribed;
            EXPECT_EQ(clip, "speech") << Database::text(row[0]);
        }
        if (clip == "tone") ++tones;
    }
    // The count keeps the check in the loop from passing merely because no call is listed as
    // completed.
    EXPECT_EQ(transcribed, 4);
    EXPECT_GT(tones, 0) << "the other calls still play the tone every third call";
}

TEST_F(SandboxRecordings, AScriptedAnswerTakesItsPathAloneAndLeavesTheLibraryAsItWas) {
    const auto token = appapi::createSession(*sandbox, demoUser);
    // A scripted answer is a three-digit status, then a space and the body. The second is a 200
    // whose body is no valid JSON, and the third has no body at all.
    for (const std::string answer : {"500 Internal error", "200 {garbled", "503"}) {
        sandbox->setSetting("answer./v3/recording/", answer);
        const auto reply = send("GET", "/v3/recording/", token);
        EXPECT_EQ(std::to_string(reply.status), answer.substr(0, 3));
        // The body starts at character 4, after the status and the space: 500 Internal error gives
        // Internal error. A status alone must give an empty body.
        EXPECT_EQ(reply.body, answer.size() > 3 ? answer.substr(4) : std::string()) << answer;
        EXPECT_EQ(send("GET", "/v3/recording/call", token).status, 200) << "another path is served as ever";
        // Sent without a token, so the endpoint's own session check has to answer and not the
        // script.
        EXPECT_EQ(send("DELETE", "/v3/call/demo-call-01", "").status, 401) << "no answer for a path not named";
    }
    sandbox->setSetting("answer./v3/recording/", "");
    auto page = nlohmann::json::parse(send("GET", "/v3/recording/", token).body);
    EXPECT_EQ(page["calls"][0]["id"], "demo-call-01");
}

TEST_F(SandboxRecordings, LabelsAndDialInBodiesAreValidated) {
    const auto token = appapi::createSession(*sandbox, demoUser);
    // The last two are text, but hold a NUL and a tab once the JSON escapes are decoded; labels
    // take no control characters.
    for (const char* body : {"", "[]", R"({"label":3})", R"({"name":"x"})", R"({"label":"a\u0000b"})",
                             R"({"label":"a\tb"})"}) {
        EXPECT_EQ(send("PUT", "/v3/call/demo-call-01/label", token, body).status, 400) << body;
    }
    struct Case {
        const char* body;
        int status;
    };
    // A number with blanks, brackets and dashes is accepted. 112 in DE is refused with 406, a
    // status of its own, while the 400s are malformed: too short, not digits, a country code in
    // small letters, or fields of the wrong type.
    for (const auto& c : std::vector<Case>{
             {R"({"dest_phone":"+1 (415) 555-0100","country_code":"US","did":"+15550001"})", 200},
             {R"({"dest_phone":"112","country_code":"DE","did":null})", 406},
             {R"({"dest_phone":"12","country_code":"US"})", 400},
             {R"({"dest_phone":"abc","country_code":"US"})", 400},
             {R"({"dest_phone":"+14155550100","country_code":"us"})", 400},
             {R"({"dest_phone":14155550100,"country_code":"US"})", 400},
             {R"({"dest_phone":"+14155550100","country_code":"US","did":5})", 400},
         }) {
        EXPECT_EQ(send("PUT", "/v3/call", token, c.body).status, c.status) << c.body;
    }
    // The reply repeats the did that was sent, which the status checks above do not show.
    EXPECT_EQ(nlohmann::json::parse(send("PUT", "/v3/call", token,
                                         R"({"dest_phone":"+14155550100","country_code":"US","did":"+15550001"})")
                                        .body)["did"],
              "+15550001");
}

namespace {

TEST_F(SandboxRecordings, TheLibraryUserPagesThroughTwoHundredCallsNewestFirst) {
    const auto user = appapi::userWithPhoneNumber(*sandbox, std::string(appapi::libraryPhoneNumber));
    ASSERT_TRUE(user);
    const auto token = appapi::createSession(*sandbox, *user);
    std::vector<std::string> ids;
    std::string cursor;
    int pages = 0;
    // Ends at the first page without a next_cursor. The limit of 100 pages further down stops the
    // test if the cursors should ever go round in a circle.
    for (;;) {
        Request request;
        request.method = "GET";
        request.path = request.target = "/v3/recording/";
        request.query = {{"token", token}};
        // The first page is asked for without a cursor; each later request passes on the one from
        // the page before.
        if (!cursor.empty()) request.query.emplace_back("cursor", cursor);
        request.headers["Host"] = "127.0.0.1:1";
        const auto reply = sandbox->handle(std::move(request));
        ASSERT_EQ(reply.status, 200);
        const auto page = nlohmann::json::parse(reply.body);
        ++pages;
        for (const auto& call : page["calls"]) ids.push_back(call["id"]);
        if (!page.contains("next_cursor")) break;
        cursor = page["next_cursor"];
        ASSERT_LT(pages, 100);
    }
    // Fifty to a page by default: the app asks for a next page only after a
    // full page of fifty.
    EXPECT_EQ(pages, 4);
    ASSERT_EQ(ids.size(), 200u);
    // The numbers rise from newest to oldest, so the first and last id confirm the direction of
    // the order.
    EXPECT_EQ(ids.front(), "library-call-001");
    EXPECT_EQ(ids.back(), "library-call-200");
    // The demo user's library is its own.
    const auto demoToken = appapi::createSession(*sandbox, demoUser);
    EXPECT_EQ(send("GET", "/v3/call/library-call-001/share", demoToken).status, 404);
}

/// Every page of `path` as the app asks for them (the cursor of each next
/// page): the ids in order, and how many pages.
struct PagedIds {
    std::vector<std::string> ids;
    int pages = 0;
    int status = 200;
};

// Stops at the first reply other than 200 and returns that status with the ids gathered so far, so
// callers check the status before they compare the ids.
PagedIds pageThrough(Sandbox& sandbox, const std::string& path, const std::string& token) {
    PagedIds out;
    std::string cursor;
    for (;;) {
        Request request;
        request.method = "GET";
        request.path = request.target = path;
        request.query = {{"token", token}};
        if (!cursor.empty()) request.query.emplace_back("cursor", cursor);
        request.headers["Host"] = "127.0.0.1:1";
        const auto reply = sandbox.handle(std::move(request));
        if (reply.status != 200) {
            out.status = reply.status;
            return out;
        }
        const auto page = nlohmann::json::parse(reply.body);
        ++out.pages;
        for (const auto& call : page["calls"]) out.ids.push_back(call["id"]);
        // The page limit only guards against cursors without end; the largest list here needs 1003
        // pages at one call a page.
        if (!page.contains("next_cursor") || out.pages > 5000) return out;
        cursor = page["next_cursor"];
    }
}

/// The ids of the user's calls newest first (ties: the greater id first),
/// read whole: what the pages must add up to.
std::vector<std::string> allIdsOf(Sandbox& sandbox, std::int64_t user, const std::string& condition = "1") {
    std::vector<std::string> ids;
    // The user is bound as a parameter, but the condition is pasted into the SQL as text, so it
    // has to be a literal from the tests. It refers to the calls table as c.
    for (const auto& row : sandbox.database().query(
             "SELECT c.id FROM app_calls c WHERE c.user_id = ? AND " + condition + " ORDER BY c.created DESC, c.id DESC",
             {user})) {
        ids.push_back(Database::text(row[0]));
    }
    return ids;
}

TEST_F(SandboxRecordings, PagesByKeyAddUpToTheWholeListInEveryListAndPageSize) {
    // The number is the total wanted, not how many to add: 200 calls are seeded already, so 800
    // are new, and asking again adds none.
    ASSERT_EQ(seedLibraryCalls(*sandbox, 1'000), 800);
    EXPECT_EQ(seedLibraryCalls(*sandbox, 1'000), 0) << "the account already holds as many";
    const auto library = *appapi::userWithPhoneNumber(*sandbox, std::string(appapi::libraryPhoneNumber));
    // Calls that share their date with another: the id decides their order.
    for (int i = 0; i < 3; ++i) {
        // With one call to a page, page ends fall between these three. A cursor that went by the
        // date alone would skip or repeat some of them there.
        appapi::insertPhoneRecording(*sandbox, library, "speech", "same-date-" + std::to_string(i), "mp3", 5,
                                     "2026-06-01T12:00:00Z");
    }
    const auto libraryToken = appapi::createSession(*sandbox, library);
    const auto demoToken = appapi::createSession(*sandbox, demoUser);
    struct Case {
        std::string path;
        std::string token;
        std::vector<std::string> expected;
    };
    // The expected ids are read from the database before any paging. Each condition repeats in SQL
    // the filter that its path stands for.
    const std::vector<Case> cases{
        {"/v3/recording/", libraryToken, allIdsOf(*sandbox, library)},
        {"/v3/recording/", demoToken, allIdsOf(*sandbox, demoUser)},
        {"/v3/recording/meeting", demoToken, allIdsOf(*sandbox, demoUser, "c.kind = 'event'")},
        {"/v3/recording/call", demoToken, allIdsOf(*sandbox, demoUser, "c.kind = 'phoneRecording'")},
        {"/v3/recording/category/list-work", demoToken,
         allIdsOf(*sandbox, demoUser,
                  "EXISTS (SELECT 1 FROM app_call_categories k WHERE k.call_id = c.id AND k.category_id = 'list-work')")},
    };
    // The 1000 library calls and the three added above.
    ASSERT_EQ(cases[0].expected.size(), 1'003u);
    // An empty expected list would match an empty reply and prove nothing, so every case must hold
    // at least one call.
    for (const auto& c : cases) ASSERT_FALSE(c.expected.empty()) << c.path;
    // One call a page puts an end after every call, 7 leaves a last page partly filled in the long
    // list, and 50 is the default.
    for (const int size : {1, 7, 50}) {
        sandbox->setSetting("recordings.page_size", std::to_string(size));
        for (const auto& c : cases) {
            const auto paged = pageThrough(*sandbox, c.path, c.token);
            ASSERT_EQ(paged.status, 200) << c.path;
            EXPECT_EQ(paged.ids, c.expected) << c.path << " by " << size;
            // Division rounded up: 1003 calls by 7 are (1003 + 6) / 7 = 144 pages, by 50 they are
            // 21. One page more would mean an empty page at the end.
            EXPECT_EQ(paged.pages, static_cast<int>((c.expected.size() + size - 1) / size)) << c.path;
        }
    }
}

TEST_F(SandboxRecordings, ACursorOutsideTheListIsNotFound) {
    const auto token = appapi::createSession(*sandbox, demoUser);
    const auto meetings = allIdsOf(*sandbox, demoUser, "c.kind = 'event'");
    const auto phoneCalls = allIdsOf(*sandbox, demoUser, "c.kind = 'phoneRecording'");
    struct Case {
        std::string path;
        std::string cursor;
        int status;
    };
    // A cursor must belong to the list in the path, not just to the user: the same meeting is
    // accepted under meeting and unknown under call. The library call exists but is another
    // user's, and the text with SQL in it is simply one more id that is not there.
    for (const auto& c : std::vector<Case>{
             {"/v3/recording/meeting", meetings.front(), 200},
             {"/v3/recording/meeting", phoneCalls.front(), 404},
             {"/v3/recording/call", meetings.front(), 404},
             {"/v3/recording/", "library-call-001", 404},
             {"/v3/recording/", "no-such-call", 404},
             {"/v3/recording/", "' OR 1=1 --", 404},
         }) {
        Request request;
        request.method = "GET";
        request.path = request.target = c.path;
        request.query = {{"token", token}, {"cursor", c.cursor}};
        EXPECT_EQ(sandbox->handle(std::move(request)).status, c.status) << c.path << " " << c.cursor;
    }
}

}  // namespace
