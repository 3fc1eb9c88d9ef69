// The rating prompts' feedback (POST /v3/feedback): what it stores and what
// it refuses.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include "ScratchSandbox.hpp"
#include "routes/AppApi.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;

namespace {

// Posts feedback as the seeded demo user and then reads the app_feedback table directly, so that
// both the reply and what was stored are checked. SetUp finds the user and opens a session, send
// builds the request around that session's token and hands it to the sandbox in process, and
// stored counts the rows left behind. The refusal test relies on starting with an empty table,
// since it expects a count of zero after its bad requests.
class SandboxFeedback : public test::ScratchSandboxTest {
protected:
    void SetUp() override {
        ScratchSandboxTest::SetUp();
        demoUser = *appapi::userWithPhoneNumber(*sandbox, std::string(appapi::demoPhoneNumber));
        token = appapi::createSession(*sandbox, demoUser);
    }
    // Without a second argument the fixture's own token is used. Passing a string replaces it, and
    // an empty string leaves the token parameter out of the query altogether, which is how a
    // signed-out caller is made.
    Response send(std::string body, std::optional<std::string> as = std::nullopt) {
        Request request;
        request.method = "POST";
        request.path = request.target = "/v3/feedback";
        const auto used = as.value_or(token);
        if (!used.empty()) request.query.emplace_back("token", used);
        request.body = std::move(body);
        return sandbox->handle(std::move(request));
    }
    // Selects a constant for each row and counts the rows, so it covers all users and not just the
    // demo user.
    long stored() { return long(sandbox->database().query("SELECT 1 FROM app_feedback").size()); }

    std::int64_t demoUser = 0;
    std::string token;
};

TEST_F(SandboxFeedback, TheRatingAloneOrWithTitleAndBodyIsStoredForTheCaller) {
    EXPECT_EQ(send(R"({"rating":2,"source":"social buttons"})").status, 200);
    EXPECT_EQ(send(R"({"rating":1,"title":"It's not okay","body":"Merging fails","source":"review manager"})").status,
              200);
    // Ordering by rowid gives the rows in the order they were sent, so rows[0] is the rating alone
    // and rows[1] the one with title and body.
    const auto rows = sandbox->database().query("SELECT user_id, rating, title, body, source FROM app_feedback ORDER BY rowid");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Database::integer(rows[0][0]), demoUser);
    EXPECT_EQ(Database::integer(rows[0][1]), 2);
    // A title or body that was not sent is stored as NULL, not as empty text.
    EXPECT_TRUE(Database::isNull(rows[0][2]));
    EXPECT_TRUE(Database::isNull(rows[0][3]));
    EXPECT_EQ(Database::text(rows[1][2]), "It's not okay");
    EXPECT_EQ(Database::text(rows[1][3]), "Merging fails");
    EXPECT_EQ(Database::text(rows[1][4]), "review manager");
}

TEST_F(SandboxFeedback, BadBodiesAndUnknownSessionsAreRefusedAndStoreNothing) {
    struct Case {
        const char* body;
        int status;
    };
    const Case cases[] = {
        {"not json", 400},
        {"[1]", 400},
        {R"({"source":"x"})", 400},                         // no rating
        {R"({"rating":"5","source":"x"})", 400},            // rating as text
        {R"({"rating":6,"source":"x"})", 400},              // above five
        {R"({"rating":-1,"source":"x"})", 400},
        {R"({"rating":2.5,"source":"x"})", 400},
        {R"({"rating":3})", 400},                           // no source
        {R"({"rating":3,"source":7})", 400},
        {R"({"rating":3,"source":"x","title":5})", 400},    // title not text
        {R"({"rating":3,"source":"x","body":["a"]})", 400},
    };
    // The body is printed on failure, as the cases share one line and could not be told apart
    // otherwise.
    for (const auto& c : cases) EXPECT_EQ(send(c.body).status, c.status) << c.body;
    // The body is a valid one here, so the refusal comes from the session alone; any error status
    // will do.
    EXPECT_GE(send(R"({"rating":3,"source":"x"})", std::string("not-a-session")).status, 400);
    EXPECT_GE(send(R"({"rating":3,"source":"x"})", std::string()).status, 400);
    // Counted once after all the refusals: a single row from any of them would fail the test.
    EXPECT_EQ(stored(), 0);
}

}  // namespace
