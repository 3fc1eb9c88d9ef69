// The calendar provider's sign-in, as its OAuth protocol has it:
//  - GET "/o/oauth2/v2/auth" with "client_id", "redirect_uri",
//    "response_type" ("code"), "scope" (addresses separated by blanks) and
//    "state": the authorisation page. It names the account and the access
//    asked for, and offers two links back to the redirect address: "Allow"
//    (with a fresh single-use "code" and the "state") and "Cancel" (with
//    "error=access_denied" and the "state"). A bad request is a page with
//    the provider's error name and no links.
//  - POST "/o/oauth2/token" (form): "grant_type=authorization_code" with
//    "code", "client_id" and "redirect_uri" as the page had them, and
//    optionally "audience" (the app's server client id) exchanges the code
//    once for {"access_token", "refresh_token", "token_type", "expires_in",
//    "scope", "id_token"} and, with an audience, a "server_code": the code
//    the app hands its own backend ("/v3/calendar/oauth" takes only such a
//    code, once). "grant_type=refresh_token" with "refresh_token" and
//    "client_id" answers a new access token for the same scopes.
//  - POST "/o/oauth2/revoke" (form) "token": revokes that access or refresh
//    token and every token of the same grant.
// Errors of the token endpoints are 400 {"error": NAME} with the protocol's
// names: invalid_request, unsupported_grant_type, invalid_grant,
// invalid_client, invalid_token.
#include "platform/foundation/NlohmannJSON.hpp"

#include "Digests.hpp"
#include "Encoding.hpp"
#include "routes/AppApi.hpp"
#include "sandbox/Router.hpp"

namespace quorvo::sandbox::calendarprovider {

/// The account the provider signs in (the person at the phone).
constexpr const char* providerAccount = "demo.user@calendar.invalid";

namespace {

void migrateCalendarProvider(Sandbox& sandbox) {
    auto& db = sandbox.database();
    db.execute(
        "CREATE TABLE IF NOT EXISTS provider_codes ("
        " code TEXT PRIMARY KEY, client_id TEXT NOT NULL, redirect_uri TEXT NOT NULL,"
        " scopes TEXT NOT NULL, account TEXT NOT NULL)");
    // A grant keeps the digests of its tokens (SHA-256 of random values):
    // enough to refresh and revoke by, useless to whoever reads the file.
    // Grants of data folders made before are kept, digested.
    const bool clearTokens =
        db.queryOne("SELECT 1 FROM pragma_table_info('provider_grants') WHERE name = 'access_token'").has_value();
    if (clearTokens) db.execute("ALTER TABLE provider_grants RENAME TO provider_grants_in_the_clear");
    db.execute(
        "CREATE TABLE IF NOT EXISTS provider_grants ("
        " grant_id TEXT PRIMARY KEY, client_id TEXT NOT NULL, scopes TEXT NOT NULL, account TEXT NOT NULL,"
        " access_token_digest TEXT NOT NULL, refresh_token_digest TEXT NOT NULL, revoked INTEGER NOT NULL DEFAULT 0)");
    if (clearTokens) {
        for (const auto& row : db.query("SELECT grant_id, client_id, scopes, account, access_token, refresh_token, revoked"
                                        " FROM provider_grants_in_the_clear")) {
            db.execute(
                "INSERT OR IGNORE INTO provider_grants (grant_id, client_id, scopes, account, access_token_digest,"
                " refresh_token_digest, revoked) VALUES (?, ?, ?, ?, ?, ?, ?)",
                {row[0], row[1], row[2], row[3], digestHex(Database::text(row[4])), digestHex(Database::text(row[5])),
                 row[6]});
        }
        db.execute("DROP TABLE provider_grants_in_the_clear");
    }
    db.execute(
        "CREATE TABLE IF NOT EXISTS provider_server_codes ("
        " server_code TEXT PRIMARY KEY, scopes TEXT NOT NULL, account TEXT NOT NULL,"
        " used INTEGER NOT NULL DEFAULT 0)");
}

Response pageCalendarProvider(int status, const std::string& title, const std::string& body) {
    return Response::bytes(status, "text/html; charset=utf-8",
                           "<!DOCTYPE html>\n<html><head><title>" + escapeHTML(title) + "</title></head><body>\n" +
                               body + "</body></html>\n");
}

Response pageError(const std::string& name, const std::string& detail) {
    return pageCalendarProvider(400, "Error 400: " + name,
                "<h1>Error 400: " + escapeHTML(name) + "</h1>\n<p>" + escapeHTML(detail) + "</p>\n");
}

Response tokenError(std::string_view name) {
    return Response::json(400, nlohmann::json{{"error", name}}.dump());
}

/// The redirect address with the query items appended ("?" or "&").
std::string redirect(const std::string& uri, const std::vector<std::pair<std::string, std::string>>& items) {
    std::string out = uri;
    char separator = uri.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [name, value] : items) {
        out += separator + percentEncodeComponent(name) + "=" + percentEncodeComponent(value);
        separator = '&';
    }
    return out;
}

/// A redirect address the provider accepts: an app's own scheme
/// ("com.example.app:/callback"); web addresses and scheme-less text are refused.
bool isAppRedirect(const std::string& uri) {
    const auto colon = uri.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    const auto scheme = uri.substr(0, colon);
    if (scheme == "http" || scheme == "https" || scheme == "javascript" || scheme == "data") return false;
    for (char c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+') return false;
    }
    return true;
}

Response authorize(const Request& request, Sandbox& sandbox) {
    const auto clientId = request.queryValue("client_id").value_or("");
    const auto redirectUri = request.queryValue("redirect_uri").value_or("");
    const auto responseType = request.queryValue("response_type").value_or("");
    const auto scope = request.queryValue("scope").value_or("");
    const auto state = request.queryValue("state").value_or("");
    if (clientId.empty()) return pageError("invalid_request", "Missing required parameter: client_id");
    if (!isAppRedirect(redirectUri)) return pageError("invalid_request", "Invalid parameter value for redirect_uri");
    if (responseType != "code") return pageError("unsupported_response_type", "Only the code flow is offered");
    if (scope.empty()) return pageError("invalid_scope", "Missing required parameter: scope");

    const auto code = "4/" + appapi::randomHex(16);
    sandbox.database().execute(
        "INSERT INTO provider_codes (code, client_id, redirect_uri, scopes, account) VALUES (?, ?, ?, ?, ?)",
        {code, clientId, redirectUri, scope, std::string(providerAccount)});

    std::string body = "<h1>Sign in</h1>\n<p>Account: " + escapeHTML(providerAccount) + "</p>\n<p>The app asks to:</p>\n<ul>\n";
    std::size_t start = 0;
    while (start < scope.size()) {
        auto end = scope.find(' ', start);
        if (end == std::string::npos) end = scope.size();
        if (end > start) body += "<li>" + escapeHTML(scope.substr(start, end - start)) + "</li>\n";
        start = end + 1;
    }
    body += "</ul>\n<p><a href=\"" + escapeHTML(redirect(redirectUri, {{"code", code}, {"state", state}})) +
            "\">Allow</a></p>\n<p><a href=\"" +
            escapeHTML(redirect(redirectUri, {{"error", "access_denied"}, {"state", state}})) + "\">Cancel</a></p>\n";
    return pageCalendarProvider(200, "Sign in", body);
}

nlohmann::json grantReply(Sandbox& sandbox, const std::string& grantId, const std::string& accessToken,
                          const std::string& refreshToken, const std::string& audience) {
    auto row = *sandbox.database().queryOne("SELECT scopes, account FROM provider_grants WHERE grant_id = ?", {grantId});
    nlohmann::json reply{{"access_token", accessToken},
                         {"token_type", "Bearer"},
                         {"expires_in", 3599},
                         {"scope", Database::text(row[0])},
                         {"id_token", "id." + grantId + "." + Database::text(row[1])}};
    if (!refreshToken.empty()) reply["refresh_token"] = refreshToken;
    if (!audience.empty()) {
        const auto serverCode = "4/" + appapi::randomHex(20);
        sandbox.database().execute(
            "INSERT INTO provider_server_codes (server_code, scopes, account) VALUES (?, ?, ?)",
            {serverCode, Database::text(row[0]), Database::text(row[1])});
        reply["server_code"] = serverCode;
    }
    return reply;
}

Response token(const Request& request, Sandbox& sandbox) {
    const auto grantType = request.formValue("grant_type").value_or("");
    const auto clientId = request.formValue("client_id").value_or("");
    if (clientId.empty()) return tokenError("invalid_client");
    auto& db = sandbox.database();
    if (grantType == "authorization_code") {
        const auto code = request.formValue("code").value_or("");
        if (code.empty()) return tokenError("invalid_request");
        auto row = db.queryOne("SELECT client_id, redirect_uri, scopes, account FROM provider_codes WHERE code = ?",
                               {code});
        // A code is spent by its first exchange, whatever its outcome.
        db.execute("DELETE FROM provider_codes WHERE code = ?", {code});
        if (!row || Database::text((*row)[0]) != clientId ||
            Database::text((*row)[1]) != request.formValue("redirect_uri").value_or("")) {
            return tokenError("invalid_grant");
        }
        const auto grantId = appapi::randomHex(12);
        const auto access = "ya29." + appapi::randomHex(20), refresh = "1//" + appapi::randomHex(20);
        db.execute(
            "INSERT INTO provider_grants (grant_id, client_id, scopes, account, access_token_digest,"
            " refresh_token_digest) VALUES (?, ?, ?, ?, ?, ?)",
            {grantId, clientId, Database::text((*row)[2]), Database::text((*row)[3]), digestHex(access),
             digestHex(refresh)});
        return Response::json(
            200, grantReply(sandbox, grantId, access, refresh, request.formValue("audience").value_or("")).dump());
    }
    if (grantType == "refresh_token") {
        const auto refresh = request.formValue("refresh_token").value_or("");
        auto row = db.queryOne(
            "SELECT grant_id FROM provider_grants WHERE refresh_token_digest = ? AND client_id = ? AND revoked = 0",
            {digestHex(refresh), clientId});
        if (refresh.empty() || !row) return tokenError("invalid_grant");
        const auto grantId = Database::text((*row)[0]);
        const auto access = "ya29." + appapi::randomHex(20);
        db.execute("UPDATE provider_grants SET access_token_digest = ? WHERE grant_id = ?", {digestHex(access), grantId});
        return Response::json(200, grantReply(sandbox, grantId, access, {}, {}).dump());
    }
    return tokenError("unsupported_grant_type");
}

Response revoke(const Request& request, Sandbox& sandbox) {
    const auto value = request.formValue("token").value_or("");
    auto& db = sandbox.database();
    auto row = db.queryOne(
        "SELECT grant_id FROM provider_grants"
        " WHERE (access_token_digest = ? OR refresh_token_digest = ?) AND revoked = 0",
        {digestHex(value), digestHex(value)});
    if (value.empty() || !row) return tokenError("invalid_token");
    db.execute("UPDATE provider_grants SET revoked = 1 WHERE grant_id = ?", {Database::text((*row)[0])});
    return Response::json(200, "{}");
}

void installCalendarProvider(Router& router) {
    router.add("GET", "/o/oauth2/v2/auth", authorize);
    router.add("POST", "/o/oauth2/token", token);
    router.add("POST", "/o/oauth2/revoke", revoke);
}

QUORVO_SANDBOX_ROUTES("calendar.provider", migrateCalendarProvider, installCalendarProvider);

}  // namespace

}  // namespace quorvo::sandbox::calendarprovider

namespace quorvo::sandbox::appapi {

std::string issueCalendarServerCode(Sandbox& sandbox, const std::string& scopes) {
    const auto serverCode = "4/" + randomHex(20);
    sandbox.database().execute("INSERT INTO provider_server_codes (server_code, scopes, account) VALUES (?, ?, ?)",
                               {serverCode, scopes, std::string(calendarprovider::providerAccount)});
    return serverCode;
}

bool redeemCalendarServerCode(Sandbox& sandbox, const std::string& serverCode) {
    auto& db = sandbox.database();
    auto row = db.queryOne("SELECT scopes FROM provider_server_codes WHERE server_code = ? AND used = 0", {serverCode});
    if (!row) return false;
    db.execute("UPDATE provider_server_codes SET used = 1 WHERE server_code = ?", {serverCode});
    // The backend reads the calendar: both calendar scopes must be granted.
    const auto scopes = " " + Database::text((*row)[0]) + " ";
    auto granted = [&scopes](std::string_view path) {
        for (std::size_t at = scopes.find(path); at != std::string::npos; at = scopes.find(path, at + 1)) {
            if (scopes[at + path.size()] == ' ') return true;
        }
        return false;
    };
    return granted("/auth/calendar.readonly") && granted("/auth/calendar.events.readonly");
}

}  // namespace quorvo::sandbox::appapi
