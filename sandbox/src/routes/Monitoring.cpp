// The debug-event (monitoring) service:
//   GET  /v1/public/setup/{app}?user_id=&app_version=   the set-up answer
//   POST /v2/public/apps/{app}/events?should_sample=     one batch of events
// and, for tests and people, the events it has received (every
// installation's telemetry: only with the makers' key, signed as their
// other routes are, MakersBackend.hpp; 401 otherwise):
//   GET  /sandbox/monitoring/apps/{app}/events           [{..., "event": {...}}]
//
// Both service calls require a "user_id" that is a UUID; the set-up call an
// "app_version" parameter; the ingestion call "should_sample" of "true" or
// "false", a JSON object body {"user_id", "sent_at", "payloads"} with the
// same user and every payload a whole debug event ("id" a UUID, "severity"
// one of the four, "categories" texts, "info" an object, "created_at" a
// number). Anything else is answered 400 and nothing is stored: a batch is
// taken whole or not at all.
//
// Settings (Sandbox::setting):
//   monitoring.send_next_batch_interval   the answer's interval in seconds, a
//                                         JSON number (default 30)
//   monitoring.rules                      the answer's rules, a JSON array
//                                         (default: send everything)
//   monitoring.setup_status               answer the set-up call with this
//                                         status and no body (unset: 200)
//   monitoring.ingestion_status           answer ingestion with this status
//                                         and the body "unavailable" (unset:
//                                         200 with an empty body), storing nothing
#include "platform/foundation/NlohmannJSON.hpp"

#include <optional>
#include <string>

#include "Encoding.hpp"
#include "routes/MakersBackend.hpp"
#include "sandbox/Router.hpp"
#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox {
namespace {

using nlohmann::json;

constexpr const char* intervalSetting = "monitoring.send_next_batch_interval";
constexpr const char* rulesSetting = "monitoring.rules";
constexpr const char* setupStatusSetting = "monitoring.setup_status";
constexpr const char* ingestionStatusSetting = "monitoring.ingestion_status";

Response badRequest(const std::string& message) {
    return Response::json(400, json{{"error", message}}.dump());
}

std::optional<int> forcedStatus(Sandbox& sandbox, const char* setting) {
    const std::string text = sandbox.setting(setting);
    if (text.empty()) return std::nullopt;
    try {
        const int status = std::stoi(text);
        if (status >= 100 && status <= 599) return status;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

void migrateMonitoring(Sandbox& sandbox) {
    sandbox.database().execute(
        "CREATE TABLE IF NOT EXISTS monitoring_events (seq INTEGER PRIMARY KEY AUTOINCREMENT,"
        " app_id TEXT NOT NULL, user_id TEXT NOT NULL, sent_at REAL NOT NULL, should_sample INTEGER NOT NULL,"
        " event_id TEXT NOT NULL, severity TEXT NOT NULL, categories TEXT NOT NULL, event TEXT NOT NULL)");
}

Response setup(const Request& request, Sandbox& sandbox) {
    const auto user = request.queryValue("user_id");
    if (!user || !isUUID(*user)) return badRequest("user_id must be a UUID");
    if (!request.queryValue("app_version")) return badRequest("app_version is required");
    if (request.pathParameters.at("app").empty()) return badRequest("the application is required");
    if (auto status = forcedStatus(sandbox, setupStatusSetting)) return Response{*status, {}, {}};

    json interval = json::parse(sandbox.setting(intervalSetting, "30"), nullptr, false);
    if (!interval.is_number()) interval = 30;
    json rules = json::parse(sandbox.setting(rulesSetting, R"([{"name":"standard","value":true}])"), nullptr, false);
    if (!rules.is_array()) rules = json::array();
    return Response::json(200, json{{"send_next_batch_interval", interval}, {"rules", rules}}.dump());
}

/// Why a payload is not a debug event, or nothing when it is one.
std::optional<std::string> payloadFault(const json& event) {
    if (!event.is_object()) return "a payload is not an object";
    if (!event.contains("id") || !event["id"].is_string() || !isUUID(event["id"].get<std::string>())) {
        return "a payload has no UUID id";
    }
    static const char* severities[] = {"critical", "error", "warning", "info"};
    bool knownSeverity = false;
    if (event.contains("severity") && event["severity"].is_string()) {
        for (const char* s : severities) knownSeverity = knownSeverity || event["severity"] == s;
    }
    if (!knownSeverity) return "a payload has no known severity";
    if (!event.contains("categories") || !event["categories"].is_array()) return "a payload has no categories";
    for (const auto& category : event["categories"]) {
        if (!category.is_string()) return "a category is not text";
    }
    if (!event.contains("info") || !event["info"].is_object()) return "a payload has no info object";
    if (!event.contains("created_at") || !event["created_at"].is_number()) return "a payload has no created_at";
    for (const char* optional : {"description", "error_code"}) {
        if (event.contains(optional) && !event[optional].is_string() && !event[optional].is_null()) {
            return std::string(optional) + " is not text";
        }
    }
    return std::nullopt;
}

Response ingest(const Request& request, Sandbox& sandbox) {
    const std::string app = request.pathParameters.at("app");
    const auto sample = request.queryValue("should_sample");
    if (!sample || (*sample != "true" && *sample != "false")) return badRequest("should_sample must be true or false");
    json body = json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return badRequest("the body is not a JSON object");
    if (!body.contains("user_id") || !body["user_id"].is_string() || !isUUID(body["user_id"].get<std::string>())) {
        return badRequest("user_id must be a UUID");
    }
    if (!body.contains("sent_at") || !body["sent_at"].is_number()) return badRequest("sent_at must be a number");
    if (!body.contains("payloads") || !body["payloads"].is_array()) return badRequest("payloads must be an array");
    for (const auto& event : body["payloads"]) {
        if (auto fault = payloadFault(event)) return badRequest(*fault);
    }
    if (auto status = forcedStatus(sandbox, ingestionStatusSetting)) return Response::text(*status, "unavailable");

    const std::string user = body["user_id"].get<std::string>();
    const double sentAt = body["sent_at"].get<double>();
    auto& db = sandbox.database();
    db.transaction([&] {
        for (const auto& event : body["payloads"]) {
            db.execute(
                "INSERT INTO monitoring_events (app_id, user_id, sent_at, should_sample, event_id, severity,"
                " categories, event) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                {app, user, sentAt, std::int64_t{*sample == "true" ? 1 : 0}, event["id"].get<std::string>(),
                 event["severity"].get<std::string>(), event["categories"].dump(), event.dump()});
        }
    });
    return Response::bytes(200, "application/json", "");
}

Response received(const Request& request, Sandbox& sandbox) {
    if (auto refusal = makers::refuseUnsigned(request, sandbox)) return *refusal;
    json list = json::array();
    for (const auto& row : sandbox.database().query(
             "SELECT user_id, sent_at, should_sample, event FROM monitoring_events WHERE app_id = ? ORDER BY seq",
             {request.pathParameters.at("app")})) {
        list.push_back({{"user_id", Database::text(row[0])},
                        {"sent_at", std::get<double>(row[1])},
                        {"should_sample", Database::integer(row[2]) != 0},
                        {"event", json::parse(Database::text(row[3]), nullptr, false)}});
    }
    return Response::json(200, list.dump());
}

void installMonitoring(Router& router) {
    router.add("GET", "/v1/public/setup/{app}", setup);
    router.add("POST", "/v2/public/apps/{app}/events", ingest);
    router.add("GET", "/sandbox/monitoring/apps/{app}/events", received);
}

QUORVO_SANDBOX_ROUTES("monitoring", migrateMonitoring, installMonitoring);

}  // namespace
}  // namespace quorvo::sandbox
