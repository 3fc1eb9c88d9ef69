// Sessions of the app API: activation codes by voice call or SMS (the demo
// phone is "sent" the demo code kept in app_demo_codes, any other phone a
// random code of its own, kept in app_activation_codes), their verification,
// the login with a code and the identity-token login. Replies follow the real
// service: a login answers the bare token text, the other two {"token"}.
#include <nlohmann/json.hpp>

#include <cctype>

#include "routes/AppApi.hpp"
#include "sandbox/Router.hpp"

namespace quorvo::sandbox::appapi {
namespace {

constexpr const char* defaultDemoCode = "123456";
constexpr const char* demoIdentityToken = "sandbox-demo-id-token";

void migrate(Sandbox& sandbox) {
    auto& db = sandbox.database();
    db.execute("CREATE TABLE IF NOT EXISTS app_demo_codes (name TEXT PRIMARY KEY, value TEXT NOT NULL)");
    db.execute("INSERT OR IGNORE INTO app_demo_codes (name, value) VALUES ('activation_code', ?)", {defaultDemoCode});
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_activation_codes ("
        " phone_number TEXT PRIMARY KEY, code TEXT NOT NULL, channel TEXT NOT NULL,"
        " issued INTEGER NOT NULL)");
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_identity_tokens (id_token TEXT PRIMARY KEY, phone_number TEXT NOT NULL)");
    db.execute("INSERT OR IGNORE INTO app_identity_tokens (id_token, phone_number) VALUES (?, ?)",
               {demoIdentityToken, std::string(demoPhoneNumber)});
}

// "+" and 6 to 15 digits.
bool isPhoneNumber(const std::string& number) {
    if (number.size() < 7 || number.size() > 16 || number[0] != '+') return false;
    for (std::size_t i = 1; i < number.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(number[i]))) return false;
    }
    return true;
}

std::optional<std::string> textField(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::string sessionFor(Sandbox& sandbox, const std::string& phoneNumber) {
    auto user = userWithPhoneNumber(sandbox, phoneNumber);
    return createSession(sandbox, user ? *user : createUser(sandbox, phoneNumber));
}

std::string demoCode(Database& db) {
    auto row = db.queryOne("SELECT value FROM app_demo_codes WHERE name = 'activation_code'");
    return row ? Database::text((*row)[0]) : std::string(defaultDemoCode);
}

// Six random digits that no other outstanding code and not the demo code
// has, so that a code alone names the phone it was issued for.
std::string freshCode(Database& db, const std::string& demo) {
    for (;;) {
        const auto value = std::stoull(randomHex(4), nullptr, 16) % 1000000;
        std::string code = std::to_string(value);
        code.insert(0, 6 - code.size(), '0');
        if (code == demo) continue;
        if (!db.queryOne("SELECT 1 FROM app_activation_codes WHERE code = ?", {code})) return code;
    }
}

Response requestCode(const Request& request, Sandbox& sandbox) {
    const auto phone = request.pathParameters.at("phone");
    const auto channel = request.pathParameters.at("channel");
    if (channel != "call" && channel != "sms") return errorReply(404, 404, "Not found");
    if (!isPhoneNumber(phone)) return Response::text(400, "Invalid phone number");
    auto& db = sandbox.database();
    // The demo phone always gets the demo code; any other phone its own.
    const std::string demo = demoCode(db);
    const std::string code = phone == demoPhoneNumber ? demo : freshCode(db, demo);
    // Issue order is kept in this sandbox's own table; no counter is shared
    // between sandboxes.
    auto last = db.queryOne("SELECT COALESCE(MAX(issued), 0) FROM app_activation_codes");
    const std::int64_t issued = (last ? Database::integer((*last)[0]) : 0) + 1;
    db.execute(
        "INSERT OR REPLACE INTO app_activation_codes (phone_number, code, channel, issued) VALUES (?, ?, ?, ?)",
        {phone, code, channel, issued});
    return Response::text(200, "");
}

Response verifyCode(const Request& request, Sandbox& sandbox) {
    const auto phone = request.pathParameters.at("phone");
    auto body = jsonObject(request.body);
    auto code = body ? textField(*body, "code") : std::nullopt;
    if (!code) return errorReply(400, 400, "Missing code");
    auto& db = sandbox.database();
    auto row = db.queryOne("SELECT code FROM app_activation_codes WHERE phone_number = ?", {phone});
    if (!row || Database::text((*row)[0]) != *code) return errorReply(401, 401, "Invalid activation code");
    db.execute("DELETE FROM app_activation_codes WHERE phone_number = ?", {phone});
    return Response::json(200, nlohmann::json{{"token", sessionFor(sandbox, phone)}}.dump());
}

// A code logs in the one phone it was issued for; the demo code only the
// demo phone.
Response login(const Request& request, Sandbox& sandbox) {
    auto body = jsonObject(request.body);
    auto code = body ? textField(*body, "code") : std::nullopt;
    if (!code) return errorReply(400, 400, "Missing code");
    auto& db = sandbox.database();
    auto rows = db.query("SELECT phone_number FROM app_activation_codes WHERE code = ?", {*code});
    if (rows.size() != 1) return errorReply(401, 401, "Invalid code");
    const auto phone = Database::text(rows.front()[0]);
    if (*code == demoCode(db) && phone != demoPhoneNumber) return errorReply(401, 401, "Invalid code");
    db.execute("DELETE FROM app_activation_codes WHERE phone_number = ?", {phone});
    return Response::text(200, sessionFor(sandbox, phone));
}

Response loginWithIdentityToken(const Request& request, Sandbox& sandbox) {
    auto body = jsonObject(request.body);
    auto idToken = body ? textField(*body, "id_token") : std::nullopt;
    if (!idToken) return errorReply(400, 400, "Missing id_token");
    auto row = sandbox.database().queryOne("SELECT phone_number FROM app_identity_tokens WHERE id_token = ?",
                                           {*idToken});
    if (!row) return errorReply(401, 401, "Invalid identity token");
    return Response::json(200, nlohmann::json{{"token", sessionFor(sandbox, Database::text((*row)[0]))}}.dump());
}

void install(Router& router) {
    router.add("GET", "/v3/activate/{phone}/{channel}", requestCode);
    router.add("POST", "/v3/activate/{phone}", verifyCode);
    router.add("POST", "/v3/login", login);
    router.add("POST", "/v3/login/firebase", loginWithIdentityToken);
}

QUORVO_SANDBOX_ROUTES("appapi.session", migrate, install);

}  // namespace
}  // namespace quorvo::sandbox::appapi
