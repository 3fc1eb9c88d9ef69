// The analytics upload service, driven in-process: body, signature, replay
// and validation checks with their error codes, storage and the answer.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zlib.h>

#include <array>
#include "platform/foundation/NlohmannJSON.hpp"
#include <string>

#include "Digests.hpp"
#include "Encoding.hpp"
#include "ScratchSandbox.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;
using nlohmann::json;

namespace {

// Sends event uploads to the sandbox in-process and checks which are stored, which are refused and
// with which error code. The tests build event JSON, compress it, wrap it in a signed request,
// hand that to the sandbox, then read the answer and the nimbl_events table. One key is shared:
// the fixture writes it into the sandbox's settings and signs with the same string. Compression
// has to come before signing, because the signature covers the compressed bytes. Uploads need
// different request ids unless a replay is meant.
std::string gzipped(const std::string& text) {
    z_stream stream{};
    // Window bits of 31 are 15, the largest window, plus 16, which asks zlib for a gzip header and
    // trailer instead of its own format.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    // The output is sized for the worst case, so the single Z_FINISH call below can complete
    // without a loop; the resize then cuts it to the bytes written.
    std::string out(deflateBound(&stream, text.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

json analyticsEvent(const std::string& id, double timestamp) {
    return json{{"type", "UserAction"}, {"id", id},   {"timestamp", timestamp},     {"request_timestamp", 100.0},
                {"app", "znt"},         {"user", {{"info", json::object()}, {"ids", json::object()}}},
                {"data", {{"action_kind", "tap"}}}};
}

class EventsService : public test::ScratchSandboxTest {
protected:
    EventsService() : ScratchSandboxTest(false) {}
    void SetUp() override {
        ScratchSandboxTest::SetUp();
        // The key goes in after the base SetUp, through the sandbox the test then uses; without it
        // the signatures made in upload would have no matching key.
        sandbox->setSetting("events.quillet_key", key);
    }

    /// A request as the client sends it: signed over "http://" + Host + path.
    Request upload(const std::string& body, const std::string& requestId,
                   const std::string& path = "/v4/events") const {
        Request request;
        request.method = "POST";
        request.path = path;
        request.target = path;
        request.body = body;
        request.headers = {{"Host", "127.0.0.1:" + std::to_string(sandbox->port())},
                           {"Content-Encoding", "gzip"},
                           {"Content-Type", "application/json"},
                           {"Nimbl-Client-ID", "UD-1"},
                           {"Nimbl-Tester", "true"},
                           {"Quillet-Protocol", "Sha512"},
                           {"Quillet-Timestamp", "1700000000000"},
                           {"Quillet-Request-Id", requestId}};
        // The signed text joins URL, hex of the body, timestamp and request id with colons. The
        // port, path, timestamp and id must equal those in the request and its headers, or the
        // signature no longer matches what is sent.
        const std::string message = "http://127.0.0.1:" + std::to_string(sandbox->port()) + path + ":" +
                                    hexEncode(body.data(), body.size()) +
                                    ":1700000000000:" + requestId;
        // HMAC reports the real length, 64 bytes for SHA-512, so only that part of the buffer is
        // encoded, giving 128 hex digits.
        std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
        unsigned int length = 0;
        HMAC(EVP_sha512(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac.data(), &length);
        request.headers["Quillet-Signature"] = hexEncode(mac.data(), length);
        return request;
    }
    // Numbers become ids in UUID form: id(1) is 00000000-0000-4000-8000-000000000001. The
    // 24-character prefix, 12 digits and the terminator take 37 of the 40 bytes.
    static std::string id(int n) {
        char text[40];
        std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
        return text;
    }
    // An answer without an error_code reads as 0, which no refusal case expects; a body that is
    // not JSON throws and fails the test.
    static int errorCode(const Response& response) { return json::parse(response.body).value("error_code", 0); }
    std::int64_t storedEvents() {
        // COUNT(*) yields a row even for an empty table, so the result is used without a check.
        return Database::integer(sandbox->database().queryOne("SELECT COUNT(*) FROM nimbl_events")->at(0));
    }

    std::string key = "events-key";
};

TEST_F(EventsService, StoresASignedBatchOnceAndAnswersTheEchoValues) {
    const std::string body = gzipped(json{{"events", json::array({analyticsEvent("E1", 10), analyticsEvent("E2", 30)})}}.dump());
    const Response response = sandbox->handle(upload(body, id(1)));
    ASSERT_EQ(response.status, 200) << response.body;
    const json answer = json::parse(response.body);
    // 30 belongs to E2, which is both the latest event and the last in the batch.
    EXPECT_EQ(answer["last_event_timestamp"], 30.0);
    EXPECT_TRUE(answer["delta"].is_number());
    EXPECT_EQ(storedEvents(), 2);
    // The type comes from the event itself, while client_id and tester come from the request's
    // Nimbl headers. Columns are read below by their position in this SELECT.
    const auto row = sandbox->database().queryOne("SELECT type, client_id, tester, event FROM nimbl_events WHERE id = 'E2'");
    ASSERT_TRUE(row);
    EXPECT_EQ(Database::text((*row)[0]), "UserAction");
    EXPECT_EQ(Database::text((*row)[1]), "UD-1");
    EXPECT_EQ(Database::text((*row)[2]), "true");
    EXPECT_EQ(json::parse(Database::text((*row)[3]))["data"]["action_kind"], "tap");

    // The same events again under a new request id: accepted, not stored twice.
    EXPECT_EQ(sandbox->handle(upload(body, id(2))).status, 200);
    EXPECT_EQ(storedEvents(), 2);
    // Any lane path is the same service.
    EXPECT_EQ(sandbox->handle(upload(gzipped(json{{"events", json::array({analyticsEvent("E3", 5)})}}.dump()), id(3), "/b/v4/events")).status, 200);
    EXPECT_EQ(storedEvents(), 3);
}

TEST_F(EventsService, RefusesWithTheServicesErrorCodes) {
    const std::string good = gzipped(json{{"events", json::array({analyticsEvent("E1", 1)})}}.dump());
    struct Case {
        const char* name;
        Request request;
        int status;
        int code;
    };
    Request wrongSignature = upload(good, id(11));
    // 128 digits is the proper length for SHA-512, so the value is what is wrong, not the size.
    wrongSignature.headers["Quillet-Signature"] = std::string(128, '0');
    // Only the body is swapped; the signature still belongs to the body of E1.
    Request tamperedBody = upload(good, id(13));
    tamperedBody.body = gzipped(json{{"events", json::array({analyticsEvent("E9", 1)})}}.dump());
    // The signature stays a valid SHA-512 one and the protocol header is not part of the signed
    // text, so the header alone brings the refusal.
    Request sha256 = upload(good, id(14));
    sha256.headers["Quillet-Protocol"] = "Sha256";
    // The plain JSON is signed as it stands, so the signature matches and the request gets as far
    // as the gzip check.
    Request notGzip = upload(json{{"events", json::array()}}.dump(), id(15));
    json untyped = analyticsEvent("E1", 1);
    untyped["type"] = "";
    Request noEncoding = upload(good, id(16));
    // Removing this header leaves the signature valid, since it is not signed. The body really is
    // gzip, so the missing declaration is what gets refused.
    noEncoding.headers.erase("Content-Encoding");
    // Each case has its own request id, so none can be refused as a replay (601) in place of the
    // error it is meant to show. Request and signature faults answer 400, content faults 422.
    const Case cases[] = {
        {"malformed request id", upload(good, "not-a-uuid"), 400, 604},
        {"wrong signature", wrongSignature, 400, 603},
        {"body changed after signing", tamperedBody, 400, 603},
        {"another protocol", sha256, 400, 603},
        {"body not gzip", notGzip, 422, 102},
        {"not declared gzip", noEncoding, 422, 102},
        {"not an object", upload(gzipped("[1]"), id(17)), 422, 102},
        {"no events", upload(gzipped(R"({"delta":1})"), id(18)), 422, 100},
        {"event without type", upload(gzipped(R"({"events":[{"id":"x"}]})"), id(19)), 422, 101},
        {"empty type", upload(gzipped(json{{"events", json::array({untyped})}}.dump()), id(20)), 422, 101},
    };
    for (const auto& c : cases) {
        const Response response = sandbox->handle(c.request);
        EXPECT_EQ(response.status, c.status) << c.name;
        EXPECT_EQ(errorCode(response), c.code) << c.name;
    }
    EXPECT_EQ(storedEvents(), 0);
}

TEST_F(EventsService, ARequestIdIsAcceptedOnceAndItsReplayRefused) {
    const Request request = upload(gzipped(json{{"events", json::array({analyticsEvent("E1", 1)})}}.dump()), id(30));
    EXPECT_EQ(sandbox->handle(request).status, 200);
    // The identical request is sent again. The request id makes the difference: the same events
    // under a new id are accepted in the first test.
    const Response replay = sandbox->handle(request);
    EXPECT_EQ(replay.status, 400);
    EXPECT_EQ(errorCode(replay), 601);
}

TEST_F(EventsService, AScriptedAnswerReplacesEveryCheckForItsPathOnly) {
    // The setting's name ends in the path it applies to, and its value is a status, a space and
    // the body to answer with. The /b path has no such setting and is handled normally.
    sandbox->setSetting("events.answer./v4/events", R"(503 {"message":"down"})");
    const std::string body = gzipped(json{{"events", json::array({analyticsEvent("E1", 1)})}}.dump());
    EXPECT_EQ(sandbox->handle(upload(body, id(40))).status, 503);
    EXPECT_EQ(sandbox->handle(upload(body, id(41), "/b/v4/events")).status, 200);
    EXPECT_EQ(storedEvents(), 1);
}

}  // namespace

namespace {

// A push token an event carries (the keychain synchronisation's events do)
// is kept as its digest, wherever in the event it stands; "undefined" as
// sent.
TEST_F(EventsService, APushTokenIsKeptAsItsDigest) {
    const std::string token(64, 'c');
    auto withToken = analyticsEvent("P1", 10);
    // The token stands at two depths, so replacing it only at the top of data would fail. The
    // assignment replaces the whole data object.
    withToken["data"] = {{"push_token", token}, {"nested", {{"push_token", token}}}};
    auto without = analyticsEvent("P2", 11);
    without["data"] = {{"push_token", "undefined"}};
    const auto body = gzipped(json{{"events", json::array({withToken, without})}}.dump());
    ASSERT_EQ(sandbox->handle(upload(body, id(9))).status, 200);
    for (const auto& row : sandbox->database().query("SELECT event FROM nimbl_events")) {
        // The search covers the raw stored text, so a token left under any field is found.
        EXPECT_EQ(Database::text(row[0]).find(token), std::string::npos) << Database::text(row[0]);
    }
    const auto kept = json::parse(
        Database::text(sandbox->database().queryOne("SELECT event FROM nimbl_events WHERE id = 'P1'")->at(0)));
    EXPECT_EQ(kept["data"]["push_token"], "sha256:" + digestHex(token));
    // The nested copy gets the same digest, so equal tokens can still be matched after storage.
    EXPECT_EQ(kept["data"]["nested"]["push_token"], kept["data"]["push_token"]);
    const auto plain = json::parse(
        Database::text(sandbox->database().queryOne("SELECT event FROM nimbl_events WHERE id = 'P2'")->at(0)));
    EXPECT_EQ(plain["data"]["push_token"], "undefined");
}

}  // namespace
