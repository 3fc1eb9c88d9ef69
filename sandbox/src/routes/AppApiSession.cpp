// Sessions of the app API: activation codes by voice call or SMS (the demo
// phone is "sent" the demo code kept in app_demo_codes, any other phone a
// random code of its own, sent to the phone's inbox and kept in
// app_activation_codes as a digest; see SmsCodes.hpp), their verification
// (five checks a code; a code older than ten minutes of the sandbox's
// monotonic time answered 410 and forgotten), the login with a code and the
// identity-token login (the identity provider's tokens are good for an hour
// of the same time; the demo phone's documented token always). Sends and
// wrong codes are limited (SmsCodes.hpp): past a limit the answer is 429
// {"code":429,"message"} with Retry-After, the wait, when waiting helps.
// Codes and identity tokens are kept as digests. Replies follow the real
// service: a login answers the bare token text, the other two {"token"}.
#include "platform/foundation/NlohmannJSON.hpp"

#include "Digests.hpp"
#include "routes/AppApi.hpp"
#include "routes/SmsCodes.hpp"
#include "sandbox/Router.hpp"

namespace quorvo::sandbox::appapi {
namespace {

constexpr const char* demoIdentityToken = "sandbox-demo-id-token";
constexpr std::string_view expiredCodeMessage = "The code has expired, ask for a new one";
constexpr std::string_view tooManyAttemptsMessage = "Too many attempts, try again later";
constexpr std::string_view spentCodeMessage = "Too many attempts, ask for a new code";
/// How long the identity provider's tokens are good for.
constexpr std::int64_t identityTokenLifetimeSeconds = 3600;

void migrateAppApiSession(Sandbox& sandbox) {
    auto& db = sandbox.database();
    smscodes::migrate(db);
    // Tokens of data folders made before they were kept as digests go.
    if (db.queryOne("SELECT 1 FROM pragma_table_info('app_identity_tokens') WHERE name = 'id_token'")) {
        db.execute("DROP TABLE app_identity_tokens");
    }
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_identity_tokens ("
        " token_digest TEXT PRIMARY KEY, phone_number TEXT NOT NULL, issued_at INTEGER)");
    // Their hour runs on the monotonic time of the start that issued them,
    // which means nothing now: tokens of an earlier start go.
    db.execute("DELETE FROM app_identity_tokens WHERE issued_at IS NOT NULL");
    // The documented token of the demo phone does not expire (issued_at
    // null), as its documented code does not change.
    db.execute("INSERT OR IGNORE INTO app_identity_tokens (token_digest, phone_number) VALUES (?, ?)",
               {digestHex(demoIdentityToken), std::string(demoPhoneNumber)});
}

std::optional<std::string> textFieldAppApiSession(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// A login after the onboarding's consent (kept for the number while signed
// out) counts it when it names the current documents.
std::string sessionFor(Sandbox& sandbox, const std::string& phoneNumber) {
    auto user = userWithPhoneNumber(sandbox, phoneNumber);
    const auto id = user ? *user : createUser(sandbox, phoneNumber);
    auto consent = sandbox.database().queryOne("SELECT pp_hash, tos_hash FROM app_consents WHERE phone_number = ?",
                                               {phoneNumber});
    if (consent && !Database::isNull((*consent)[0]) && !Database::isNull((*consent)[1]) &&
        matchesCurrentLegalDocuments(sandbox, Database::text((*consent)[0]), Database::text((*consent)[1]))) {
        setConsentRequired(sandbox, id, false);
        acceptCurrentLegalVersion(sandbox, id);
    }
    return createSession(sandbox, id);
}

Response tooManyAttempts(const smscodes::Refusal& refusal) {
    auto reply = errorReply(429, 429, refusal.scope == smscodes::Refusal::Scope::code ? spentCodeMessage
                                                                                        : tooManyAttemptsMessage);
    smscodes::addRetryAfter(reply, refusal);
    return reply;
}

Response requestCode(const Request& request, Sandbox& sandbox) {
    const auto channel = request.pathParameters.at("channel");
    if (channel != "call" && channel != "sms") return errorReply(404, 404, "Not found");
    // As the identity provider: a code goes only to a number that exists, so
    // a wrongly composed one fails instead of making an account.
    const auto canonical = smscodes::canonicalPhoneNumber(request.pathParameters.at("phone"));
    if (!canonical || !smscodes::isValidE164Number(*canonical)) return Response::text(400, "Invalid phone number");
    const auto& phone = *canonical;
    auto& db = sandbox.database();
    const auto now = smscodes::nowSeconds(sandbox);
    if (auto refused = smscodes::sendRefusal(sandbox, "appapi", phone, request, now)) return tooManyAttempts(*refused);
    smscodes::countSend(sandbox, "appapi", phone, request, now);
    // The demo phone always gets the demo code; any other phone its own.
    const std::string code = smscodes::codeFor(sandbox, phone);
    // Issue order is kept in this sandbox's own table; no counter is shared
    // between sandboxes.
    auto last = db.queryOne("SELECT COALESCE(MAX(issued), 0) FROM app_activation_codes");
    const std::int64_t issued = (last ? Database::integer((*last)[0]) : 0) + 1;
    db.execute(
        "INSERT OR REPLACE INTO app_activation_codes"
        " (phone_number, code_digest, channel, issued, sent_at, checks, requested_by) VALUES (?, ?, ?, ?, ?, 0, ?)",
        {phone, smscodes::codeDigest(sandbox, code), channel, issued, now, request.clientAddress});
    smscodes::send(sandbox, channel == "sms" ? "the app API (SMS)" : "the app API (call)", phone, code);
    return Response::text(200, "");
}

void signedIn(Sandbox& sandbox, const std::string& phone) {
    sandbox.database().execute("DELETE FROM app_activation_codes WHERE phone_number = ?", {phone});
    sandbox.forgetDeliveredCode(phone);
}

Response verifyCode(const Request& request, Sandbox& sandbox) {
    const auto phone =
        smscodes::canonicalPhoneNumber(request.pathParameters.at("phone")).value_or(request.pathParameters.at("phone"));
    auto body = jsonObject(request.body);
    auto code = body ? textFieldAppApiSession(*body, "code") : std::nullopt;
    if (!code) return errorReply(400, 400, "Missing code");
    auto& db = sandbox.database();
    const auto now = smscodes::nowSeconds(sandbox);
    if (auto refused = smscodes::clientRefusal(db, request, now)) return tooManyAttempts(*refused);
    auto row = db.queryOne("SELECT code_digest, sent_at, checks FROM app_activation_codes WHERE phone_number = ?",
                           {phone});
    if (row && smscodes::isExpired(Database::integer((*row)[1]), now)) {
        db.execute("DELETE FROM app_activation_codes WHERE phone_number = ?", {phone});
        return errorReply(410, 410, std::string(expiredCodeMessage));
    }
    if (row && smscodes::isSpent(Database::integer((*row)[2]))) {
        return tooManyAttempts({smscodes::Refusal::Scope::code});
    }
    if (!row || !equalInConstantTime(Database::text((*row)[0]), smscodes::codeDigest(sandbox, *code))) {
        // A wrong code is the code's check; with no code out, the client's alone.
        if (row) db.execute("UPDATE app_activation_codes SET checks = checks + 1 WHERE phone_number = ?", {phone});
        smscodes::countClientFailure(db, request, now);
        return errorReply(401, 401, "Invalid activation code");
    }
    signedIn(sandbox, phone);
    return Response::json(200, nlohmann::json{{"token", sessionFor(sandbox, phone)}}.dump());
}

// A code logs in the one phone it was issued for; the demo code only the
// demo phone. The code names no number, so a wrong one counts against the
// client and in all; past the limit in all, a code is taken only from the
// address it was asked from.
Response login(const Request& request, Sandbox& sandbox) {
    auto body = jsonObject(request.body);
    auto code = body ? textFieldAppApiSession(*body, "code") : std::nullopt;
    if (!code) return errorReply(400, 400, "Missing code");
    auto& db = sandbox.database();
    const auto now = smscodes::nowSeconds(sandbox);
    if (auto refused = smscodes::clientRefusal(db, request, now)) return tooManyAttempts(*refused);
    auto rows = db.query(
        "SELECT phone_number, sent_at, checks, requested_by FROM app_activation_codes WHERE code_digest = ?",
        {smscodes::codeDigest(sandbox, *code)});
    const bool matches =
        rows.size() == 1 && !(*code == smscodes::demoCode(db) && Database::text(rows.front()[0]) != demoPhoneNumber);
    if (auto refused = smscodes::inAllRefusal(db, now)) {
        if (!matches || Database::text(rows.front()[3]) != request.clientAddress) {
            smscodes::countClientFailure(db, request, now);
            return tooManyAttempts(*refused);
        }
    }
    if (!matches) {
        smscodes::countClientFailure(db, request, now);
        smscodes::countInAllFailure(db, now);
        return errorReply(401, 401, "Invalid code");
    }
    const auto phone = Database::text(rows.front()[0]);
    if (smscodes::isExpired(Database::integer(rows.front()[1]), now)) {
        db.execute("DELETE FROM app_activation_codes WHERE phone_number = ?", {phone});
        return errorReply(410, 410, std::string(expiredCodeMessage));
    }
    if (smscodes::isSpent(Database::integer(rows.front()[2]))) return tooManyAttempts({smscodes::Refusal::Scope::code});
    signedIn(sandbox, phone);
    return Response::text(200, sessionFor(sandbox, phone));
}

Response loginWithIdentityToken(const Request& request, Sandbox& sandbox) {
    auto body = jsonObject(request.body);
    auto idToken = body ? textFieldAppApiSession(*body, "id_token") : std::nullopt;
    if (!idToken) return errorReply(400, 400, "Missing id_token");
    auto& db = sandbox.database();
    const auto now = smscodes::nowSeconds(sandbox);
    if (auto refused = smscodes::clientRefusal(db, request, now)) return tooManyAttempts(*refused);
    auto row = db.queryOne("SELECT phone_number, issued_at FROM app_identity_tokens WHERE token_digest = ?",
                           {digestHex(*idToken)});
    if (!row) {
        smscodes::countClientFailure(db, request, now);
        return errorReply(401, 401, "Invalid identity token");
    }
    if (!Database::isNull((*row)[1]) && now - Database::integer((*row)[1]) >= identityTokenLifetimeSeconds) {
        db.execute("DELETE FROM app_identity_tokens WHERE token_digest = ?", {digestHex(*idToken)});
        return errorReply(401, 401, "Invalid identity token");
    }
    return Response::json(200, nlohmann::json{{"token", sessionFor(sandbox, Database::text((*row)[0]))}}.dump());
}

void installAppApiSession(Router& router) {
    router.add("GET", "/v3/activate/{phone}/{channel}", requestCode);
    router.add("POST", "/v3/activate/{phone}", verifyCode);
    router.add("POST", "/v3/login", login);
    router.add("POST", "/v3/login/firebase", loginWithIdentityToken);
}

QUORVO_SANDBOX_ROUTES("appapi.session", migrateAppApiSession, installAppApiSession);

}  // namespace

void storeIdentityToken(Sandbox& sandbox, const std::string& idToken, const std::string& phoneNumber) {
    sandbox.database().execute(
        "INSERT OR REPLACE INTO app_identity_tokens (token_digest, phone_number, issued_at) VALUES (?, ?, ?)",
        {digestHex(idToken), phoneNumber, smscodes::nowSeconds(sandbox)});
}
}  // namespace quorvo::sandbox::appapi
