// The remote-configuration service, under "/corvane":
//   POST /corvane/              assigns a track id: {"config", "trackId"}
//   POST /corvane/redistribute  assigns a sub track id: {"config", "trackId"}
//   POST /corvane/missed        records that a client used its default configuration
//   POST /corvane/invalid       records that a client's saved configuration failed
//                               its schema (fields "reason[0]", "reason[1]", ...)
//   GET  /corvane/configs       the configuration list: one member per track id
//                               and sub track id, plus "DEFAULT"
//   GET  /corvane/uploads/config/<api key>/5.9.5.json
//                               the same list as the service's file host
//                               publishes it for the application (404 for a
//                               key that is not the service's)
// and, for tests and people, what the reports said:
//   GET  /sandbox/corvane/reports   [{"kind", "device_id", "track_id", "fields"}]
//
// The four POSTs are form-encoded and signed: "X-TIMESTAMP" is the client's
// time in seconds since 1970 and must lie within the allowed skew of the
// sandbox's clock; "X-AUTH" is the lower-case hex SHA-1 of API key + key path
// ("/", "/missed", "/invalid", "/redistribute") + secret + the timestamp
// text; the form's "api_key" must be the service's key. Refusals: 401
// {"error": ...} for a missing, unknown, stale or wrong signature; 400 for a
// body that is not a form, a missing "device_id", a "reason" that is not a
// JSON object, or an "/invalid" report without reasons. Answers of "/" and
// "/redistribute" (refusals included) carry "GEOIP2-ISO-REGION". Answers with
// configurations carry "Last-Modified" (the newest change of what they
// hold); the list honours "If-Modified-Since" with 304.
//
// Assignments stick per "device_id": a device gets the track (or sub track)
// with the fewest assignments, and keeps it.
//
// Settings (Sandbox::setting):
//   corvane.api_key      the service's API key (default: the demo key below)
//   corvane.api_secret   the signing secret (default: the demo secret below)
//   corvane.max_skew     allowed clock difference in seconds (default 300)
//   corvane.region       the region header's value (default "US-CA")
//   corvane.answer.<path>  a scripted answer for that path before any check:
//                        "<status>" or "<status> <body>" (the body sent as is)
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include "platform/foundation/NlohmannJSON.hpp"
#include <optional>
#include <string>

#include "Encoding.hpp"
#include "sandbox/RemoteConfiguration.hpp"
#include "sandbox/Router.hpp"
#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox {
namespace {

using nlohmann::json;

constexpr const char* demoApiKey = "5D3C2A71-9E4B-4F0A-8C61-2B7E9D104A35";
constexpr const char* demoApiSecret = "C0A91F2E-6B7D-4E38-A5C4-91D2E8F3B760";
constexpr const char* prefix = "/corvane";

std::string sha1Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
    return hexEncode(digest, length);
}

double nowSecondsCorvaneConfig() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

/// The app's time as the sandbox keeps it: what a client's signed timestamp
/// is measured against, and when what it sent arrived.
double appSecondsCorvaneConfig(const Sandbox& sandbox) {
    return std::chrono::duration<double>(sandbox.now().time_since_epoch()).count();
}

std::string httpDate(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

std::optional<std::int64_t> parseHttpDate(const std::string& text) {
    std::tm tm{};
    const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    if (!end || *end != '\0') return std::nullopt;
    return static_cast<std::int64_t>(timegm(&tm));
}

Response failure(int status, const std::string& message) {
    return Response::json(status, json{{"error", message}}.dump());
}

std::optional<Response> scripted(const Request& request, Sandbox& sandbox) {
    return Response::scripted(sandbox.setting("corvane.answer." + request.path));
}

/// Nothing when the request is signed by a client of this service.
std::optional<Response> signatureRefusal(const Request& request, Sandbox& sandbox, const std::string& keyPath) {
    const auto auth = request.header("X-AUTH");
    const auto timestamp = request.header("X-TIMESTAMP");
    if (!auth || !timestamp) return failure(401, "missing signature");
    const std::string apiKey = sandbox.setting("corvane.api_key", demoApiKey);
    if (request.formValue("api_key") != std::optional<std::string>(apiKey)) return failure(401, "unknown api key");
    char* end = nullptr;
    const double sent = std::strtod(timestamp->c_str(), &end);
    if (end == timestamp->c_str() || *end != '\0' || !std::isfinite(sent)) return failure(401, "bad timestamp");
    const double skew = std::atof(sandbox.setting("corvane.max_skew", "300").c_str());
    if (std::fabs(appSecondsCorvaneConfig(sandbox) - sent) > skew) return failure(401, "stale timestamp");
    const std::string expected =
        sha1Hex(apiKey + keyPath + sandbox.setting("corvane.api_secret", demoApiSecret) + *timestamp);
    if (expected.size() != auth->size() || CRYPTO_memcmp(expected.data(), auth->data(), expected.size()) != 0) {
        return failure(401, "wrong signature");
    }
    return std::nullopt;
}

std::optional<Response> formRefusal(const Request& request) {
    const auto type = request.header("Content-Type").value_or("");
    if (type.rfind("application/x-www-form-urlencoded", 0) != 0) return failure(400, "the body must be a form");
    if (request.formValue("device_id").value_or("").empty()) return failure(400, "device_id is required");
    return std::nullopt;
}

std::optional<Response> refusalCorvaneConfig(const Request& request, Sandbox& sandbox, const std::string& keyPath) {
    if (auto answer = scripted(request, sandbox)) return answer;
    if (auto refused = formRefusal(request)) return refused;
    return signatureRefusal(request, sandbox, keyPath);
}

void withRegion(Response& response, Sandbox& sandbox) {
    response.headers.emplace_back("GEOIP2-ISO-REGION", sandbox.setting("corvane.region", "US-CA"));
}

/// The device's track of that kind ("track" or "sub"), assigning one first.
std::optional<std::string> assignedTrack(Sandbox& sandbox, const std::string& deviceId, const std::string& kind) {
    std::optional<std::string> track;
    sandbox.database().transaction([&] {
        auto& db = sandbox.database();
        if (auto row = db.queryOne("SELECT a.track_id FROM corvane_assignments a JOIN corvane_configs c "
                                   "ON c.track_id = a.track_id WHERE a.device_id = ? AND a.kind = ?",
                                   {deviceId, kind})) {
            track = Database::text((*row)[0]);
            return;
        }
        auto row = db.queryOne(
            "SELECT c.track_id FROM corvane_configs c LEFT JOIN corvane_assignments a ON a.track_id = c.track_id "
            "WHERE c.kind = ? GROUP BY c.track_id ORDER BY COUNT(a.device_id), c.track_id LIMIT 1",
            {kind});
        if (!row) return;
        track = Database::text((*row)[0]);
        db.execute("INSERT OR REPLACE INTO corvane_assignments (device_id, kind, track_id, assigned_at) "
                   "VALUES (?, ?, ?, ?)",
                   {deviceId, kind, *track, appSecondsCorvaneConfig(sandbox)});
    });
    return track;
}

Response assign(const Request& request, Sandbox& sandbox, const std::string& keyPath, const std::string& kind) {
    Response response;
    if (auto refused = refusalCorvaneConfig(request, sandbox, keyPath)) {
        response = std::move(*refused);
    } else if (const auto track = assignedTrack(sandbox, *request.formValue("device_id"), kind)) {
        const auto row =
            sandbox.database().queryOne("SELECT config, modified_at FROM corvane_configs WHERE track_id = ?", {*track});
        response = Response::json(
            200, json{{"config", json::parse(Database::text((*row)[0]))}, {"trackId", *track}}.dump());
        response.headers.emplace_back("Last-Modified", httpDate(Database::integer((*row)[1])));
    } else {
        response = failure(503, "no configuration group to assign");
    }
    withRegion(response, sandbox);
    return response;
}

Response report(const Request& request, Sandbox& sandbox, const std::string& keyPath, const std::string& kind) {
    if (auto refused = refusalCorvaneConfig(request, sandbox, keyPath)) return *refused;
    json fields = json::object();
    bool hasReason = false;
    for (const auto& [key, value] : request.formFields()) {
        fields[key] = value;
        if (kind == "invalid" && key.rfind("reason[", 0) == 0) hasReason = true;
    }
    if (kind == "missed" && fields.contains("reason")) {
        const auto reason = json::parse(fields["reason"].get<std::string>(), nullptr, false);
        if (!reason.is_object()) return failure(400, "reason must be a JSON object");
        fields["reason"] = reason;
    }
    if (kind == "invalid" && !hasReason) return failure(400, "at least one reason is required");
    sandbox.database().execute(
        "INSERT INTO corvane_reports (kind, device_id, track_id, fields, received_at) VALUES (?, ?, ?, ?, ?)",
        {kind, *request.formValue("device_id"), request.formValue("track_id").value_or(""), fields.dump(),
         appSecondsCorvaneConfig(sandbox)});
    return Response::json(200, json{{"recorded", true}}.dump());
}

Response configsList(const Request& request, Sandbox& sandbox) {
    if (auto answer = scripted(request, sandbox)) return *answer;
    json list = json::object();
    std::int64_t newest = 0;
    for (const auto& row :
         sandbox.database().query("SELECT track_id, kind, config, modified_at FROM corvane_configs ORDER BY track_id")) {
        const std::string key = Database::text(row[1]) == "default" ? "DEFAULT" : Database::text(row[0]);
        list[key] = json::parse(Database::text(row[2]));
        newest = std::max(newest, Database::integer(row[3]));
    }
    const std::string lastModified = httpDate(newest);
    if (const auto since = request.header("If-Modified-Since")) {
        if (const auto sinceSeconds = parseHttpDate(*since); sinceSeconds && *sinceSeconds >= newest) {
            Response notModified{304, {{"Last-Modified", lastModified}}, ""};
            return notModified;
        }
    }
    Response response = Response::json(200, list.dump());
    response.headers.emplace_back("Last-Modified", lastModified);
    return response;
}

Response publishedList(const Request& request, Sandbox& sandbox) {
    if (auto answer = scripted(request, sandbox)) return *answer;
    const auto key = request.pathParameters.find("key");
    if (key == request.pathParameters.end() || key->second != sandbox.setting("corvane.api_key", demoApiKey)) {
        return failure(404, "no configuration list for this api key");
    }
    return configsList(request, sandbox);
}

Response listReports(const Request&, Sandbox& sandbox) {
    json reports = json::array();
    for (const auto& row : sandbox.database().query(
             "SELECT kind, device_id, track_id, fields FROM corvane_reports ORDER BY id")) {
        reports.push_back(json{{"kind", Database::text(row[0])},
                               {"device_id", Database::text(row[1])},
                               {"track_id", Database::text(row[2])},
                               {"fields", json::parse(Database::text(row[3]))}});
    }
    return Response::json(200, reports.dump());
}

// Calls `change` with the configuration and with each variant its
// targeting holds (by country, language, system version or network, and
// each expression's): a device that a variant targets is served the
// variant instead of the configuration, so what every device should get
// goes into each.
void forEachVariant(json& config, const std::function<void(json&)>& change) {
    change(config);
    auto targeting = config.find("__targeting__");
    if (targeting == config.end() || !targeting->is_object()) return;
    for (auto& [criterion, variants] : targeting->items()) {
        if (criterion == "priority") continue;
        if (variants.is_object()) {
            for (auto& [name, variant] : variants.items()) {
                if (variant.is_object()) change(variant);
            }
        } else if (variants.is_array()) {
            for (auto& entry : variants) {
                if (entry.is_object() && entry.contains("config") && entry["config"].is_object()) change(entry["config"]);
            }
        }
    }
}

void migrateAndSeedCorvaneConfig(Sandbox& sandbox) {
    auto& db = sandbox.database();
    db.execute(
        "CREATE TABLE IF NOT EXISTS corvane_configs (track_id TEXT PRIMARY KEY, "
        "kind TEXT NOT NULL CHECK (kind IN ('track', 'sub', 'default')), config TEXT NOT NULL, "
        "modified_at INTEGER NOT NULL)");
    db.execute(
        "CREATE TABLE IF NOT EXISTS corvane_assignments (device_id TEXT NOT NULL, kind TEXT NOT NULL, "
        "track_id TEXT NOT NULL, assigned_at REAL NOT NULL, PRIMARY KEY (device_id, kind))");
    db.execute(
        "CREATE TABLE IF NOT EXISTS corvane_reports (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, "
        "device_id TEXT NOT NULL, track_id TEXT NOT NULL, fields TEXT NOT NULL, received_at REAL NOT NULL)");
    if (!sandbox.options().seedDemoData) return;
    if (Database::integer(db.queryOne("SELECT COUNT(*) FROM corvane_configs")->at(0)) > 0) return;
    const auto now = static_cast<std::int64_t>(nowSecondsCorvaneConfig());
    const std::vector<std::tuple<std::string, std::string, json>> demo{
        {"DEFAULT", "default", json{{"paywall", "standard"}, {"onboarding_steps", 3}, {"rating_prompt", true}}},
        {"QV1001", "track",
         json{{"paywall", "trial"},
              {"onboarding_steps", 3},
              {"rating_prompt", true},
              {"__targeting__",
               {{"priority", {"COUNTRY", "LANGUAGE"}},
                {"COUNTRY", {{"DE", {{"paywall", "trial_eu"}, {"onboarding_steps", 3}, {"rating_prompt", true}}}}},
                {"LANGUAGE", {{"ES", {{"paywall", "trial_es"}, {"onboarding_steps", 3}, {"rating_prompt", true}}}}}}}}},
        {"QV1002", "track", json{{"paywall", "discount"}, {"onboarding_steps", 2}, {"rating_prompt", false}}},
        {"QVS2001", "sub", json{{"paywall", "annual"}, {"onboarding_steps", 2}, {"rating_prompt", true}}},
    };
    for (auto [track, kind, config] : demo) {
        // What follows every device gets, in the variants its targeting
        // serves too (a phone in Germany gets the "DE" one).
        forEachVariant(config, [](json& served) {
            // Every configuration lets the account page offer the deletion of the account.
            served["show_account_deletion"] = true;
            // Automatic call recording: offered in these countries, switched off
            // until a journey turns it on (setRemoteValue).
            served["automatic_call_recording_enabled"] = false;
            served["acr_allowed_country_codes"] = {"US", "CA", "AU", "GB", "IL", "IT", "MX", "JP", "ES", "CN"};
            // The tracking pre-prompt's content, as the service's live
            // configurations carry it: the library offers the pre-prompt to a
            // user who has not yet answered the system's tracking question.
            // (The app's built-in copy misspells "crashes"; what is served is spelt right.)
            served["allow_tracking_screen"] = {
                {"show", false},
                {"variation", 3},
                {"use_dark_mode", true},
                {"title_text", "Take a control with Quorvo"},
                {"details1_text", "We\u2019ll use your depersonalized data to create a better Quorvo product experience."},
                {"details2_text", "We'll use bug reports, crashes and analytics to constantly improve the Quorvo."}};
        });
        db.execute("INSERT INTO corvane_configs (track_id, kind, config, modified_at) VALUES (?, ?, ?, ?)",
                   {track, kind, config.dump(), now});
    }
}

void installCorvaneConfig(Router& router) {
    router.add("POST", prefix, [](const Request& r, Sandbox& s) { return assign(r, s, "/", "track"); });
    router.add("POST", std::string(prefix) + "/redistribute",
               [](const Request& r, Sandbox& s) { return assign(r, s, "/redistribute", "sub"); });
    router.add("POST", std::string(prefix) + "/missed",
               [](const Request& r, Sandbox& s) { return report(r, s, "/missed", "missed"); });
    router.add("POST", std::string(prefix) + "/invalid",
               [](const Request& r, Sandbox& s) { return report(r, s, "/invalid", "invalid"); });
    router.add("GET", std::string(prefix) + "/configs", configsList);
    router.add("GET", std::string(prefix) + "/uploads/config/{key}/5.9.5.json", publishedList);
    router.add("GET", "/sandbox/corvane/reports", listReports);
}

QUORVO_SANDBOX_ROUTES("corvane", migrateAndSeedCorvaneConfig, installCorvaneConfig);

}  // namespace

std::expected<void, std::string> setRemoteValue(Database& db, const std::string& key, const std::string& jsonValue) {
    auto value = json::parse(jsonValue, nullptr, false);
    if (value.is_discarded()) return std::unexpected("not a JSON value: " + jsonValue);
    if (key.empty() || key.starts_with("__")) return std::unexpected("not a configuration key: " + key);
    const auto now = static_cast<std::int64_t>(nowSecondsCorvaneConfig());
    db.transaction([&] {
        for (const auto& row : db.query("SELECT track_id, config, modified_at FROM corvane_configs")) {
            auto config = json::parse(Database::text(row[1]), nullptr, false);
            if (!config.is_object()) continue;
            forEachVariant(config, [&](json& served) { served[key] = value; });
            // Newer than anything a client holds, so If-Modified-Since lets it through.
            const auto modified = std::max(now, Database::integer(row[2]) + 1);
            db.execute("UPDATE corvane_configs SET config = ?, modified_at = ? WHERE track_id = ?",
                       {config.dump(), modified, Database::text(row[0])});
        }
    });
    return {};
}
}  // namespace quorvo::sandbox
