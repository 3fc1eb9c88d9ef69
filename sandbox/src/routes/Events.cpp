// The event-analytics upload service: POST "/v4/events" (and
// "/{lane}/v4/events", further endpoints of the same service for clients
// that fall back from one endpoint to the next).
//
// A request must carry "Content-Encoding: gzip" and a gzip body; its four
// Quillet headers are checked like the makers' backend's, in the SHA-512
// form only: HMAC-SHA-512, keyed with the setting "events.quillet_key",
// over the URL as the client addressed it ("http://" + Host + target), the
// hexadecimal compressed body, "Quillet-Timestamp" and "Quillet-Request-Id".
// A request id seen before is a replay. Refusals use the service's codes:
//   400 {"error_code": 604}  the request id is missing or not a UUID
//   400 {"error_code": 603}  missing or wrong signature, or another protocol
//   400 {"error_code": 601}  a request id already used (replay)
//   422 {"error_code": 102}  the body does not gunzip or is not a JSON object
//   422 {"error_code": 100}  "events" missing or not an array
//   422 {"error_code": 101}  an event without "type", "id", "timestamp",
//                            "app", "user" or "data" of the right kind
// Accepted events are stored (table nimbl_events, keyed by event id, so a
// batch sent again after a lost answer is not stored twice), a push token
// they carry ("push_token" anywhere in an event) as its SHA-256 digest
// ("sha256:" and hex) rather than the token that reaches the phone, and the answer
// is {"delta": <receive time minus the events' request time, seconds>,
// "last_event_timestamp": <newest stored event time of the client>}.
//
// Settings (Sandbox::setting):
//   events.quillet_key            the signing key (empty by default)
//   events.answer.<path>          a scripted answer for that path, before any
//                                 check: "<status>" or "<status> <body>";
//                                 how tests make one endpoint fail
#include <zlib.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <chrono>
#include "platform/foundation/NlohmannJSON.hpp"
#include <optional>
#include <string>

#include "Digests.hpp"
#include "Encoding.hpp"
#include "sandbox/Router.hpp"
#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox {
namespace {

using nlohmann::json;

constexpr const char* keySettingEvents = "events.quillet_key";
constexpr const char* answerPrefix = "events.answer.";

Response refusalEvents(int status, int code, const std::string& message) {
    return Response::json(status, json{{"error_code", code}, {"message", message}}.dump());
}

std::string expectedSignatureEvents(const Request& request, const Sandbox& sandbox) {
    const auto host = request.header("Host");
    std::string url = host && !host->empty() ? "http://" + *host + request.target : sandbox.baseURL() + request.target;
    if (url.starts_with("https://")) url.replace(0, 8, "http://");
    const std::string message = url + ":" +
                                hexEncode(request.body.data(), request.body.size()) +
                                ":" + request.header("Quillet-Timestamp").value_or("") + ":" +
                                request.header("Quillet-Request-Id").value_or("");
    const std::string key = sandbox.setting(keySettingEvents);
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    unsigned int length = 0;
    HMAC(EVP_sha512(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac.data(), &length);
    return hexEncode(mac.data(), length);
}

/// The inflated body, or none when it is not one complete gzip member.
std::optional<std::string> gunzip(const std::string& compressed) {
    z_stream stream{};
    if (inflateInit2(&stream, 31) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    std::array<char, 16384> buffer{};
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer.data(), buffer.size() - stream.avail_out);
        if (status == Z_BUF_ERROR && stream.avail_in == 0) break;
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) return std::nullopt;
    return out;
}

bool isValidEvent(const json& event) {
    return event.is_object() && event.contains("type") && event["type"].is_string() &&
           !event["type"].get<std::string>().empty() && event.contains("id") && event["id"].is_string() &&
           event.contains("timestamp") && event["timestamp"].is_number() && event.contains("app") &&
           event["app"].is_string() && event.contains("user") && event["user"].is_object() &&
           event["user"].contains("info") && event["user"]["info"].is_object() && event["user"].contains("ids") &&
           event["user"]["ids"].is_object() && event.contains("data") && event["data"].is_object() &&
           (!event.contains("request_timestamp") || event["request_timestamp"].is_number());
}

// What is kept of an event: a push token it carries only as its digest
// (the token addresses the phone; its digest tells tokens apart).
void digestPushTokens(json& value) {
    if (value.is_array()) {
        for (auto& item : value) digestPushTokens(item);
        return;
    }
    if (!value.is_object()) return;
    for (auto it = value.begin(); it != value.end(); ++it) {
        auto& member = it.value();
        const auto* text = member.get_ptr<const std::string*>();
        if (it.key() == "push_token" && text && *text != "undefined" && !text->starts_with("sha256:")) {
            std::string digest = "sha256:" + digestHex(*text);
            member = std::move(digest);
        } else {
            digestPushTokens(member);
        }
    }
}

std::string keptEvent(json event) {
    digestPushTokens(event);
    return event.dump();
}

double nowSecondsEvents() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Response receive(const Request& request, Sandbox& sandbox) {
    if (auto scripted = Response::scripted(sandbox.setting(answerPrefix + request.path))) return *scripted;

    const auto requestId = request.header("Quillet-Request-Id");
    if (!requestId || !isUUID(*requestId)) return refusalEvents(400, 604, "Malformed Id request");
    const auto signature = request.header("Quillet-Signature");
    if (request.header("Quillet-Protocol") != std::optional<std::string>("Sha512") || !signature ||
        !request.header("Quillet-Timestamp")) {
        return refusalEvents(400, 603, "Invalid Quillet signature");
    }
    const std::string expected = expectedSignatureEvents(request, sandbox);
    if (expected.size() != signature->size() ||
        CRYPTO_memcmp(expected.data(), signature->data(), expected.size()) != 0) {
        return refusalEvents(400, 603, "Invalid Quillet signature");
    }
    bool replayed = false;
    sandbox.database().transaction([&] {
        if (sandbox.database().queryOne("SELECT 1 FROM nimbl_requests WHERE request_id = ?", {*requestId})) {
            replayed = true;
            return;
        }
        sandbox.database().execute("INSERT INTO nimbl_requests (request_id, received_at) VALUES (?, ?)",
                                   {*requestId, nowSecondsEvents()});
    });
    if (replayed) return refusalEvents(400, 601, "Replay detected");

    if (request.header("Content-Encoding") != std::optional<std::string>("gzip")) {
        return refusalEvents(422, 102, "The body must be gzip-compressed JSON");
    }
    const auto inflated = gunzip(request.body);
    const json body = inflated ? json::parse(*inflated, nullptr, false) : json();
    if (!body.is_object()) return refusalEvents(422, 102, "The body must be gzip-compressed JSON");
    if (!body.contains("events") || !body["events"].is_array()) return refusalEvents(422, 100, "events");
    for (const auto& event : body["events"]) {
        if (!isValidEvent(event)) return refusalEvents(422, 101, "Every event needs type, id, timestamp, app, user and data");
    }

    const double received = nowSecondsEvents();
    const std::string clientId = request.header("Nimbl-Client-ID").value_or("");
    double requestTime = received;
    sandbox.database().transaction([&] {
        for (const auto& event : body["events"]) {
            if (event.contains("request_timestamp")) requestTime = event["request_timestamp"].get<double>();
            sandbox.database().execute(
                "INSERT OR IGNORE INTO nimbl_events (id, type, app, client_id, tester, timestamp, request_timestamp, "
                "event, received_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {event["id"].get<std::string>(), event["type"].get<std::string>(), event["app"].get<std::string>(),
                 clientId, request.header("Nimbl-Tester").value_or(""), event["timestamp"].get<double>(),
                 event.contains("request_timestamp") ? Database::Value(event["request_timestamp"].get<double>())
                                                     : Database::Value(nullptr),
                 keptEvent(event), received});
        }
    });
    const auto newest =
        sandbox.database().queryOne("SELECT MAX(timestamp) FROM nimbl_events WHERE client_id = ?", {clientId});
    double lastEventTimestamp = 0;
    if (newest && !Database::isNull((*newest)[0])) {
        const auto& value = (*newest)[0];
        lastEventTimestamp = std::holds_alternative<double>(value) ? std::get<double>(value)
                                                                   : static_cast<double>(Database::integer(value));
    }
    return Response::json(200, json{{"delta", received - requestTime}, {"last_event_timestamp", lastEventTimestamp}}.dump());
}

void migrateEvents(Sandbox& sandbox) {
    sandbox.database().execute(
        "CREATE TABLE IF NOT EXISTS nimbl_events (id TEXT PRIMARY KEY, type TEXT NOT NULL, app TEXT NOT NULL, "
        "client_id TEXT NOT NULL, tester TEXT NOT NULL, timestamp REAL NOT NULL, request_timestamp REAL, "
        "event TEXT NOT NULL, received_at REAL NOT NULL)");
    sandbox.database().execute(
        "CREATE TABLE IF NOT EXISTS nimbl_requests (request_id TEXT PRIMARY KEY, received_at REAL NOT NULL)");
    // Events stored by earlier builds keep push tokens in the clear (those
    // kept since hold only digests, and are not read again at each start).
    auto& db = sandbox.database();
    db.transaction([&] {
        for (const auto& row : db.query("SELECT id, event FROM nimbl_events WHERE event LIKE '%push_token%' "
                                       "AND event NOT LIKE '%\"push_token\":\"sha256:%'")) {
            auto event = json::parse(Database::text(row[1]), nullptr, false);
            if (event.is_discarded()) continue;
            const auto kept = keptEvent(event);
            if (kept != Database::text(row[1])) {
                db.execute("UPDATE nimbl_events SET event = ? WHERE id = ?", {kept, Database::text(row[0])});
            }
        }
    });
}

void installEvents(Router& router) {
    router.add("POST", "/v4/events", receive);
    router.add("POST", "/{lane}/v4/events", receive);
}

QUORVO_SANDBOX_ROUTES("events", migrateEvents, installEvents);

}  // namespace
}  // namespace quorvo::sandbox
