// The sandbox's code logins: a code signs in only the phone it was issued
// for, and the demo code only the demo phone; sessions kept as digests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../src/routes/AppApi.hpp"
#include "ScratchSandbox.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;

namespace {

// A login runs through these helpers in a fixed order: ask for a code by phone, read the delivered
// code from the sandbox object, post it, then turn the reply body into a phone number. The body of
// a successful login is the bare session token, so tests hand it to phoneOf as it stands.
class SandboxLogin : public test::ScratchSandboxTest {
protected:

    Response send(const std::string& method, const std::string& path, std::string body = {}) {
        return test::handleInProcess(*sandbox, method, path, std::move(body));
    }
    int requestCode(const std::string& phone) {
        // The number becomes one path segment, and the plus in a number such as +15555550199 would
        // stand raw in it without the encoding.
        return send("GET", "/v3/activate/" + percentEncode(phone) + "/sms").status;
    }
    std::string issuedCode(const std::string& phone) {
        // A phone with no delivered code gives "", which the tests can check for; posting "" as a
        // code is refused with 401.
        return sandbox->deliveredCode(phone).value_or("");
    }
    // The phone number whose session the token is, or "" when none.
    std::string phoneOf(const std::string& token) {
        // Two steps, token to user id and user id to phone number. Either one finding nothing ends
        // in "", so a dead session and a missing account look alike here; userExists tells them
        // apart.
        const auto user = appapi::userOfSession(*sandbox, token);
        auto row = user ? sandbox->database().queryOne("SELECT phone_number FROM app_users WHERE id = ?", {*user})
                        : std::nullopt;
        return row ? Database::text((*row)[0]) : std::string();
    }
    // The code is put between the quotes as given, so it must hold no quote or backslash. An empty
    // code still sends the field, as {"code":""}.
    Response login(const std::string& code) { return send("POST", "/v3/login", R"({"code":")" + code + R"("})"); }

    const std::string demo{appapi::demoPhoneNumber};
    const std::string other = "+15555550199";
};

}  // namespace

TEST_F(SandboxLogin, ACodeSignsInOnlyThePhoneItWasIssuedFor) {
    ASSERT_EQ(requestCode(demo), 200);
    // The order of the two requests matters: if the login went by the latest request instead of
    // the code, the demo code would sign in this phone.
    ASSERT_EQ(requestCode(other), 200);  // asked last
    const std::string demoCode = issuedCode(demo);
    const std::string otherCode = issuedCode(other);
    EXPECT_EQ(demoCode, "123456");
    ASSERT_EQ(otherCode.size(), 6u);
    EXPECT_NE(otherCode, demoCode) << "any other phone gets a code of its own";

    auto demoLogin = login(demoCode);
    ASSERT_EQ(demoLogin.status, 200);
    EXPECT_EQ(phoneOf(demoLogin.body), demo) << "the demo code never signs in the phone that asked last";
    auto otherLogin = login(otherCode);
    ASSERT_EQ(otherLogin.status, 200);
    EXPECT_EQ(phoneOf(otherLogin.body), other);
    EXPECT_EQ(login(otherCode).status, 401) << "a code is used once";
}

TEST_F(SandboxLogin, TheDemoCodeSignsInNoOtherPhone) {
    // The demo phone has not asked for a code in this test, so 123456 matches nothing that was
    // issued.
    ASSERT_EQ(requestCode(other), 200);
    EXPECT_EQ(login("123456").status, 401);
    // An empty code is a readable request with a wrong value, hence 401; the body without any code
    // field, posted next, is a malformed one and gets 400.
    EXPECT_EQ(login("").status, 401);
    EXPECT_EQ(send("POST", "/v3/login", "{}").status, 400);
    EXPECT_FALSE(issuedCode(other).empty()) << "a refused login leaves the phone's code";
}

namespace {

// The account deletion: only the holder of a live session deletes, and only
// their own account, which takes its sessions with it.
class SandboxAccountDeletion : public SandboxLogin {
protected:
    // The checks are EXPECT and not ASSERT because ASSERT returns without a value and cannot be
    // used in a function that returns a string. After a failed login the caller therefore gets the
    // error body instead of a token.
    std::string signIn(const std::string& phone) {
        EXPECT_EQ(requestCode(phone), 200);
        auto reply = login(issuedCode(phone));
        EXPECT_EQ(reply.status, 200);
        return reply.body;
    }
    // Passing nullopt leaves the token parameter out altogether, which is how the test asks
    // without a session.
    Response deleteAccount(std::optional<std::string> token) {
        Request request;
        request.method = "DELETE";
        request.path = request.target = "/v3/account";
        if (token) {
            // The request goes straight to handle, so both forms are filled in here: the raw
            // target with its query string and the parsed query. They must name the same token.
            request.target += "?token=" + *token;
            request.query = {{"token", *token}};
        }
        return sandbox->handle(std::move(request));
    }
    bool userExists(const std::string& phone) {
        // Reads the table itself, since a session that no longer resolves would not prove that the
        // account row is gone.
        return sandbox->database().queryOne("SELECT id FROM app_users WHERE phone_number = ?", {phone}).has_value();
    }
};

}  // namespace

TEST_F(SandboxAccountDeletion, OnlyALiveSessionDeletesAndOnlyItsOwnAccount) {
    const auto otherToken = signIn(other);
    const auto demoToken = signIn(demo);
    // An empty token could make the later check for phoneOf returning "" pass without any session
    // having been removed.
    ASSERT_FALSE(otherToken.empty());
    EXPECT_EQ(deleteAccount(std::nullopt).status, 401) << "no session";
    EXPECT_EQ(deleteAccount("not-a-session").status, 401);
    // Two refused deletions have left the account alone. This also shows that the row was there,
    // which gives the check after the real deletion its meaning.
    EXPECT_TRUE(userExists(other));

    EXPECT_EQ(deleteAccount(otherToken).status, 200);
    EXPECT_FALSE(userExists(other));
    EXPECT_EQ(phoneOf(otherToken), "") << "the account's sessions go with it";
    EXPECT_EQ(phoneOf(demoToken), demo) << "another account is untouched";
    EXPECT_EQ(deleteAccount(otherToken).status, 401) << "a second deletion with the old session is refused";
}

namespace {

// The account's e-mail address: kept when it is an address, refused
// otherwise, whatever its length.
class SandboxAccountEmail : public SandboxAccountDeletion {
protected:
    // Takes the whole JSON body and not just an address, so that a test can send a value of the
    // wrong type, such as 42.
    Response putEmail(const std::string& token, const std::string& body) {
        Request request;
        request.method = "PUT";
        request.path = "/v3/email";
        request.target = "/v3/email?token=" + token;
        request.query = {{"token", token}};
        request.body = body;
        return sandbox->handle(std::move(request));
    }
    // Takes the first row without asking whose it is, so it suits only tests in which one account
    // has an address. No row gives "".
    std::string storedEmail() {
        auto row = sandbox->database().queryOne("SELECT email FROM app_account_emails", {});
        return row ? Database::text((*row)[0]) : "";
    }
};

}  // namespace

TEST_F(SandboxAccountEmail, AnAddressIsKeptAndAnythingElseRefusedWithTheStoredOneLeft) {
    const auto token = signIn(demo);
    ASSERT_EQ(putEmail(token, R"({"email":"first.one+x@example.co.uk"})").status, 200);
    ASSERT_EQ(storedEmail(), "first.one+x@example.co.uk");
    // A very long address: the check once recursed per character and took
    // the whole sandbox down with it.
    const std::string longLocal(300000, 'a');
    struct Case {
        std::string body;
        int status;
    };
    // The seventh case is the one accepted, and the eighth has the same long local part with no
    // dot in its domain, so both outcomes are run at 300000 characters.
    const Case cases[] = {
        {R"({"email":"no-at-sign.example.com"})", 400},
        {R"({"email":"two@@example.com"})", 400},
        {R"({"email":"someone@example.c"})", 400},
        {R"({"email":" someone@example.com"})", 400},
        {R"({"email":"someone@example.com1"})", 400},
        {R"({"email":42})", 400},
        {R"({"email":")" + longLocal + R"(@example.com"})", 200},
        {R"({"email":")" + longLocal + R"(@example"})", 400},
    };
    for (const auto& c : cases) {
        const auto reply = putEmail(token, c.body);
        // Only the first 60 characters go into the message, as two of the bodies are over 300000
        // long.
        EXPECT_EQ(reply.status, c.status) << c.body.substr(0, 60);
        if (c.status == 400) {
            EXPECT_EQ(reply.body, "Invalid e-mail address") << c.body.substr(0, 60);
        }
    }
    // The accepted long address was followed by a refused one, so finding it here shows that a
    // refusal does not overwrite what is stored.
    EXPECT_EQ(storedEmail(), longLocal + "@example.com");
    ASSERT_EQ(putEmail(token, R"({"email":"last@example.org"})").status, 200);
    EXPECT_EQ(storedEmail(), "last@example.org");
}

namespace {

// Takes the sandbox as an argument because the upgrade test has no fixture and opens two in turn.
// The body is sent as given; callers join the fields themselves.
Response formPost(Sandbox& sandbox, const std::string& path, const std::string& body) {
    Request request;
    request.method = "POST";
    request.path = request.target = path;
    request.headers["Content-Type"] = "application/x-www-form-urlencoded";
    request.body = body;
    return sandbox.handle(std::move(request));
}

// A data folder from before sessions, identity tokens and calendar grants
// were kept as digests: its signed-in user stays signed in and its grant is
// still refreshed and revoked by its tokens, an identity token kept in the
// clear is dropped, and afterwards none of the tokens is in the file, its
// free pages included.
TEST(SandboxDigestUpgrade, ADataFolderFromBeforeDigestsKeepsItsSessionsAndGrantsButNoToken) {
    const auto dir = test::freshTestDirectory();
    {
        // Starting once creates the folder's tables and the demo user that the old-style rows
        // refer to. The block closes this sandbox before the file is opened directly.
        Sandbox first(Options{dir, 0, true});
        first.start();
    }
    // Each token is a long run of its own letter, easy to find in the raw file and not to be
    // confused with the others.
    const std::string token(64, 'a'), access = "ya29." + std::string(40, 'b'), refresh = "1//" + std::string(40, 'c');
    {
        Database db(dir / "sandbox.sqlite");
        db.execute("DROP TABLE app_sessions");
        db.execute("CREATE TABLE app_sessions (token TEXT PRIMARY KEY, user_id INTEGER NOT NULL)");
        db.execute("INSERT INTO app_sessions (token, user_id) SELECT ?, id FROM app_users WHERE phone_number = ?",
                   {token, std::string(appapi::demoPhoneNumber)});
        db.execute("DROP TABLE provider_grants");
        db.execute(
            "CREATE TABLE provider_grants (grant_id TEXT PRIMARY KEY, client_id TEXT NOT NULL, scopes TEXT NOT NULL,"
            " account TEXT NOT NULL, access_token TEXT NOT NULL, refresh_token TEXT NOT NULL,"
            " revoked INTEGER NOT NULL DEFAULT 0)");
        // The two bound values are the access and the refresh token, in column order; the final 0
        // is the revoked flag, so the grant starts out live.
        db.execute("INSERT INTO provider_grants VALUES ('g1', 'client.apps', 'email', 'a@calendar.invalid', ?, ?, 0)",
                   {access, refresh});
        db.execute("DROP TABLE app_identity_tokens");
        db.execute("CREATE TABLE app_identity_tokens (id_token TEXT PRIMARY KEY, phone_number TEXT NOT NULL)");
        db.execute("INSERT INTO app_identity_tokens VALUES ('old-id-token', ?)", {std::string(appapi::demoPhoneNumber)});
    }
    {
        // The old tables have to be converted by the time start returns, as the first lookup
        // follows directly.
        Sandbox again(Options{dir, 0, true});
        again.start();
        const std::string refreshing = "grant_type=refresh_token&refresh_token=" + refresh + "&client_id=client.apps";
        EXPECT_EQ(appapi::userOfSession(again, token),
                  appapi::userWithPhoneNumber(again, std::string(appapi::demoPhoneNumber)));
        // This has to come before the revocations: it replaces the access token, so the old one is
        // then unknown (400), while the refresh token still revokes the grant and the same refresh
        // afterwards fails.
        EXPECT_EQ(formPost(again, "/o/oauth2/token", refreshing).status, 200);
        EXPECT_EQ(test::handleInProcess(again, "POST", "/v3/login/firebase", R"({"id_token":"old-id-token"})").status, 401);
        EXPECT_EQ(formPost(again, "/o/oauth2/revoke", "token=" + access).status, 400) << "replaced by the refresh";
        EXPECT_EQ(formPost(again, "/o/oauth2/revoke", "token=" + refresh).status, 200);
        EXPECT_EQ(formPost(again, "/o/oauth2/token", refreshing).status, 400) << "revoked with its grant";
    }  // closed: what the journal held is in the file
    std::string stored;
    for (const char* name : {"sandbox.sqlite", "sandbox.sqlite-wal"}) {
        // A log file that is not there simply adds nothing: the stream fails to open and the
        // iterators are equal from the start.
        std::ifstream in(dir / name, std::ios::binary);
        stored.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Searches the raw bytes because SQLite can leave deleted content in free pages, where no
    // query would show it.
    for (const auto& secret : {token, access, refresh, std::string("old-id-token")}) {
        EXPECT_EQ(stored.find(secret), std::string::npos) << secret;
    }
    // No fixture cleans up here. The checks above are all EXPECT, so this line is reached after a
    // failed one too.
    std::filesystem::remove_all(dir);
}

}  // namespace
