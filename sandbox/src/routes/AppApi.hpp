#pragma once
// The app API of the sandbox: its users and sessions, the session-token
// checks the real service makes, its reply envelopes, and the legacy command
// endpoint "/api/" whose commands route files register by name.
//
// Token checks, as the app sends the token:
//  - query item "token" (current endpoints) and form field "session[token]":
//    a missing or unknown token is answered 401 {"code":1000,"message":...};
//  - query item "activation_token" (legacy commands): a missing or unknown
//    token is answered {"status":"fail","error":{"code":106,"message":...}};
//  - a user who still has to consent (flagged, or whose accepted version of
//    the legal documents is behind) is answered 451 {"code":451,...}.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/foundation/NlohmannJSON.hpp"

#include "sandbox/HttpTypes.hpp"
#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox::appapi {

enum class TokenPlacement {
    query,        // "token"
    legacyQuery,  // "activation_token"
    form,         // "session[token]" in a form body
};

/// The signed-in user a request belongs to.
struct Caller {
    std::int64_t userId = 0;
    std::string token;
};

/// The caller, or the reply the service gives when the token is missing,
/// unknown or belongs to a user who has to consent first.
std::variant<Caller, Response> authenticate(const Request& request, Sandbox& sandbox, TokenPlacement placement);

/// Users and sessions. A new session's token is 32 random bytes as hex;
/// the database keeps its SHA-256 digest, never the token.
std::int64_t createUser(Sandbox& sandbox, const std::string& phoneNumber);
std::optional<std::int64_t> userWithPhoneNumber(Sandbox& sandbox, const std::string& phoneNumber);
std::string createSession(Sandbox& sandbox, std::int64_t userId);
void deleteSession(Sandbox& sandbox, const std::string& token);
/// The user whose session the token is (whatever their consent); the
/// database keeps only the token's digest.
std::optional<std::int64_t> userOfSession(Sandbox& sandbox, const std::string& token);
void setConsentRequired(Sandbox& sandbox, std::int64_t userId, bool required);
/// Whether the user's accepted legal version is behind the current one.
bool isBehindLegalVersion(Sandbox& sandbox, std::int64_t userId);
/// Records that the user accepted the current legal documents.
void acceptCurrentLegalVersion(Sandbox& sandbox, std::int64_t userId);
/// Whether both hashes are those of the current documents.
bool matchesCurrentLegalDocuments(Sandbox& sandbox, const std::string& privacyPolicyHash,
                                  const std::string& termsOfServiceHash);

/// Envelopes of the current endpoints: {"code":..,"message":..}.
Response errorReply(int status, int code, std::string_view message);
/// Envelopes of the legacy commands: {"status":"pass",...fields} and
/// {"status":"fail","error":{"code":..,"message":..}}.
Response legacyPass(nlohmann::json fields = nlohmann::json::object());
Response legacyFail(int code, std::string_view message);

/// A command of "/api/", selected by the query item "command".
struct LegacyCommand {
    /// When true, the "activation_token" is checked first.
    bool requiresSession = false;
    std::function<Response(const Request&, Sandbox&, const std::optional<Caller>&)> handle;
};
/// Registers a command (route files call this at load time).
bool registerLegacyCommand(std::string name, LegacyCommand command);

/// The error codes of the app API's JSON routes: an unknown or foreign item,
/// and a malformed request.
inline constexpr int notFoundCode = 404;
inline constexpr int invalidRequestCode = 400;

/// The phone number of the seeded demo user.
inline constexpr std::string_view demoPhoneNumber = "+15555550100";
/// The phone number of the seeded user with a large library (200 calls).
inline constexpr std::string_view libraryPhoneNumber = "+15555550102";

/// Keeps an identity token the identity provider issued for the number (as
/// its digest, with the sandbox's now as its issue time).
void storeIdentityToken(Sandbox& sandbox, const std::string& idToken, const std::string& phoneNumber);

/// Spends a server code that the calendar provider issued with its tokens
/// (CalendarProvider.cpp): true once, for a code whose grant holds both
/// calendar scopes; false for an unknown, spent or narrower code.
bool redeemCalendarServerCode(Sandbox& sandbox, const std::string& serverCode);
/// A new server code of the calendar provider for `scopes` (addresses
/// separated by blanks), as a completed sign-in would give the app.
std::string issueCalendarServerCode(Sandbox& sandbox, const std::string& scopes);

/// The account's stored settings as the "/v3/account" reply carries them
/// under "values": {"account_settings":{"warning_tone":"0"|"1"}}.
nlohmann::json accountSettingsValues(Sandbox& sandbox, std::int64_t userId);
/// Whether the user's calls carry the beep tones: their stored choice, on
/// for a user who has made none.
bool beepTonesOn(Sandbox& sandbox, std::int64_t userId);

/// The body as a JSON object; nothing when it is not JSON or not an object.
std::optional<nlohmann::json> jsonObject(const std::string& body);

/// Whether a text holds a control character (U+0000 to U+001F, U+007F): a
/// list's name or a call's label may not, NUL included (JSON lets a string
/// carry any of them escaped).
bool holdsControlCharacter(std::string_view text);

/// Runs `handle` with the caller of a current endpoint (token in the query
/// item "token"), or answers the refusal.
template <class F>
Response withCaller(const Request& request, Sandbox& sandbox, F&& handle) {
    auto checked = authenticate(request, sandbox, TokenPlacement::query);
    if (auto* refused = std::get_if<Response>(&checked)) return std::move(*refused);
    return handle(std::get<Caller>(checked));
}

/// `byteCount` secure random bytes as lower-case hex.
std::string randomHex(std::size_t byteCount);

/// The identifiers of a stored call and of its one recording.
struct StoredRecording {
    std::string callID;
    std::string recordingID;
    /// The recording's audio key ("/audio/<key>.<filetype>").
    std::string audioKey;
};

/// How long an audio address stays good after it was handed out.
inline constexpr std::int64_t audioLinkLifetimeSeconds = 15 * 60;
/// The signed path of a recording's audio ("/audio/<key>.<type>?expires=...
/// &signature=..."), good for `audioLinkLifetimeSeconds` of the sandbox's
/// clock from now.
std::string signedAudioPath(Sandbox& sandbox, const std::string& audioKey, const std::string& filetype);
/// The signature of the audio file "<key>.<type>" (as the path names it,
/// decoded) with its expiry (Unix seconds).
std::string audioLinkSignature(Sandbox& sandbox, const std::string& file, std::int64_t expires);

/// An instant as the app API writes it: "yyyy-MM-ddTHH:mm:ssZ" (UTC).
std::string isoTime(std::chrono::system_clock::time_point instant);

/// Stores a phone call of the user, created at `created` ("yyyy-MM-ddTHH:mm:ssZ",
/// now when empty), with one recording of `filetype` that plays the file
/// `clip`.<filetype> of the audio folder and lasts `duration` seconds.
StoredRecording insertPhoneRecording(Sandbox& sandbox, std::int64_t userId, const std::string& clip,
                                     const std::string& audioKey, const std::string& filetype, double duration,
                                     const std::string& created = {});

}  // namespace quorvo::sandbox::appapi
