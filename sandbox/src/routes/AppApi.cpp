// The app API's users, sessions, token checks and envelopes, and the legacy
// command endpoint "/api/".
#include "routes/AppApi.hpp"

#include <openssl/rand.h>

#include <map>
#include <mutex>
#include <stdexcept>

#include "Digests.hpp"
#include "Encoding.hpp"
#include "sandbox/Router.hpp"

namespace quorvo::sandbox::appapi {
namespace {

// These codes go into the JSON body, apart from the HTTP status: a refused session is status 401
// with code 1000, while a legacy failure carries its code under status 200.
constexpr int invalidSessionCode = 1000;
constexpr int invalidActivationTokenCode = 106;
constexpr int consentCode = 451;
constexpr int unknownCommandCode = 1;

// `mutex` guards `commands`. std::less<> lets find() take a string_view without building a string.
struct CommandRegistry {
    std::mutex mutex;
    std::map<std::string, LegacyCommand, std::less<>> commands;
};

// Built on first use, so a command registered during static initialization finds it ready,
// whatever the order of the source files.
CommandRegistry& registry() {
    static CommandRegistry r;
    return r;
}

// Hands out a copy, so the handler runs after the lock is released and may itself register a
// command without a deadlock.
std::optional<LegacyCommand> command(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.commands.find(name);
    if (it == r.commands.end()) return std::nullopt;
    return it->second;
}

std::string randomToken() { return randomHex(32); }

// Each placement looks in one place only; a token sent elsewhere counts as missing.
std::optional<std::string> presentedToken(const Request& request, TokenPlacement placement) {
    switch (placement) {
        case TokenPlacement::query: return request.queryValue("token");
        case TokenPlacement::legacyQuery: return request.queryValue("activation_token");
        case TokenPlacement::form: return request.formValue("session[token]");
    }
    return std::nullopt;
}

Response refused(TokenPlacement placement) {
    if (placement == TokenPlacement::legacyQuery) {
        return legacyFail(invalidActivationTokenCode, "Invalid activation token");
    }
    return errorReply(401, invalidSessionCode, "Session is not valid");
}

void migrateAppApi(Sandbox& sandbox) {
    auto& db = sandbox.database();
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_users ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " phone_number TEXT NOT NULL UNIQUE,"
        " consent_required INTEGER NOT NULL DEFAULT 0)");
    // A session is kept as the digest of its token (SHA-256: the token is 256
    // random bits); data folders made before keep their sessions, digested.
    const bool clearTokens =
        db.queryOne("SELECT 1 FROM pragma_table_info('app_sessions') WHERE name = 'token'").has_value();
    // The old table has to move away first: CREATE TABLE IF NOT EXISTS would otherwise find the
    // name taken and leave the old columns in place.
    if (clearTokens) db.execute("ALTER TABLE app_sessions RENAME TO app_sessions_in_the_clear");
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_sessions ("
        " token_digest TEXT PRIMARY KEY,"
        " user_id INTEGER NOT NULL REFERENCES app_users(id) ON DELETE CASCADE)");
    if (clearTokens) {
        for (const auto& row : db.query("SELECT token, user_id FROM app_sessions_in_the_clear")) {
            db.execute("INSERT OR IGNORE INTO app_sessions (token_digest, user_id) VALUES (?, ?)",
                       {digestHex(Database::text(row[0])), row[1]});
        }
        db.execute("DROP TABLE app_sessions_in_the_clear");
    }
    // The legal documents' current version, and the version each user accepted
    // (no row: the first). Made here: every token check reads them.
    db.execute("CREATE TABLE IF NOT EXISTS app_legal_versions (id INTEGER PRIMARY KEY CHECK (id = 1), version INTEGER NOT NULL)");
    // Runs at each migration, but a version already stored stays: if it stands at 3, the row with
    // id 1 exists and this insert is ignored.
    db.execute("INSERT OR IGNORE INTO app_legal_versions (id, version) VALUES (1, 1)");
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_legal_acceptances ("
        " user_id INTEGER PRIMARY KEY REFERENCES app_users(id) ON DELETE CASCADE,"
        " version INTEGER NOT NULL)");
    // Comes last because createUser writes to the users and acceptances and reads the current
    // version. The lookup keeps a second run from breaking the UNIQUE phone number.
    if (sandbox.options().seedDemoData && !userWithPhoneNumber(sandbox, std::string(demoPhoneNumber))) {
        createUser(sandbox, std::string(demoPhoneNumber));
    }
}

Response legacyEndpoint(const Request& request, Sandbox& sandbox) {
    const auto name = request.queryValue("command");
    const auto found = name ? command(*name) : std::nullopt;
    // A missing command, an unknown one and one registered without a handler get the same reply.
    if (!found || !found->handle) return legacyFail(unknownCommandCode, "Unknown command");
    std::optional<Caller> caller;
    if (found->requiresSession) {
        auto checked = authenticate(request, sandbox, TokenPlacement::legacyQuery);
        // The refusal goes out as authenticate made it: a bad token as a legacy failure under
        // status 200, missing consent as status 451. A command that needs no session gets an empty
        // caller, even if a token was sent.
        if (auto* reply = std::get_if<Response>(&checked)) return std::move(*reply);
        caller = std::get<Caller>(std::move(checked));
    }
    return found->handle(request, sandbox, caller);
}

void installAppApi(Router& router) { router.add("*", "/api/", legacyEndpoint); }

QUORVO_SANDBOX_ROUTES("appapi", migrateAppApi, installAppApi);

}  // namespace

// Gives either the caller or the finished reply to send instead. The token is digested before the
// lookup, since the table holds digests only; the Caller carries the token itself, which
// deleteSession needs.
std::variant<Caller, Response> authenticate(const Request& request, Sandbox& sandbox, TokenPlacement placement) {
    const auto token = presentedToken(request, placement);
    if (!token || token->empty()) return refused(placement);
    const auto row = sandbox.database().queryOne(
        "SELECT u.id, u.consent_required FROM app_sessions s JOIN app_users u ON u.id = s.user_id"
        " WHERE s.token_digest = ?",
        {digestHex(*token)});
    if (!row) return refused(placement);
    const auto userId = Database::integer((*row)[0]);
    // Either reason is enough: with the flag at 0, a user who accepted version 1 is still refused
    // once version 2 is current. The session stays in the table and works again after consent.
    if (Database::integer((*row)[1]) != 0 || isBehindLegalVersion(sandbox, userId)) {
        return errorReply(451, consentCode, "Consent required");
    }
    return Caller{userId, *token};
}

// The phone number must be new, as the column is UNIQUE. Without the acceptance below, the user
// would count as having accepted version 1 and be refused at once when the current version is 3.
std::int64_t createUser(Sandbox& sandbox, const std::string& phoneNumber) {
    auto& db = sandbox.database();
    db.execute("INSERT INTO app_users (phone_number) VALUES (?)", {phoneNumber});
    const auto id = db.lastInsertRowId();
    // A new user signs up with the documents of the day.
    acceptCurrentLegalVersion(sandbox, id);
    return id;
}

// No acceptance row counts as version 1: against a current version of 1 that is not behind,
// against 2 it is.
bool isBehindLegalVersion(Sandbox& sandbox, std::int64_t userId) {
    auto row = sandbox.database().queryOne(
        "SELECT COALESCE((SELECT version FROM app_legal_acceptances WHERE user_id = ?), 1)"
        " < (SELECT version FROM app_legal_versions WHERE id = 1)",
        {userId});
    return row && Database::integer((*row)[0]) != 0;
}

// Reads and writes the version in one statement, so it can't change in between. The user's earlier
// acceptance is replaced, leaving one row per user.
void acceptCurrentLegalVersion(Sandbox& sandbox, std::int64_t userId) {
    sandbox.database().execute(
        "INSERT OR REPLACE INTO app_legal_acceptances (user_id, version)"
        " SELECT ?, version FROM app_legal_versions WHERE id = 1",
        {userId});
}

std::optional<std::int64_t> userWithPhoneNumber(Sandbox& sandbox, const std::string& phoneNumber) {
    auto row = sandbox.database().queryOne("SELECT id FROM app_users WHERE phone_number = ?", {phoneNumber});
    if (!row) return std::nullopt;
    return Database::integer((*row)[0]);
}

// The returned token can't be read back later, as only its digest is stored. Earlier sessions of
// the user stay valid.
std::string createSession(Sandbox& sandbox, std::int64_t userId) {
    std::string token = randomToken();
    sandbox.database().execute("INSERT INTO app_sessions (token_digest, user_id) VALUES (?, ?)",
                               {digestHex(token), userId});
    return token;
}

// A token without a session deletes nothing.
void deleteSession(Sandbox& sandbox, const std::string& token) {
    sandbox.database().execute("DELETE FROM app_sessions WHERE token_digest = ?", {digestHex(token)});
}

// Unlike authenticate, this ignores consent, so it also finds a user who has yet to accept.
std::optional<std::int64_t> userOfSession(Sandbox& sandbox, const std::string& token) {
    auto row = sandbox.database().queryOne("SELECT user_id FROM app_sessions WHERE token_digest = ?", {digestHex(token)});
    if (!row) return std::nullopt;
    return Database::integer((*row)[0]);
}

// Clearing the flag does not let in a user who is behind the legal version; that takes
// acceptCurrentLegalVersion.
void setConsentRequired(Sandbox& sandbox, std::int64_t userId, bool required) {
    sandbox.database().execute("UPDATE app_users SET consent_required = ? WHERE id = ?",
                               {static_cast<std::int64_t>(required ? 1 : 0), userId});
}

Response errorReply(int status, int code, std::string_view message) {
    return Response::json(status, nlohmann::json{{"code", code}, {"message", message}}.dump());
}

// Anything but an object is dropped for an empty one, because setting "status" on an array or a
// string would throw. A "status" among the fields is overwritten.
Response legacyPass(nlohmann::json fields) {
    if (!fields.is_object()) fields = nlohmann::json::object();
    fields["status"] = "pass";
    return Response::json(200, fields.dump());
}

Response legacyFail(int code, std::string_view message) {
    return Response::json(200, nlohmann::json{{"status", "fail"}, {"error", {{"code", code}, {"message", message}}}}
                                   .dump());
}

// A later registration under the same name replaces the earlier one. The result is always true,
// which lets a static variable's initializer make the call.
bool registerLegacyCommand(std::string name, LegacyCommand command) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.commands.insert_or_assign(std::move(name), std::move(command));
    return true;
}

std::optional<nlohmann::json> jsonObject(const std::string& body) {
    auto parsed = platform::parseJSONDocument(body);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

bool holdsControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up are negative and would fall below 0x20: without
        // the cast, the UTF-8 text "é" (0xC3 0xA9) would count as control characters.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

std::string randomHex(std::size_t byteCount) {
    std::string bytes(byteCount, '\0');
    // A failure throws, because the buffer would otherwise go out as predictable zeros in a token.
    // OpenSSL takes the length as an int, so byteCount has to fit in one.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(byteCount)) != 1) {
        throw std::runtime_error("sandbox: no random bytes");
    }
    return hexEncode(bytes.data(), bytes.size());
}

}  // namespace quorvo::sandbox::appapi
