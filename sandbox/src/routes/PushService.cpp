// The push service: registrations of messaging tokens, the queue of each
// device's notifications, and the two requests a phone makes to it.
#include "sandbox/PushService.hpp"

#include "platform/foundation/NlohmannJSON.hpp"

#include <fmt/core.h>

#include "platform/foundation/URLCharacterSet.hpp"
#include "Digests.hpp"
#include "Encoding.hpp"
#include "routes/AppApi.hpp"
#include "sandbox/Router.hpp"

namespace quorvo::sandbox {
namespace {

/// The most notifications kept for one device that does not collect them.
constexpr std::int64_t maxQueuedPerDevice = 100;
/// The most handed out by one receive.
constexpr int maxHandedOut = 50;

void migratePushService(Sandbox& sandbox) {
    auto& db = sandbox.database();
    // The registrations (the app API's route of PUT /v3/fcm makes the same
    // table: whichever module comes first).
    db.execute("CREATE TABLE IF NOT EXISTS app_push_tokens (user_id INTEGER PRIMARY KEY, push_token TEXT NOT NULL)");
    db.execute(
        "CREATE TABLE IF NOT EXISTS push_queue (id INTEGER PRIMARY KEY AUTOINCREMENT, push_token TEXT NOT NULL,"
        " user_id INTEGER NOT NULL, payload TEXT NOT NULL)");
    db.execute("CREATE INDEX IF NOT EXISTS push_queue_token ON push_queue (push_token, id)");
    db.execute("CREATE TABLE IF NOT EXISTS push_retired_tokens (push_token TEXT PRIMARY KEY)");
    // The key each device collects with (its digest): the first phone to
    // collect for a token is the one it belongs to.
    db.execute("CREATE TABLE IF NOT EXISTS push_devices (push_token TEXT PRIMARY KEY, key_digest TEXT NOT NULL)");
}

Response refusal(int status, std::string_view reason, std::string_view message) {
    return Response::json(status, nlohmann::json{{"reason", reason}, {"message", message}}.dump());
}

/// The body's text member `key`, when the body is a JSON object holding one.
std::optional<std::string> textMember(const std::optional<nlohmann::json>& body, const char* key) {
    if (!body) return std::nullopt;
    auto it = body->find(key);
    if (it == body->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Whether `key` is the key of the phone that holds `token`: the first key
// a token is used with is kept (as a digest) and any other is refused.
bool isTheDevice(Sandbox& sandbox, const std::string& token, const std::string& key) {
    auto& db = sandbox.database();
    bool theDevice = true;
    db.transaction([&] {
        const auto digest = digestHex(key);
        const auto known = db.queryOne("SELECT key_digest FROM push_devices WHERE push_token = ?", {token});
        if (!known) db.execute("INSERT INTO push_devices (push_token, key_digest) VALUES (?, ?)", {token, digest});
        theDevice = !known || Database::text((*known)[0]) == digest;
    });
    return theDevice;
}

Response receive(const Request& request, Sandbox& sandbox) {
    const auto body = appapi::jsonObject(request.body);
    if (!body) return refusal(400, "BadPayload", "The body is not a JSON object");
    const auto token = textMember(body, "device_token");
    if (!token || !isWellFormedPushToken(*token)) {
        return refusal(400, "BadDeviceToken", "device_token must be the device token");
    }
    const auto key = textMember(body, "device_key");
    if (!key || !isWellFormedPushToken(*key)) {
        return refusal(400, "BadDeviceKey", "device_key must be the device's key");
    }
    std::int64_t after = 0;
    if (auto it = body->find("after"); it != body->end()) {
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0) {
            return refusal(400, "BadPayload", "after must be a whole number from 0");
        }
        after = it->get<std::int64_t>();
    }
    // Whoever learnt the token (the backend, an analytics report) is not the
    // phone: it collects nothing, and acknowledges nothing.
    if (!isTheDevice(sandbox, *token, *key)) {
        return refusal(403, "BadDeviceKey", "The device key is not the one of this device token");
    }
    auto& db = sandbox.database();
    db.execute("DELETE FROM push_queue WHERE push_token = ? AND id <= ?", {*token, after});
    auto list = nlohmann::json::array();
    for (const auto& queued : pendingPushes(sandbox, *token, after)) {
        list.push_back({{"id", queued.id}, {"payload", queued.payload}});
    }
    return Response::json(200, nlohmann::json{{"notifications", std::move(list)}}.dump());
}

Response unregister(const Request& request, Sandbox& sandbox) {
    const auto body = appapi::jsonObject(request.body);
    const auto token = textMember(body, "token");
    if (!token || !isWellFormedPushToken(*token)) {
        return refusal(400, "BadDeviceToken", "token must be the messaging token");
    }
    const auto key = textMember(body, "device_key");
    if (!key || !isWellFormedPushToken(*key)) {
        return refusal(400, "BadDeviceKey", "device_key must be the device's key");
    }
    // Only the phone itself turns its notifications off.
    if (!isTheDevice(sandbox, *token, *key)) {
        return refusal(403, "BadDeviceKey", "The device key is not the one of this device token");
    }
    unregisterPushToken(sandbox, *token);
    return Response::json(200, "{}");
}

void installPushService(Router& router) {
    router.add("POST", "/push/v1/receive", receive);
    router.add("POST", "/push/v1/unregister", unregister);
}

QUORVO_SANDBOX_ROUTES("push", migratePushService, installPushService);

}  // namespace

std::string_view PushRefusal::reasonText() const {
    switch (reason) {
        case Reason::badDeviceToken: return "BadDeviceToken";
        case Reason::unregistered: return "Unregistered";
        case Reason::payloadTooLarge: return "PayloadTooLarge";
        case Reason::notUTF8: return "BadPayloadEncoding";
        case Reason::notJSONObject: return "BadPayload";
        case Reason::missingAps: return "MissingAps";
    }
    return "BadPayload";
}

std::optional<PushRefusal> checkPushPayload(std::string_view payload) {
    using Reason = PushRefusal::Reason;
    if (payload.size() > maxPushPayloadBytes) {
        return PushRefusal{Reason::payloadTooLarge, fmt::format("The payload is {} bytes; the limit is {}",
                                                                payload.size(), maxPushPayloadBytes)};
    }
    if (!platform::isValidUTF8(payload)) return PushRefusal{Reason::notUTF8, "The payload is not UTF-8"};
    const auto parsed = nlohmann::json::parse(payload, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return PushRefusal{Reason::notJSONObject, "The payload is not a JSON object"};
    }
    const auto aps = parsed.find("aps");
    if (aps == parsed.end() || !aps->is_object()) {
        return PushRefusal{Reason::missingAps, "The payload has no \"aps\" object"};
    }
    return std::nullopt;
}

bool isWellFormedPushToken(std::string_view token) {
    if (token.empty() || token.size() > 512) return false;
    return token.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_:.") ==
           std::string_view::npos;
}

void registerPushToken(Sandbox& sandbox, std::int64_t userId, const std::string& token) {
    auto& db = sandbox.database();
    db.transaction([&] {
        // A phone signed in by another user now: the token is this user's
        // alone, and nothing queued for the other one reaches it.
        db.execute("DELETE FROM app_push_tokens WHERE push_token = ? AND user_id != ?", {token, userId});
        db.execute("DELETE FROM push_queue WHERE push_token = ? AND user_id != ?", {token, userId});
        db.execute("INSERT OR REPLACE INTO app_push_tokens (user_id, push_token) VALUES (?, ?)", {userId, token});
        db.execute("DELETE FROM push_retired_tokens WHERE push_token = ?", {token});
    });
}

void unregisterPushToken(Sandbox& sandbox, const std::string& token) {
    auto& db = sandbox.database();
    db.transaction([&] {
        const bool known = db.queryOne("SELECT 1 FROM app_push_tokens WHERE push_token = ?", {token}).has_value();
        db.execute("DELETE FROM app_push_tokens WHERE push_token = ?", {token});
        db.execute("DELETE FROM push_queue WHERE push_token = ?", {token});
        if (known) db.execute("INSERT OR IGNORE INTO push_retired_tokens (push_token) VALUES (?)", {token});
    });
}

std::expected<std::int64_t, PushRefusal> sendPush(Sandbox& sandbox, const std::string& token, std::string_view payload) {
    using Reason = PushRefusal::Reason;
    if (auto refused = checkPushPayload(payload)) return std::unexpected(*refused);
    if (!isWellFormedPushToken(token)) return std::unexpected(PushRefusal{Reason::badDeviceToken, "The token is not a device token"});
    auto& db = sandbox.database();
    std::optional<std::int64_t> id;
    std::optional<PushRefusal> refused;
    db.transaction([&] {
        const auto owner = db.queryOne("SELECT user_id FROM app_push_tokens WHERE push_token = ?", {token});
        if (!owner) {
            refused = db.queryOne("SELECT 1 FROM push_retired_tokens WHERE push_token = ?", {token})
                          ? PushRefusal{Reason::unregistered, "The token is no longer registered"}
                          : PushRefusal{Reason::badDeviceToken, "The token was never registered"};
            return;
        }
        db.execute("INSERT INTO push_queue (push_token, user_id, payload) VALUES (?, ?, ?)",
                   {token, Database::integer((*owner)[0]), std::string(payload)});
        id = db.lastInsertRowId();
        db.execute("DELETE FROM push_queue WHERE push_token = ? AND id <= ?", {token, *id - maxQueuedPerDevice});
    });
    if (refused) return std::unexpected(*refused);
    return *id;
}

std::string eventPayload(std::string_view eventType, const std::optional<std::string>& callID) {
    std::string_view body = "Open Quorvo to see it.";
    if (eventType == "new_recording") body = "Your call is in your library.";
    else if (eventType == "new_transcription") body = "Tap to read the transcript of your call.";
    else if (eventType == "calendar_events_synced") body = "Your meetings are in the calendar.";
    nlohmann::json payload{{"aps", {{"alert", {{"body", body}}}, {"sound", "default"}, {"mutable-content", 1}}},
                           {"event_type", eventType}};
    if (callID) payload["call_id"] = *callID;
    return payload.dump();
}

int notifyUser(Sandbox& sandbox, std::int64_t userId, std::string_view eventType,
               const std::optional<std::string>& callID) {
    const auto row = sandbox.database().queryOne("SELECT push_token FROM app_push_tokens WHERE user_id = ?", {userId});
    if (!row) return 0;
    return sendPush(sandbox, Database::text((*row)[0]), eventPayload(eventType, callID)) ? 1 : 0;
}

std::vector<QueuedPush> pendingPushes(Sandbox& sandbox, const std::string& token, std::int64_t after) {
    std::vector<QueuedPush> list;
    // Only what was queued for the user who holds the token now.
    for (const auto& row : sandbox.database().query(
             "SELECT q.id, q.payload FROM push_queue q JOIN app_push_tokens t"
             " ON t.push_token = q.push_token AND t.user_id = q.user_id"
             " WHERE q.push_token = ? AND q.id > ? ORDER BY q.id LIMIT ?",
             {token, after, static_cast<std::int64_t>(maxHandedOut)})) {
        list.push_back({Database::integer(row[0]), Database::text(row[1])});
    }
    return list;
}

}  // namespace quorvo::sandbox
