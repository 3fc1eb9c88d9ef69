// The account side of the app API: the account record, its e-mail address,
// its removal, consent to the legal documents, the lockdown state per phone
// number, the banner configuration and the push token.
//
// "/v3/account" answers a body both account readers accept: the backend's
// keys ("id", "phone_number", "email_address") and the record's own
// ("phoneNumber", "email").
#include "platform/foundation/NlohmannJSON.hpp"

#include <cctype>
#include <filesystem>
#include <vector>

#include "platform/foundation/NSPredicate.hpp"
#include "routes/AppApi.hpp"
#include "routes/RecordingAudio.hpp"
#include "routes/SmsCodes.hpp"
#include "sandbox/PushService.hpp"
#include "sandbox/Router.hpp"

namespace quorvo::sandbox::appapi {
namespace {

void migrateAppApiAccount(Sandbox& sandbox) {
    auto& db = sandbox.database();
    db.execute("CREATE TABLE IF NOT EXISTS app_account_emails (user_id INTEGER PRIMARY KEY, email TEXT NOT NULL)");
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_consents (phone_number TEXT PRIMARY KEY, pp_hash TEXT, tos_hash TEXT)");
    db.execute("CREATE TABLE IF NOT EXISTS app_lockdown (phone_digits TEXT PRIMARY KEY, locked INTEGER NOT NULL)");
    migratePushTables(db);
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_banner (id INTEGER PRIMARY KEY CHECK (id = 1),"
        " image_url TEXT, click_url TEXT, identifier TEXT, text TEXT)");
    if (sandbox.options().seedDemoData) {
        db.execute(
            "INSERT OR IGNORE INTO app_banner (id, image_url, click_url, identifier, text)"
            " VALUES (1, '/static/banner.png', 'https://example.invalid/offer', 'welcome-1', 'Welcome')");
    }
}

std::string phoneOf(Sandbox& sandbox, std::int64_t userId) {
    auto row = sandbox.database().queryOne("SELECT phone_number FROM app_users WHERE id = ?", {userId});
    return row ? Database::text((*row)[0]) : std::string();
}

Response account(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        const auto phone = phoneOf(sandbox, caller.userId);
        nlohmann::json body{{"id", std::to_string(caller.userId)}, {"phone_number", phone}, {"phoneNumber", phone}};
        auto email = sandbox.database().queryOne("SELECT email FROM app_account_emails WHERE user_id = ?",
                                                 {caller.userId});
        if (email) {
            body["email_address"] = Database::text((*email)[0]);
            body["email"] = Database::text((*email)[0]);
        }
        body["values"] = accountSettingsValues(sandbox, caller.userId);
        return Response::json(200, body.dump());
    });
}

// Everything the service keeps of a user goes with the account: its calls
// with their recordings, lists and transcripts, the audio the phone line
// recorded for it, its dial-ins and line calls, its calendar link with the
// meetings, its e-mail, settings, push token, feedback, legal acceptance and
// sessions, and what is kept under its phone number (codes, sign-in tokens,
// consent, failed code attempts). The service's own data (the access
// numbers, the lockdown list, the generated clips) stays.
Response deleteAccount(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        auto& db = sandbox.database();
        const auto phone = phoneOf(sandbox, caller.userId);
        std::vector<std::string> recordedClips;
        db.transaction([&] {
            for (const auto& row : db.query("SELECT r.clip FROM app_call_recordings r JOIN app_calls c ON c.id = r.call_id"
                                            " WHERE c.user_id = ? AND r.clip LIKE 'line-%'",
                                            {caller.userId})) {
                recordedClips.push_back(Database::text(row[0]));
            }
            const std::vector<Database::Value> user{caller.userId};
            for (const char* statement : {
                     "DELETE FROM app_transcriptions WHERE call_id IN (SELECT id FROM app_calls WHERE user_id = ?)",
                     "DELETE FROM app_call_categories WHERE call_id IN (SELECT id FROM app_calls WHERE user_id = ?)",
                     "DELETE FROM app_call_recordings WHERE call_id IN (SELECT id FROM app_calls WHERE user_id = ?)",
                     "DELETE FROM app_calls WHERE user_id = ?",
                     "DELETE FROM app_categories WHERE user_id = ?",
                     "DELETE FROM app_dial_ins WHERE user_id = ?",
                     "DELETE FROM phone_line_calls WHERE user_id = ?",
                     "DELETE FROM app_calendar_events WHERE user_id = ?",
                     "DELETE FROM app_calendar_links WHERE user_id = ?",
                     "DELETE FROM app_calendar_seeded WHERE user_id = ?",
                     "DELETE FROM app_account_emails WHERE user_id = ?",
                     "DELETE FROM app_account_settings WHERE user_id = ?",
                     "DELETE FROM app_push_tokens WHERE user_id = ?",
                     "DELETE FROM push_queue WHERE user_id = ?",
                     "DELETE FROM app_feedback WHERE user_id = ?",
                     "DELETE FROM app_legal_acceptances WHERE user_id = ?",
                     "DELETE FROM app_sessions WHERE user_id = ?",
                     "DELETE FROM app_users WHERE id = ?",
                 }) {
                db.execute(statement, user);
            }
            const std::vector<Database::Value> number{phone};
            for (const char* statement : {
                     "DELETE FROM app_activation_codes WHERE phone_number = ?",
                     "DELETE FROM identity_verifications WHERE phone_number = ?",
                     "DELETE FROM app_identity_tokens WHERE phone_number = ?",
                     "DELETE FROM app_consents WHERE phone_number = ?",
                 }) {
                db.execute(statement, number);
            }
        });
        sandbox.forgetDeliveredCode(phone);
        // The line's recordings are files of their own; the clips the seeded
        // calls share stay.
        for (const auto& clip : recordedClips) {
            if (clip.find('/') != std::string::npos || clip.starts_with('.')) continue;
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(audioDirectory(sandbox), error)) {
                if (entry.path().stem() == clip) std::filesystem::remove(entry.path(), error);
            }
        }
        return Response::json(200, "{}");
    });
}

Response updateEmail(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        auto body = jsonObject(request.body);
        if (!body) return Response::text(400, "Invalid request body");
        auto& db = sandbox.database();
        auto it = body->find("email");
        if (it == body->end()) {
            db.execute("DELETE FROM app_account_emails WHERE user_id = ?", {caller.userId});
            return Response::json(200, nlohmann::json{{"email", ""}}.dump());
        }
        // The app's own check of an address, matched whole.
        static const platform::NSPredicate pattern("SELF MATCHES %@", "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,64}");
        if (!it->is_string() || !pattern.evaluate(it->get<std::string>())) {
            return Response::text(400, "Invalid e-mail address");
        }
        const auto email = it->get<std::string>();
        db.execute("INSERT OR REPLACE INTO app_account_emails (user_id, email) VALUES (?, ?)", {caller.userId, email});
        return Response::json(200, nlohmann::json{{"email", email}}.dump());
    });
}

// Consent to the legal documents for a phone number. Signed in (a token
// that may belong to a user who has to consent), the number must be the
// user's own and the hashes those of the current documents: the user then
// has accepted the current version. Signed out (the onboarding, before the
// code is entered), the hashes are only kept for the number; the login that
// follows counts them when they match.
Response consent(const Request& request, Sandbox& sandbox) {
    auto given = request.queryValue("phone_number");
    auto body = jsonObject(request.body);
    if (!given || given->empty()) return Response::text(400, "Missing phone number");
    // The app sends the number's digits; users are kept under "+" and digits.
    const auto phone = smscodes::canonicalPhoneNumber(*given).value_or(*given);
    if (!body) return Response::text(400, "Invalid request body");
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = body->find(key);
        if (it == body->end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    const auto privacy = text("pp_hash");
    const auto terms = text("tos_hash");
    if (!privacy || !terms) return Response::text(400, "Missing pp_hash or tos_hash");
    std::optional<std::int64_t> caller;
    if (request.queryValue("token")) {
        auto checked = authenticate(request, sandbox, TokenPlacement::query);
        if (auto* refused = std::get_if<Response>(&checked)) {
            if (refused->status != 451) return std::move(*refused);
            caller = userOfSession(sandbox, *request.queryValue("token"));
            if (!caller) return errorReply(401, 401, "Session is not valid");
        } else {
            caller = std::get<Caller>(checked).userId;
        }
        if (phoneOf(sandbox, *caller) != phone) return Response::text(403, "The phone number is not the account's");
        if (!matchesCurrentLegalDocuments(sandbox, *privacy, *terms)) {
            return Response::text(409, "The documents have changed: read them again");
        }
    }
    auto& db = sandbox.database();
    db.execute("INSERT OR REPLACE INTO app_consents (phone_number, pp_hash, tos_hash) VALUES (?, ?, ?)",
               {phone, *privacy, *terms});
    if (caller) {
        setConsentRequired(sandbox, *caller, false);
        acceptCurrentLegalVersion(sandbox, *caller);
    }
    return Response::text(200, "");
}

Response lockdown(const Request& request, Sandbox& sandbox) {
    const auto digits = request.pathParameters.at("number");
    auto row = sandbox.database().queryOne("SELECT locked FROM app_lockdown WHERE phone_digits = ?", {digits});
    const bool locked = row && Database::integer((*row)[0]) != 0;
    return Response::json(200, nlohmann::json{{"is_locked_down", locked}}.dump());
}

// An image address stored as a path ("/static/banner.png") is one on the
// sandbox itself.
Response banner(const Request&, Sandbox& sandbox) {
    auto row = sandbox.database().queryOne("SELECT image_url, click_url, identifier, text FROM app_banner WHERE id = 1");
    nlohmann::json settings = nlohmann::json::object();
    if (row) {
        static constexpr const char* keys[] = {"banner_image_url", "banner_click_url", "banner_identifier",
                                               "banner_text"};
        for (std::size_t i = 0; i < 4; ++i) {
            if (Database::isNull((*row)[i])) continue;
            auto value = Database::text((*row)[i]);
            if (i == 0 && value.starts_with('/')) value = sandbox.baseURL() + value;
            settings[keys[i]] = std::move(value);
        }
    }
    return Response::json(200, nlohmann::json{{"status", "pass"}, {"settings", settings}}.dump());
}

// The token goes to the caller only with the proof of the phone that holds
// it (PushService.hpp): knowing another phone's token moves nothing.
Response pushToken(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        auto body = jsonObject(request.body);
        auto member = [&](const char* key) -> std::optional<std::string> {
            auto it = body ? body->find(key) : nlohmann::json::iterator{};
            if (!body || it == body->end() || !it->is_string()) return std::nullopt;
            return it->get<std::string>();
        };
        const auto token = member("push_token");
        if (!token) return Response::text(400, "Missing push_token");
        if (!isWellFormedPushToken(*token)) return Response::text(400, "Invalid push_token");
        const auto proof = member("device_proof");
        if (!proof) return Response::text(400, "Missing device_proof");
        const auto refused = registerPushTokenWithProof(sandbox, caller.userId, *token, *proof, caller.token);
        if (!refused) return Response::json(200, "{}");
        switch (*refused) {
            case PushProofRefusal::unknownToken: return Response::text(400, "Unknown push_token");
            case PushProofRefusal::badProof: return Response::text(403, "Invalid device_proof");
            case PushProofRefusal::replayed: break;
        }
        return Response::text(403, "Replayed device_proof");
    });
}

void installAppApiAccount(Router& router) {
    router.add("GET", "/v3/account", account);
    router.add("DELETE", "/v3/account", deleteAccount);
    router.add("PUT", "/v3/email", updateEmail);
    router.add("PUT", "/v3/consent", consent);
    router.add("GET", "/v3/lockdown/{number}", lockdown);
    router.add("GET", "/v3/banner", banner);
    router.add("PUT", "/v3/fcm", pushToken);
}

QUORVO_SANDBOX_ROUTES("appapi.account", migrateAppApiAccount, installAppApiAccount);

}  // namespace
}  // namespace quorvo::sandbox::appapi
