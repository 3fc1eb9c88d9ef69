// The push service: registrations of messaging tokens, the queue of each
// device's notifications, and the two requests a phone makes to it.
#include "sandbox/PushService.hpp"

#include "platform/foundation/NlohmannJSON.hpp"

#include <fmt/core.h>
#include <openssl/rand.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/foundation/URLCharacterSet.hpp"
#include "Digests.hpp"
#include "Encoding.hpp"
#include "platform/foundation/AtomicFile.hpp"
#include "routes/AppApi.hpp"
#include "sandbox/Router.hpp"

namespace quorvo::sandbox {
namespace {

/// The most notifications kept for one device that does not collect them.
constexpr std::int64_t maxQueuedPerDevice = 100;
/// The most handed out by one receive.
constexpr int maxHandedOut = 50;

/// The service's secret that device keys are derived from: 32 random bytes
/// in the data folder (readable by the user alone), made at the first start
/// (the migration), read once a data folder and kept for the process.
std::string pushSecret(Sandbox& sandbox) {
    // Both statics belong to the process, so each Sandbox in it shares them, with one entry for
    // each data folder. The lock is held through reading and making the secret: without it, two
    // first callers could each make one, and keys derived from the losing secret would stop
    // matching.
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::string> read;
    const auto file = sandbox.options().dataDirectory / "push-service.key";
    std::lock_guard lock(mutex);
    std::string& secret = read[file];
    // (A folder made again under the same name makes a secret of its own.)
    std::error_code missing;
    // The kept copy counts while its file is still there. An error in looking counts as a missing
    // file, since this overload of exists reports it in the error code instead of throwing.
    if (secret.size() == 32 && std::filesystem::exists(file, missing)) return secret;
    secret.clear();
    if (std::ifstream in(file, std::ios::binary); in) {
        secret.assign(std::istreambuf_iterator<char>(in), {});
    }
    // An absent file, or one of any length but 32 bytes, counts as no secret and a new one is
    // written in its place. Device keys derived from an earlier secret then stop matching.
    if (secret.size() == 32) return secret;
    secret.assign(32, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(secret.data()), 32) != 1) {
        throw std::runtime_error("no secure random bytes for the push service's secret");
    }
    // The secret is on disk before any key is derived from it, so a key handed out now can be
    // derived again after a restart.
    if (auto error = platform::writeFileAtomically(file, secret, 0600)) {
        throw std::runtime_error("cannot keep the push service's secret: " + error.message());
    }
    return secret;
}

void migratePushService(Sandbox& sandbox) {
    migratePushTables(sandbox.database());
    // The result is not needed here. The call makes the secret at the start, so that a failure to
    // make or keep it shows in the migration and not at a phone's first registration.
    pushSecret(sandbox);
}

Response refusal(int status, std::string_view reason, std::string_view message) {
    return Response::json(status, nlohmann::json{{"reason", reason}, {"message", message}}.dump());
}

/// The body's text member `key`, when the body is a JSON object holding one.
std::optional<std::string> textMember(const std::optional<nlohmann::json>& body, const char* key) {
    // No body is treated like a missing member, so a caller may pass on the result of jsonObject
    // unchecked, as unregister does.
    if (!body) return std::nullopt;
    auto it = body->find(key);
    if (it == body->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Whether `key` is the key of the phone the service issued `token` to.
std::optional<Response> refuseAsDevice(Sandbox& sandbox, const std::string& token, const std::string& key) {
    const auto expected = pushDeviceKey(sandbox, token);
    if (!expected) return refusal(400, "BadDeviceToken", "The token was not issued by this push service");
    // Compared in constant time, so that how long the answer takes does not tell how much of a
    // guessed key was right.
    if (!equalInConstantTime(*expected, key)) {
        return refusal(403, "BadDeviceKey", "The device key is not the one of this device token");
    }
    return std::nullopt;
}

Response registerDevice(const Request&, Sandbox& sandbox) {
    const auto device = registerPushDevice(sandbox);
    return Response::json(200, nlohmann::json{{"device_token", device.token}, {"device_key", device.key}}.dump());
}

Response receive(const Request& request, Sandbox& sandbox) {
    const auto body = appapi::jsonObject(request.body);
    if (!body) return refusal(400, "BadPayload", "The body is not a JSON object");
    const auto token = textMember(body, "device_token");
    if (!token || !isWellFormedPushToken(*token)) {
        return refusal(400, "BadDeviceToken", "device_token must be the device token");
    }
    const auto key = textMember(body, "device_key");
    // The key is held to the token's form, 64 lowercase hex digits. A malformed key gets 400 here,
    // and 403 is left for a well-formed key that belongs to another token.
    if (!key || !isWellFormedPushToken(*key)) {
        return refusal(400, "BadDeviceKey", "device_key must be the device's key");
    }
    // Queue ids start at 1, so without "after" nothing is acknowledged and the list starts at the
    // oldest entry.
    std::int64_t after = 0;
    if (auto it = body->find("after"); it != body->end()) {
        // A fraction such as 3.0 is not an integer to the JSON library and is refused. A whole
        // number from 2^63 up to 2^64 - 1 turns negative in the conversion to 64 signed bits, so
        // the second test refuses it.
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0) {
            return refusal(400, "BadPayload", "after must be a whole number from 0");
        }
        after = it->get<std::int64_t>();
    }
    // Whoever learnt the token (the backend, an analytics report) is not the
    // phone: it collects nothing, and acknowledges nothing.
    if (auto refused = refuseAsDevice(sandbox, *token, *key)) return *refused;
    auto& db = sandbox.database();
    // "after" acknowledges: with 12, entries up to 12 are deleted and the list starts above 12.
    // What is handed out below stays queued until a later request acknowledges it, so a phone that
    // lost the answer gets the same entries again.
    db.execute("DELETE FROM push_queue WHERE token_digest = ? AND id <= ?", {digestHex(*token), after});
    auto list = nlohmann::json::array();
    for (const auto& queued : pendingPushes(sandbox, *token, after)) {
        list.push_back({{"id", queued.id}, {"payload", queued.payload}});
    }
    return Response::json(200, nlohmann::json{{"notifications", std::move(list)}}.dump());
}

Response unregister(const Request& request, Sandbox& sandbox) {
    const auto body = appapi::jsonObject(request.body);
    // The body is not checked by itself: one that is not a JSON object has no token member and is
    // answered BadDeviceToken, where receive would say BadPayload.
    const auto token = textMember(body, "token");
    if (!token || !isWellFormedPushToken(*token)) {
        return refusal(400, "BadDeviceToken", "token must be the messaging token");
    }
    const auto key = textMember(body, "device_key");
    if (!key || !isWellFormedPushToken(*key)) {
        return refusal(400, "BadDeviceKey", "device_key must be the device's key");
    }
    // Only the phone itself turns its notifications off.
    if (auto refused = refuseAsDevice(sandbox, *token, *key)) return *refused;
    unregisterPushToken(sandbox, *token);
    return Response::json(200, "{}");
}

void installPushService(Router& router) {
    router.add("POST", "/push/v1/register", registerDevice);
    router.add("POST", "/push/v1/receive", receive);
    router.add("POST", "/push/v1/unregister", unregister);
}

QUORVO_SANDBOX_ROUTES("push", migratePushService, installPushService);

}  // namespace

std::string_view PushRefusal::reasonText() const {
    // There is no default case, so a compiler that checks switches can point out a Reason added
    // without its text. The return after the switch serves values outside the enumeration.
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
    // The size is checked first, so an oversized payload is never parsed. A payload of exactly the
    // limit passes.
    if (payload.size() > maxPushPayloadBytes) {
        return PushRefusal{Reason::payloadTooLarge, fmt::format("The payload is {} bytes; the limit is {}",
                                                                payload.size(), maxPushPayloadBytes)};
    }
    if (!platform::isValidUTF8(payload)) return PushRefusal{Reason::notUTF8, "The payload is not UTF-8"};
    // The last argument turns exceptions off: text that does not parse comes back as a discarded
    // value, which the next line tests for.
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
    // registerPushDevice relies on randomHex(32) giving this form, since pushDeviceKey turns down
    // any other. Uppercase is refused too: tokens are looked up by digest, and the same digits in
    // another case would have another digest.
    return token.size() == 64 && token.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

void migratePushTables(Database& db) {
    // Earlier builds kept tokens in the clear (and let a device make its
    // own): their registrations go, and each phone registers anew.
    for (const char* table : {"app_push_tokens", "push_queue", "push_retired_tokens", "push_devices"}) {
        if (db.queryOne("SELECT 1 FROM pragma_table_info(?) WHERE name = 'push_token'", {std::string(table)})) {
            db.execute(std::string("DROP TABLE ") + table);
        }
    }
    // With user_id as the key a user has one registered token at a time, so registering a second
    // phone replaces the first.
    db.execute("CREATE TABLE IF NOT EXISTS app_push_tokens (user_id INTEGER PRIMARY KEY, token_digest TEXT NOT NULL)");
    // AUTOINCREMENT keeps SQLite from using the id of a deleted row again. Without it, a new
    // notification could get an id that the phone has already acknowledged and would be deleted
    // unseen.
    db.execute(
        "CREATE TABLE IF NOT EXISTS push_queue (id INTEGER PRIMARY KEY AUTOINCREMENT, token_digest TEXT NOT NULL,"
        " user_id INTEGER NOT NULL, payload TEXT NOT NULL)");
    db.execute("CREATE INDEX IF NOT EXISTS push_queue_token ON push_queue (token_digest, id)");
    // Tokens that were registered once and then turned off. They let queueForDigest tell
    // "unregistered" from "never registered".
    db.execute("CREATE TABLE IF NOT EXISTS push_retired_tokens (token_digest TEXT PRIMARY KEY)");
    // The tokens the service issued, with the count of the last proof each
    // device gave (a proof must count higher than every earlier one).
    db.execute(
        "CREATE TABLE IF NOT EXISTS push_devices (token_digest TEXT PRIMARY KEY, last_proof INTEGER NOT NULL DEFAULT 0)");
}

PushDevice registerPushDevice(Sandbox& sandbox) {
    PushDevice device;
    // Draws again while the token's digest is already taken. The table holds the digest alone, so
    // the token itself cannot be read back from it.
    do {
        device.token = appapi::randomHex(32);
    } while (sandbox.database().queryOne("SELECT 1 FROM push_devices WHERE token_digest = ?", {digestHex(device.token)}));
    sandbox.database().execute("INSERT INTO push_devices (token_digest) VALUES (?)", {digestHex(device.token)});
    // This must follow the insert: pushDeviceKey returns nothing for a token that is not in
    // push_devices, and the result is dereferenced unchecked.
    device.key = *pushDeviceKey(sandbox, device.token);
    return device;
}

std::optional<std::string> pushDeviceKey(Sandbox& sandbox, const std::string& token) {
    if (!isWellFormedPushToken(token)) return std::nullopt;
    if (!sandbox.database().queryOne("SELECT 1 FROM push_devices WHERE token_digest = ?", {digestHex(token)})) {
        return std::nullopt;
    }
    // The key is not stored but derived anew from the secret and the token, so it stays the same
    // for as long as the secret does.
    return keyedDigestHex(pushSecret(sandbox), "device-key:" + token);
}

std::string devicePushProof(std::string_view key, std::string_view token, std::int64_t count,
                            std::string_view session) {
    // For count 3 the proof is "3." and then the digest, under the device key, of
    // "fcm:<token>:3:<session>". A proof therefore fits one token, one count and one session, and
    // the phone must build the very same text.
    return fmt::format("{}.{}", count, keyedDigestHex(key, fmt::format("fcm:{}:{}:{}", token, count, session)));
}

std::optional<PushProofRefusal> registerPushTokenWithProof(Sandbox& sandbox, std::int64_t userId,
                                                           const std::string& token, const std::string& proof,
                                                           const std::string& session) {
    const auto key = pushDeviceKey(sandbox, token);
    if (!key) return PushProofRefusal::unknownToken;
    const auto dot = proof.find('.');
    const auto countText = proof.substr(0, dot);
    // At most 18 digits: the largest such number, 999999999999999999, fits in 64 signed bits, so
    // stoll below cannot throw. A proof without a dot leaves the whole text in countText and is
    // refused by the first test.
    if (dot == std::string::npos || countText.empty() || countText.size() > 18 ||
        countText.find_first_not_of("0123456789") != std::string::npos) {
        return PushProofRefusal::badProof;
    }
    const std::int64_t count = std::stoll(countText);
    // The whole proof is rebuilt from the parsed number, so a count written with leading zeros,
    // such as "007", does not match the "7" in the rebuilt one.
    if (!equalInConstantTime(devicePushProof(*key, token, count, session), proof)) return PushProofRefusal::badProof;
    auto& db = sandbox.database();
    std::optional<PushProofRefusal> refused;
    // The check, the new count and the registration belong in one transaction, so that two
    // requests with the same proof cannot both find it unspent.
    db.transaction([&] {
        // A proof once seen (or one older than it) is spent.
        const auto last = db.queryOne("SELECT last_proof FROM push_devices WHERE token_digest = ?", {digestHex(token)});
        // After count 5, both 5 and 4 are refused and 6 or 9 is accepted; gaps do no harm. The
        // column starts at 0, so a device's first proof must count from 1.
        if (!last || Database::integer((*last)[0]) >= count) {
            refused = PushProofRefusal::replayed;
            return;
        }
        db.execute("UPDATE push_devices SET last_proof = ? WHERE token_digest = ?", {count, digestHex(token)});
        // registerPushToken opens a transaction of its own inside this one, so
        // Database::transaction has to allow nesting.
        registerPushToken(sandbox, userId, token);
    });
    return refused;
}

// Nothing is checked here: the caller must already know that the token is the user's, as
// registerPushTokenWithProof does by the proof.
void registerPushToken(Sandbox& sandbox, std::int64_t userId, const std::string& token) {
    auto& db = sandbox.database();
    const auto digest = digestHex(token);
    db.transaction([&] {
        // A phone signed in by another user now: the token is this user's
        // alone, and nothing queued for the other one reaches it.
        db.execute("DELETE FROM app_push_tokens WHERE token_digest = ? AND user_id != ?", {digest, userId});
        db.execute("DELETE FROM push_queue WHERE token_digest = ? AND user_id != ?", {digest, userId});
        // Replaces the user's row for an earlier token, if there is one. Entries queued under that
        // token no longer match a registration, so pendingPushes leaves them out.
        db.execute("INSERT OR REPLACE INTO app_push_tokens (user_id, token_digest) VALUES (?, ?)", {userId, digest});
        db.execute("DELETE FROM push_retired_tokens WHERE token_digest = ?", {digest});
    });
}

void unregisterPushToken(Sandbox& sandbox, const std::string& token) {
    auto& db = sandbox.database();
    const auto digest = digestHex(token);
    db.transaction([&] {
        // Read before the delete, which would make the answer false each time. A token that was
        // not registered is not retired, so sendPush goes on reporting it as never registered.
        const bool known = db.queryOne("SELECT 1 FROM app_push_tokens WHERE token_digest = ?", {digest}).has_value();
        db.execute("DELETE FROM app_push_tokens WHERE token_digest = ?", {digest});
        db.execute("DELETE FROM push_queue WHERE token_digest = ?", {digest});
        if (known) db.execute("INSERT OR IGNORE INTO push_retired_tokens (token_digest) VALUES (?)", {digest});
    });
}

namespace {

std::expected<std::int64_t, PushRefusal> queueForDigest(Sandbox& sandbox, const std::string& digest,
                                                        std::string_view payload) {
    using Reason = PushRefusal::Reason;
    if (auto refused = checkPushPayload(payload)) return std::unexpected(*refused);
    auto& db = sandbox.database();
    // The lambda's return leaves only the lambda, so its outcome is carried out in these two:
    // either refused is set or id is.
    std::optional<std::int64_t> id;
    std::optional<PushRefusal> refused;
    db.transaction([&] {
        const auto owner = db.queryOne("SELECT user_id FROM app_push_tokens WHERE token_digest = ?", {digest});
        if (!owner) {
            refused = db.queryOne("SELECT 1 FROM push_retired_tokens WHERE token_digest = ?", {digest})
                          ? PushRefusal{Reason::unregistered, "The token is no longer registered"}
                          : PushRefusal{Reason::badDeviceToken, "The token was never registered"};
            return;
        }
        // The owner's id is kept with the entry, and pendingPushes compares it with the token's
        // holder at the time of collecting.
        db.execute("INSERT INTO push_queue (token_digest, user_id, payload) VALUES (?, ?, ?)",
                   {digest, Database::integer((*owner)[0]), std::string(payload)});
        id = db.lastInsertRowId();
        // Trims the device's oldest entries: after id 250, its entries up to 150 go, and at most
        // the 100 ids from 151 to 250 remain.
        db.execute("DELETE FROM push_queue WHERE token_digest = ? AND id <= ?", {digest, *id - maxQueuedPerDevice});
    });
    if (refused) return std::unexpected(*refused);
    return *id;
}

}  // namespace

std::expected<std::int64_t, PushRefusal> sendPush(Sandbox& sandbox, const std::string& token, std::string_view payload) {
    using Reason = PushRefusal::Reason;
    // The payload is judged before the token, as the service does
    // (queueForDigest judges it for a well-formed token).
    if (!isWellFormedPushToken(token)) {
        if (auto refused = checkPushPayload(payload)) return std::unexpected(*refused);
        return std::unexpected(PushRefusal{Reason::badDeviceToken, "The token is not a device token"});
    }
    return queueForDigest(sandbox, digestHex(token), payload);
}

std::string eventPayload(std::string_view eventType, const std::optional<std::string>& callID) {
    std::string_view body = "Open Quorvo to see it.";
    if (eventType == "new_recording") body = "Your call is in your library.";
    else if (eventType == "new_transcription") body = "Tap to read the transcript of your call.";
    else if (eventType == "calendar_events_synced") body = "Your meetings are in the calendar.";
    // The JSON library makes an object of a brace list whose elements are all pairs starting with
    // a string. Hence the double braces around "body": with single ones the alert would become an
    // array of two strings.
    nlohmann::json payload{{"aps", {{"alert", {{"body", body}}}, {"sound", "default"}, {"mutable-content", 1}}},
                           {"event_type", eventType}};
    // Without a call the member is left out, not set to null.
    if (callID) payload["call_id"] = *callID;
    return payload.dump();
}

int notifyUser(Sandbox& sandbox, std::int64_t userId, std::string_view eventType,
               const std::optional<std::string>& callID) {
    const auto row = sandbox.database().queryOne("SELECT token_digest FROM app_push_tokens WHERE user_id = ?", {userId});
    // The result counts the notifications queued, 0 or 1, as a user has at most one token. A
    // refusal also gives 0, so a caller such as endCall is not stopped by a user without a phone.
    if (!row) return 0;
    return queueForDigest(sandbox, Database::text((*row)[0]), eventPayload(eventType, callID)) ? 1 : 0;
}

// Reads without deleting; receive deletes what the phone acknowledges. The oldest entries come
// first, so after a full list of 50 the phone gets the rest by passing the last id as "after".
std::vector<QueuedPush> pendingPushes(Sandbox& sandbox, const std::string& token, std::int64_t after) {
    std::vector<QueuedPush> list;
    // Only what was queued for the user who holds the token now.
    for (const auto& row : sandbox.database().query(
             "SELECT q.id, q.payload FROM push_queue q JOIN app_push_tokens t"
             " ON t.token_digest = q.token_digest AND t.user_id = q.user_id"
             " WHERE q.token_digest = ? AND q.id > ? ORDER BY q.id LIMIT ?",
             {digestHex(token), after, static_cast<std::int64_t>(maxHandedOut)})) {
        list.push_back({Database::integer(row[0]), Database::text(row[1])});
    }
    return list;
}

}  // namespace quorvo::sandbox
