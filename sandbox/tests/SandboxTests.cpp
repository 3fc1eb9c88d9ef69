#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "ScratchSandbox.hpp"
#include "sandbox/Database.hpp"
#include "sandbox/Sandbox.hpp"
#include "sandbox/StateListing.hpp"

using namespace quorvo::sandbox;

namespace {

struct Reply {
    long status = 0;
    std::string body;
    CURLcode code = CURLE_OK;
};

size_t collect(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

Reply call(const std::string& method, const std::string& url, const std::filesystem::path& ca,
           const std::string& body = {}) {
    Reply reply;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    if (!body.empty()) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    reply.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_cleanup(curl);
    return reply;
}

class SandboxServer : public test::ScratchSandboxTest {};

}  // namespace

TEST_F(SandboxServer, ServesHttpsTrustedThroughItsOwnCaAndAcceptsAnyMethodToken) {
    ASSERT_NE(sandbox->port(), 0);
    auto ok = call("get", sandbox->baseURL() + "/health", sandbox->caFile());
    ASSERT_EQ(ok.code, CURLE_OK) << curl_easy_strerror(ok.code);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, R"({"status":"ok"})");

    auto missing = call("post", sandbox->baseURL() + "/nothing/here?x=1", sandbox->caFile(), "a=b");
    EXPECT_EQ(missing.status, 404);
    // The sandbox's own refusals come in the app API's error shape.
    EXPECT_EQ(missing.body, R"({"code":404,"message":"No such path: /nothing/here"})");

    auto requests = sandbox->receivedRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "get");
    EXPECT_EQ(requests[1].method, "post");
    EXPECT_EQ(requests[1].queryValue("x"), "1");
    EXPECT_EQ(requests[1].formValue("a"), "b");
}

// The host reports the sandbox's share of a launch from its threads' CPU
// time: it counts the server thread's work (its start, then each answer),
// and never goes back.
TEST_F(SandboxServer, TheServerCpuTimeCountsItsThreadsWork) {
    const auto started = sandbox->serverCpuTime();
    EXPECT_GT(started.count(), 0);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(call("get", sandbox->baseURL() + "/health", sandbox->caFile()).status, 200);
    EXPECT_GT(sandbox->serverCpuTime(), started);
    Sandbox never(Options{dir / "never", 0, true});
    EXPECT_EQ(never.serverCpuTime().count(), 0);
}

TEST_F(SandboxServer, ABodyOnABodilessStatusIsDroppedInsteadOfStoppingTheServer) {
    sandbox->router().add("DELETE", "/gone", [](const Request&, Sandbox&) {
        return Response::json(204, R"({"ignored":true})");
    });
    auto gone = call("DELETE", sandbox->baseURL() + "/gone", sandbox->caFile());
    ASSERT_EQ(gone.code, CURLE_OK) << curl_easy_strerror(gone.code);
    EXPECT_EQ(gone.status, 204);
    EXPECT_EQ(gone.body, "");
    EXPECT_EQ(call("get", sandbox->baseURL() + "/health", sandbox->caFile()).status, 200);
}

TEST_F(SandboxServer, UntrustedClientsAreRefusedAndTheCaIsKeptAcrossRestarts) {
    auto otherCa = test::freshTestDirectory() / "none.pem";
    auto refused = call("GET", sandbox->baseURL() + "/health", otherCa);
    EXPECT_NE(refused.code, CURLE_OK);

    auto ca = sandbox->caFile();
    std::string before;
    {
        std::ifstream in(ca);
        before.assign(std::istreambuf_iterator<char>(in), {});
    }
    sandbox.reset();
    sandbox = std::make_unique<Sandbox>(Options{dir, 0, true});
    sandbox->start();
    std::ifstream in(sandbox->caFile());
    std::string after(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(before, after);
    EXPECT_EQ(call("GET", sandbox->baseURL() + "/health", sandbox->caFile()).status, 200);
}

// With its certificates made in the background too, the CA file is named
// at once and written by the time the sandbox is ready; a certificate
// folder that cannot be made fails the readiness like a database.
TEST(SandboxBackgroundStart, CertificatesMadeOnTheServerThreadAreReadyWithTheSandbox) {
    const auto dir = test::freshTestDirectory();
    {
        Options options{dir / "good", 0, true};
        options.certificatesInBackground = true;
        Sandbox sandbox(options);
        sandbox.startInBackground();
        ASSERT_NE(sandbox.port(), 0);
        EXPECT_EQ(sandbox.caFile(), dir / "good" / "tls" / "ca.pem");
        ASSERT_NO_THROW(sandbox.waitUntilReady());
        ASSERT_TRUE(std::filesystem::is_regular_file(sandbox.caFile()));
        EXPECT_EQ(call("GET", sandbox.baseURL() + "/health", sandbox.caFile()).status, 200);
    }
    // A file where the certificates' folder should be.
    std::filesystem::create_directories(dir / "bad");
    std::ofstream(dir / "bad" / "tls") << "not a folder";
    Options options{dir / "bad", 0, true};
    options.certificatesInBackground = true;
    Sandbox sandbox(options);
    sandbox.startInBackground();
    EXPECT_THROW(sandbox.waitUntilReady(), std::exception);

    // The certificates are made beside the database: a database that cannot
    // open fails the readiness while they are still being made, and they are
    // finished whole, so that the next start takes them as they are.
    std::filesystem::create_directories(dir / "nodb" / "sandbox.sqlite");
    Options noDatabase{dir / "nodb", 0, true};
    noDatabase.certificatesInBackground = true;
    std::string madeCA;
    {
        Sandbox failing(noDatabase);
        failing.startInBackground();
        EXPECT_THROW(failing.waitUntilReady(), std::exception);
        std::ifstream in(failing.caFile());
        madeCA.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(madeCA.find("BEGIN CERTIFICATE"), std::string::npos);
    std::filesystem::remove(dir / "nodb" / "sandbox.sqlite");
    Sandbox next(noDatabase);
    next.startInBackground();
    ASSERT_NO_THROW(next.waitUntilReady());
    std::ifstream in(next.caFile());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), madeCA);
    EXPECT_EQ(call("GET", next.baseURL() + "/health", next.caFile()).status, 200);
}

// A start that finds its certificates takes them as they are, whatever form
// their keys are written in (here the older EC form instead of PKCS #8),
// and serves the server certificate the files hold.
TEST(SandboxBackgroundStart, KeptCertificatesAreServedAsTheyAreWhateverTheKeysForm) {
    const auto dir = test::freshTestDirectory();
    Options options{dir, 0, true};
    options.certificatesInBackground = true;
    const auto read = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    {
        Sandbox first(options);
        first.startInBackground();
        ASSERT_NO_THROW(first.waitUntilReady());
    }
    const auto tls = dir / "tls";
    for (const char* name : {"ca.key", "server.key"}) {
        FILE* in = std::fopen((tls / name).c_str(), "rb");
        ASSERT_NE(in, nullptr);
        EVP_PKEY* key = PEM_read_PrivateKey(in, nullptr, nullptr, nullptr);
        std::fclose(in);
        ASSERT_NE(key, nullptr);
        BIO* out = BIO_new_file((tls / name).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(PEM_write_bio_PrivateKey_traditional(out, key, nullptr, nullptr, 0, nullptr, nullptr), 1);
        BIO_free(out);
        EVP_PKEY_free(key);
        EXPECT_NE(read(tls / name).find("BEGIN EC PRIVATE KEY"), std::string::npos);
    }
    const std::string ca = read(tls / "ca.pem"), server = read(tls / "server.pem");
    // A key that cannot be read is made anew, readable by the user alone
    // whatever the file it replaces allowed.
    {
        Options other{dir / "other", 0, true};
        std::filesystem::create_directories(other.dataDirectory / "tls");
        std::ofstream(other.dataDirectory / "tls" / "server.key") << "not a key";
        std::filesystem::permissions(other.dataDirectory / "tls" / "server.key",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read | std::filesystem::perms::others_read);
        Sandbox made(other);
        made.start();
        for (const char* name : {"ca.key", "server.key"}) {
            EXPECT_EQ(std::filesystem::status(other.dataDirectory / "tls" / name).permissions(),
                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
                << name;
        }
        EXPECT_NE(read(other.dataDirectory / "tls" / "server.key").find("PRIVATE KEY"), std::string::npos);
    }
    Sandbox again(options);
    again.startInBackground();
    ASSERT_NO_THROW(again.waitUntilReady());
    EXPECT_EQ(read(tls / "ca.pem"), ca);
    EXPECT_EQ(read(tls / "server.pem"), server);
    EXPECT_NE(read(tls / "server.key").find("BEGIN EC PRIVATE KEY"), std::string::npos) << "not made anew";

    // What the server presents is the kept certificate.
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, (again.baseURL() + "/health").c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, again.caFile().c_str());
    curl_easy_setopt(curl, CURLOPT_CERTINFO, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t n, void*) { return size * n; });
    ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
    curl_certinfo* chain = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CERTINFO, &chain);
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->num_of_certs, 1);
    std::string presented;
    for (curl_slist* field = chain->certinfo[0]; field; field = field->next) {
        if (std::string_view(field->data).starts_with("Cert:")) presented = field->data + 5;
    }
    curl_easy_cleanup(curl);
    EXPECT_EQ(presented, server);
}

// Started in the background, the sandbox listens before its database and
// routes exist: a client that connects at once is answered once they are,
// and a database that cannot be opened fails the readiness (and start())
// and turns the waiting clients away instead of leaving them hanging.
TEST(SandboxBackgroundStart, AnswersWhoConnectedEarlyAndReportsADatabaseThatCannotOpen) {
    const auto dir = test::freshTestDirectory();
    {
        Sandbox sandbox(Options{dir / "good", 0, true});
        sandbox.startInBackground();
        ASSERT_NE(sandbox.port(), 0);
        auto early = call("GET", sandbox.baseURL() + "/health", sandbox.caFile());
        ASSERT_EQ(early.code, CURLE_OK) << curl_easy_strerror(early.code);
        EXPECT_EQ(early.status, 200);
        EXPECT_EQ(early.body, R"({"status":"ok"})");
        EXPECT_NO_THROW(sandbox.waitUntilReady());
        EXPECT_FALSE(test::handleInProcess(sandbox, "GET", "/health").body.empty());
    }
    // A folder where the database file should be.
    std::filesystem::create_directories(dir / "bad" / "sandbox.sqlite");
    {
        Sandbox sandbox(Options{dir / "bad", 0, true});
        sandbox.startInBackground();
        ASSERT_NE(sandbox.port(), 0);
        const auto turnedAway = call("GET", sandbox.baseURL() + "/health", sandbox.caFile());
        EXPECT_NE(turnedAway.code, CURLE_OK);
        EXPECT_THROW(sandbox.waitUntilReady(), std::runtime_error);
        EXPECT_THROW(sandbox.database(), std::runtime_error);
    }
    Sandbox started(Options{dir / "bad", 0, true});
    EXPECT_THROW(started.start(), std::runtime_error);
    Sandbox neverStarted(Options{dir / "unused", 0, true});
    EXPECT_THROW(neverStarted.database(), std::runtime_error) << "not a null database";
    std::filesystem::remove_all(dir);
}

TEST(SandboxRouter, MatchesMethodsAndCapturesSegments) {
    Router router;
    int hit = 0;
    router.add("GET", "/v3/calls/{id}", [&](const Request&, Sandbox&) {
        hit = 1;
        return Response{};
    });
    router.add("*", "/files/*", [&](const Request&, Sandbox&) {
        hit = 2;
        return Response{};
    });
    struct Case {
        std::string method, path;
        bool matches;
        std::string param;
    } cases[] = {
        {"get", "/v3/calls/a%2Fb", true, "a/b"},
        {"POST", "/v3/calls/1", false, ""},
        {"GET", "/v3/calls", false, ""},
        {"GET", "/v3/calls/1/extra", false, ""},
        {"delete", "/files/a/b/c", true, "a/b/c"},
    };
    for (const auto& c : cases) {
        Request r;
        r.method = c.method;
        r.path = c.path;
        const Handler* h = router.match(r);
        EXPECT_EQ(h != nullptr, c.matches) << c.method << " " << c.path;
        if (h && c.path.starts_with("/v3")) {
            EXPECT_EQ(r.pathParameters["id"], c.param);
        }
        if (h && c.path.starts_with("/files")) {
            EXPECT_EQ(r.pathParameters["*"], c.param);
        }
    }
}

TEST(SandboxRouter, ModulesMigrateInNameOrderSoTheUsersComeFirst) {
    const auto& modules = quorvo::sandbox::routeModules();
    ASSERT_FALSE(modules.empty());
    EXPECT_TRUE(std::is_sorted(modules.begin(), modules.end(),
                               [](const auto& a, const auto& b) { return a.name < b.name; }));
    const auto users = std::find_if(modules.begin(), modules.end(), [](const auto& m) { return m.name == "appapi"; });
    ASSERT_NE(users, modules.end());
    EXPECT_TRUE(std::all_of(modules.begin(), users, [](const auto& m) { return m.name.rfind("appapi", 0) != 0; }));
}

TEST(SandboxDatabase, BoundParametersNeverBecomeSql) {
    Database db(":memory:");
    db.execute("CREATE TABLE t (name TEXT, n INTEGER)");
    db.execute("INSERT INTO t VALUES (?, ?)", {std::string("x'); DROP TABLE t; --"), std::int64_t{7}});
    auto rows = db.query("SELECT name, n FROM t WHERE n = ?", {std::int64_t{7}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Database::text(rows[0][0]), "x'); DROP TABLE t; --");
    EXPECT_THROW(db.transaction([&] {
        db.execute("INSERT INTO t VALUES ('y', 1)");
        throw std::runtime_error("abort");
    }), std::runtime_error);
    EXPECT_EQ(db.query("SELECT * FROM t").size(), 1u);
}

// The sign-in codes' tables: a new folder makes them with every column at
// once, and a folder of an earlier build, whose tables lack the send time,
// the count of checks and the requester, has them added: both end with the
// same columns.
TEST(SandboxDatabase, CodeTablesOfANewAndOfAnEarlierFolderHaveTheSameColumns) {
    const auto columns = [](Database& db, const char* table) {
        std::vector<std::string> names;
        for (const auto& row : db.query("SELECT name FROM pragma_table_info(?)", {std::string(table)})) {
            names.push_back(Database::text(row[0]));
        }
        std::ranges::sort(names);
        return names;
    };
    const auto fresh = test::freshTestDirectory(), earlier = test::freshTestDirectory();
    {
        Sandbox made(Options{fresh, 0, true});
        made.start();
        Sandbox first(Options{earlier, 0, true});
        first.start();
    }
    {
        Database db(earlier / "sandbox.sqlite");
        db.execute("DROP TABLE app_activation_codes");
        db.execute(
            "CREATE TABLE app_activation_codes (phone_number TEXT PRIMARY KEY, code_digest TEXT NOT NULL,"
            " channel TEXT NOT NULL, issued INTEGER NOT NULL)");
        db.execute("DROP TABLE identity_verifications");
        db.execute(
            "CREATE TABLE identity_verifications (session_info TEXT PRIMARY KEY, phone_number TEXT NOT NULL UNIQUE,"
            " code_digest TEXT NOT NULL)");
    }
    {
        Sandbox again(Options{earlier, 0, true});
        again.start();
    }
    Database made(fresh / "sandbox.sqlite"), upgraded(earlier / "sandbox.sqlite");
    for (const char* table : {"app_activation_codes", "identity_verifications"}) {
        const auto names = columns(made, table);
        EXPECT_EQ(names, columns(upgraded, table)) << table;
        EXPECT_NE(std::ranges::find(names, "checks"), names.end()) << table;
        EXPECT_NE(std::ranges::find(names, "sent_at"), names.end()) << table;
    }
    const auto codes = columns(made, "app_activation_codes");
    EXPECT_NE(std::ranges::find(codes, "requested_by"), codes.end());
    std::filesystem::remove_all(fresh);
    std::filesystem::remove_all(earlier);
}

// A text is bound as the caller's own bytes, not a copy: what is stored is
// the text as given, an empty text stays empty (not null), and the kept
// statement's next run, given fewer values, reads none of the earlier texts
// (gone by then) and leaves the missing ones null.
TEST(SandboxDatabase, ATextIsStoredAsGivenAndNoRunReadsAnEarlierRunsText) {
    Database db(":memory:");
    db.execute("CREATE TABLE t (n INTEGER, name TEXT)");
    const std::string insert = "INSERT INTO t VALUES (?, ?)";
    for (std::int64_t n = 0; n < 3; ++n) {
        db.execute(insert, {n, std::string(static_cast<std::size_t>(100 * n), static_cast<char>('a' + n))});
    }
    db.execute(insert, {std::int64_t{3}});
    const auto rows = db.query("SELECT n, name FROM t ORDER BY n");
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_TRUE(std::holds_alternative<std::string>(rows[0][1]));
    EXPECT_EQ(Database::text(rows[0][1]), "");
    EXPECT_EQ(Database::text(rows[1][1]), std::string(100, 'b'));
    EXPECT_EQ(Database::text(rows[2][1]), std::string(200, 'c'));
    EXPECT_TRUE(Database::isNull(rows[3][1]));
}

// The start-up runs every area's migrations in one transaction, and an area
// may open its own inside: that one is undone alone when it throws.
TEST(SandboxDatabase, ATransactionInsideAnotherIsUndoneAlone) {
    Database db(":memory:");
    db.execute("CREATE TABLE t (n INTEGER)");
    db.transaction([&] {
        db.execute("INSERT INTO t VALUES (1)");
        EXPECT_THROW(db.transaction([&] {
            db.execute("INSERT INTO t VALUES (2)");
            throw std::runtime_error("abort");
        }), std::runtime_error);
        db.transaction([&] { db.execute("INSERT INTO t VALUES (3)"); });
    });
    const auto rows = db.query("SELECT n FROM t ORDER BY n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Database::integer(rows[0][0]), 1);
    EXPECT_EQ(Database::integer(rows[1][0]), 3);
}

// Statements are kept compiled between runs: a run after the table changed
// sees the table as it is now, a run that failed (a broken constraint, a
// transaction undone) leaves the next run of the same text working, and the
// file closes and opens again with what was written.
TEST(SandboxDatabase, AStatementRunAgainSeesTheDatabaseAsItIsNow) {
    const auto dir = test::freshTestDirectory("quorvo-sandbox-db-");
    const auto file = dir / "state.sqlite";
    {
        Database db(file);
        db.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL)");
        const std::string insert = "INSERT INTO t (id, name) VALUES (?, ?)";
        db.execute(insert, {std::int64_t{1}, std::string("one")});
        ASSERT_EQ(db.query("SELECT * FROM t")[0].size(), 2u);
        db.execute("ALTER TABLE t ADD COLUMN note TEXT");
        const auto widened = db.query("SELECT * FROM t");
        ASSERT_EQ(widened.size(), 1u);
        EXPECT_EQ(widened[0].size(), 3u) << "the kept statement was compiled again for the new column";
        EXPECT_THROW(db.execute(insert, {std::int64_t{1}, std::string("again")}), std::runtime_error);
        EXPECT_THROW(db.execute(insert, {std::int64_t{2}, nullptr}), std::runtime_error);
        EXPECT_THROW(db.transaction([&] {
            db.execute(insert, {std::int64_t{3}, std::string("undone")});
            throw std::runtime_error("abort");
        }), std::runtime_error);
        db.execute(insert, {std::int64_t{2}, std::string("two")});
        const auto rows = db.query("SELECT id, name FROM t ORDER BY id");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(Database::text(rows[1][1]), "two");
        EXPECT_TRUE(db.query("SELECT id FROM t WHERE id = ?", {std::int64_t{3}}).empty());
    }
    Database reopened(file);
    EXPECT_EQ(reopened.query("SELECT id FROM t").size(), 2u);
    std::filesystem::remove_all(dir);
}

// A new file's first transaction (the start's tables and demo data) does not
// wait for the disk; from its end on, commits are durable again (NORMAL),
// and a file that already existed is durable from the start.
TEST(SandboxDatabase, OnlyANewFilesFirstTransactionSkipsTheSync) {
    const auto dir = test::freshTestDirectory("quorvo-sandbox-db-");
    const auto file = dir / "state.sqlite";
    constexpr std::int64_t off = 0, normal = 1;
    auto synchronous = [](Database& db) { return Database::integer(db.query("PRAGMA synchronous")[0][0]); };
    {
        Database db(file);
        EXPECT_EQ(synchronous(db), off);
        db.transaction([&] {
            db.execute("CREATE TABLE t (n INTEGER)");
            db.transaction([&] { db.execute("INSERT INTO t VALUES (1)"); });
            EXPECT_EQ(synchronous(db), off) << "a nested transaction does not end the first fill";
        });
        EXPECT_EQ(synchronous(db), normal);
        db.transaction([&] { db.execute("INSERT INTO t VALUES (2)"); });
        EXPECT_EQ(synchronous(db), normal);
    }
    {
        Database db(file);
        EXPECT_EQ(synchronous(db), normal);
        EXPECT_EQ(db.query("SELECT n FROM t").size(), 2u);
    }
    {
        // A first fill that fails ends it too.
        std::filesystem::remove(file);
        Database db(file);
        EXPECT_THROW(db.transaction([] { throw std::runtime_error("abort"); }), std::runtime_error);
        EXPECT_EQ(synchronous(db), normal);
    }
    std::filesystem::remove_all(dir);
}

TEST(SandboxRequestLog, OneLinePerRequestWithoutTheQueryAndWithControlCharactersEscaped) {
    EXPECT_EQ(formatServedRequest({"GET", "/v3/calls?token=secret#x", 200, std::chrono::microseconds(1250)}),
              "GET /v3/calls 200 1.2 ms");
    EXPECT_EQ(formatServedRequest({"POST", "/a\r\nGET /forged 200", 404, {}}),
              "POST /a%0D%0AGET%20/forged%20200 404 0.0 ms");
    EXPECT_EQ(formatServedRequest({"", "", 400, {}}), "- - 400 0.0 ms");
}

TEST(SandboxRequestLog, EveryRequestOverHttpsIsReported) {
    const auto dir = test::freshTestDirectory();
    std::mutex mutex;
    std::vector<ServedRequest> served;
    Options options{dir, 0, true};
    options.onServed = [&](const ServedRequest& r) {
        std::lock_guard lock(mutex);
        served.push_back(r);
    };
    {
        Sandbox sandbox(options);
        sandbox.start();
        EXPECT_EQ(call("GET", sandbox.baseURL() + "/health?token=t", sandbox.caFile()).status, 200);
        EXPECT_EQ(call("POST", sandbox.baseURL() + "/nothing", sandbox.caFile(), "x").status, 404);
    }
    std::filesystem::remove_all(dir);
    ASSERT_EQ(served.size(), 2u);
    EXPECT_EQ(served[0].method, "GET");
    EXPECT_EQ(served[0].target, "/health?token=t");
    EXPECT_EQ(served[0].status, 200);
    EXPECT_EQ(formatServedRequest(served[1]).substr(0, 17), "POST /nothing 404");
}

TEST_F(SandboxServer, StateListsEveryUserAndEverythingStoredForOne) {
    const std::string demo = "+15555550100";
    ASSERT_EQ(call("GET", sandbox->baseURL() + "/v3/activate/" + demo + "/sms", sandbox->caFile()).status, 200);
    auto login = call("POST", sandbox->baseURL() + "/v3/login", sandbox->caFile(), R"({"code":"123456"})");
    ASSERT_EQ(login.status, 200) << login.body;
    ASSERT_EQ(call("GET", sandbox->baseURL() + "/v3/activate/+15555550199/call", sandbox->caFile()).status, 200);

    auto& db = sandbox->database();
    const auto calls = Database::integer(db.queryOne("SELECT COUNT(*) FROM app_calls WHERE user_id = 1")->at(0));
    ASSERT_GT(calls, 0);
    EXPECT_EQ(listUsers(db).substr(0, 38 + std::to_string(calls).size()),
              "user 1 +15555550100 sessions=1 calls=" + std::to_string(calls) + "\n");
    db.execute("INSERT INTO monitoring_events (app_id, user_id, sent_at, should_sample, event_id, severity, categories,"
               " event) VALUES ('app', '1', 0, 0, 'e1', 'info', '[]', '{}')");
    EXPECT_NE(listUsers(db).find("\nmonitoring_events: 1 received\n  user_id=1 1\n"), std::string::npos)
        << listUsers(db);

    auto described = describeUser(db, demo);
    ASSERT_TRUE(described);
    EXPECT_EQ(described->substr(0, 39), "user 1 +15555550100 consent_required=0\n");
    EXPECT_NE(described->find("app_sessions (1)\n  token_digest=(hidden)\n"), std::string::npos) << *described;
    EXPECT_NE(described->find("\napp_calls (" + std::to_string(calls) + ")\n"), std::string::npos) << *described;
    // Another service's user id "1" is not this account.
    EXPECT_EQ(described->find("monitoring_events"), std::string::npos) << *described;
    // The session token itself is never shown, nor the key of a call's share link.
    EXPECT_EQ(described->find(login.body), std::string::npos);
    const auto shareTag = db.queryOne("SELECT share_tag FROM app_calls WHERE user_id = 1 AND share_tag IS NOT NULL");
    ASSERT_TRUE(shareTag);
    EXPECT_EQ(described->find(Database::text((*shareTag)[0])), std::string::npos) << *described;
    EXPECT_NE(described->find(" share_tag=(hidden)"), std::string::npos) << *described;

    // A number with a pending code but no account yet.
    EXPECT_FALSE(describeUser(db, "+15555550199"));
    EXPECT_FALSE(describeUser(db, "'; DROP TABLE app_users; --"));
}
