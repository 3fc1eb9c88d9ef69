#pragma once
// The sandbox as the push service between the backend and the phones. The
// app registers its messaging token with the app API (PUT /v3/fcm); the
// backend addresses a user's notifications to the token that user's app
// registered last, and the phone that holds the token collects them.
//
//   auto queued = sandbox::notifyUser(sandbox, userId, "new_recording", callID);   // 1: one phone holds it
//
// Device side, over HTTPS:
//   POST /push/v1/register    {}   {"device_token": TOKEN, "device_key": KEY}:
//        the device's address at the push service (32 random bytes as hex)
//        and, with it, the key that proves the device holds it (derived from
//        the token under the service's secret, so the service keeps neither
//        in the clear). No one can hold a token before its phone: both come
//        in one answer, to the phone alone.
//   POST /push/v1/receive     {"device_token": TOKEN, "device_key": KEY, "after": N}
//        {"notifications": [{"id": N, "payload": TEXT}, ...]}: what is queued
//        for the token after N (the phone says which ones it has); those up
//        to N are forgotten. A token the service did not issue is refused
//        (400 "BadDeviceToken"), a key that is not the token's too (403
//        "BadDeviceKey"), so that knowing a token (the backend and the
//        analytics reports do) does not let anyone read or drop that phone's
//        notifications.
//   POST /push/v1/unregister  {"token": TOKEN, "device_key": KEY}   {}: the
//        messaging library deletes its registration (the user signed out);
//        nothing more is queued for it, and what was queued is dropped. Only
//        with the token's key.
//
// App side: PUT /v3/fcm {"push_token": TOKEN, "device_proof": PROOF} gives the
// signed-in user the token, only with the proof of the phone that holds it
// (devicePushProof: a count that grows with every proof, and an HMAC under
// the device's key of the token, the count and the session the request
// carries, so that a proof seen once is good for no other session and no
// second time). A token belongs to one user: registered by another user
// (from that phone) it moves to that one, and what was queued for the first
// user is no longer handed out. A user's account removal drops the user's
// registration and queue.
//
// The tables keep only digests of tokens (SHA-256), and no key.
//
// Threading: like the database, any thread (its lock).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox {

/// The largest payload the push service takes, in bytes.
inline constexpr std::size_t maxPushPayloadBytes = 4096;

/// Why the push service refused a notification, with the reason text it
/// answers ("BadDeviceToken", ...).
struct PushRefusal {
    enum class Reason { badDeviceToken, unregistered, payloadTooLarge, notUTF8, notJSONObject, missingAps };
    Reason reason;
    std::string message;

    std::string_view reasonText() const;
};

/// The payload's refusal: over the size limit, not UTF-8, not a JSON object,
/// or without an "aps" object. Nothing when the push service takes it.
std::optional<PushRefusal> checkPushPayload(std::string_view payload);

/// A device token as the push service issues it (and the messaging library
/// passes it on): 64 lower-case hexadecimal digits.
bool isWellFormedPushToken(std::string_view token);

/// A device the push service issued a token to.
struct PushDevice {
    std::string token;
    std::string key;
};
/// Issues a new token and its key (what POST /push/v1/register answers).
PushDevice registerPushDevice(Sandbox& sandbox);
/// The key of a token the service issued, or nothing.
std::optional<std::string> pushDeviceKey(Sandbox& sandbox, const std::string& token);

/// The device's proof that it holds `token`, for the request of `session`:
/// "COUNT.HMAC" (HMAC-SHA-256 under the key, lower-case hex, of "fcm:",
/// the token, ":", the count, ":" and the session token).
std::string devicePushProof(std::string_view key, std::string_view token, std::int64_t count,
                            std::string_view session);

/// Why a registration with a proof was refused.
enum class PushProofRefusal { unknownToken, badProof, replayed };
/// Registers `token` for the user when `proof` shows the phone that holds
/// it asked, for `session` (its count above every earlier one's).
std::optional<PushProofRefusal> registerPushTokenWithProof(Sandbox& sandbox, std::int64_t userId,
                                                           const std::string& token, const std::string& proof,
                                                           const std::string& session);
/// Registers `token` for the user (replacing the user's earlier one, and
/// taking it from any other user): the backend's own step once the proof
/// was checked.
void registerPushToken(Sandbox& sandbox, std::int64_t userId, const std::string& token);
/// Creates the push tables when missing (the account routes need them too).
void migratePushTables(Database& db);
/// Forgets the token's registration and its queue.
void unregisterPushToken(Sandbox& sandbox, const std::string& token);

/// Queues a payload for the device that holds `token`: the queue's id, or
/// why it was refused (a token never registered, a token deleted, a
/// payload the service does not take).
std::expected<std::int64_t, PushRefusal> sendPush(Sandbox& sandbox, const std::string& token,
                                                  std::string_view payload);

/// The payload the backend sends for an event: "aps" with the alert (its
/// body) marked for the app's notification service extension,
/// "event_type" and "call_id" (when given).
std::string eventPayload(std::string_view eventType, const std::optional<std::string>& callID);

/// Sends the event's notification to the user's registered token: how many
/// phones it was queued for (0 when the user has none registered).
int notifyUser(Sandbox& sandbox, std::int64_t userId, std::string_view eventType,
               const std::optional<std::string>& callID = std::nullopt);

struct QueuedPush {
    std::int64_t id = 0;
    std::string payload;
};
/// What the device that holds `token` receives after `after`.
std::vector<QueuedPush> pendingPushes(Sandbox& sandbox, const std::string& token, std::int64_t after = 0);

}  // namespace quorvo::sandbox
