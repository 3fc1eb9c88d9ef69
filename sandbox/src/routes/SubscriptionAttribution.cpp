// The subscription-attribution service: "POST /adjust/event/add" takes a
// store receipt with the install's attribution facts as a form body and
// keeps it as a subscription event.
//
// Form fields, all required:
//   api_key                       the app's key (Sandbox setting below)
//   receipt_data                  the receipt bytes, standard Base64
//   adjust_data                   Base64 of a JSON object of texts holding at
//                                 least "app_token" (an optional "ldtrackid"
//                                 is the install's track id)
//   adjust_client_sdk             the attribution SDK's version text
//   adjust_subscription_version   the reporter's version text
//
// Answers: 200 {"status":"ok","event_id":N}; 415 for a body that is not
// form-encoded; 401 for a missing or wrong key; 400 naming the first field
// that is missing or malformed. Nothing is stored unless the answer is 200.
//
// Settings (Sandbox::setting):
//   subscription.api_key       the accepted key; seeded "sandbox-subscription-key"
//   subscription.fail_status   when set to a status from 400 to 599, every
//                              request is answered with it (an outage)
#include <charconv>
#include <optional>
#include <string>

#include "platform/foundation/NlohmannJSON.hpp"

#include "Encoding.hpp"
#include "sandbox/Router.hpp"
#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox {
namespace {

constexpr const char* apiKeySetting = "subscription.api_key";
constexpr const char* failStatusSetting = "subscription.fail_status";
constexpr const char* defaultAPIKey = "sandbox-subscription-key";

void migrateSubscriptionAttribution(Sandbox& sandbox) {
    sandbox.database().execute(
        "CREATE TABLE IF NOT EXISTS subscription_events (id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " receipt_data TEXT NOT NULL, adjust_data TEXT NOT NULL, app_token TEXT NOT NULL, ldtrackid TEXT,"
        " client_sdk TEXT NOT NULL, subscription_version TEXT NOT NULL)");
    if (sandbox.setting(apiKeySetting).empty()) sandbox.setSetting(apiKeySetting, defaultAPIKey);
}

Response refusalSubscriptionAttribution(int status, const std::string& message) {
    return Response::json(status, nlohmann::json{{"status", "error"}, {"error", message}}.dump());
}

/// The bytes of a required Base64 field: nothing when it is not Base64 or
/// holds no bytes.
std::optional<std::string> requiredBytes(const std::string& text) {
    auto bytes = base64Decode(text);
    if (!bytes || bytes->empty()) return std::nullopt;
    return bytes;
}

std::optional<int> forcedFailure(Sandbox& sandbox) {
    const auto text = sandbox.setting(failStatusSetting);
    int status = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), status);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || status < 400 || status > 599) {
        return std::nullopt;
    }
    return status;
}

Response addEvent(const Request& request, Sandbox& sandbox) {
    if (auto status = forcedFailure(sandbox)) return refusalSubscriptionAttribution(*status, "The service is unavailable");
    const auto contentType = request.header("Content-Type").value_or("");
    if (!contentType.starts_with("application/x-www-form-urlencoded")) {
        return refusalSubscriptionAttribution(415, "The body must be application/x-www-form-urlencoded");
    }
    const auto apiKey = request.formValue("api_key");
    if (!apiKey || apiKey->empty() || *apiKey != sandbox.setting(apiKeySetting)) {
        return refusalSubscriptionAttribution(401, "Invalid API key");
    }
    const auto receiptText = request.formValue("receipt_data");
    if (!receiptText || !requiredBytes(*receiptText)) return refusalSubscriptionAttribution(400, "Invalid receipt_data");

    const auto adjustText = request.formValue("adjust_data");
    const auto adjustBytes = adjustText ? requiredBytes(*adjustText) : std::nullopt;
    const auto adjust = adjustBytes ? nlohmann::json::parse(*adjustBytes, nullptr, false) : nlohmann::json();
    if (!adjust.is_object()) return refusalSubscriptionAttribution(400, "Invalid adjust_data");
    for (const auto& [key, value] : adjust.items()) {
        if (!value.is_string()) return refusalSubscriptionAttribution(400, "Invalid adjust_data: " + key + " is not a text");
    }
    const auto appToken = adjust.find("app_token");
    if (appToken == adjust.end() || appToken->get<std::string>().empty()) {
        return refusalSubscriptionAttribution(400, "Invalid adjust_data: no app_token");
    }

    const auto sdk = request.formValue("adjust_client_sdk");
    if (!sdk || sdk->empty()) return refusalSubscriptionAttribution(400, "Missing adjust_client_sdk");
    const auto version = request.formValue("adjust_subscription_version");
    if (!version || version->empty()) return refusalSubscriptionAttribution(400, "Missing adjust_subscription_version");

    Database::Value trackID = nullptr;
    if (auto it = adjust.find("ldtrackid"); it != adjust.end()) trackID = it->get<std::string>();
    auto& db = sandbox.database();
    db.execute(
        "INSERT INTO subscription_events (receipt_data, adjust_data, app_token, ldtrackid, client_sdk,"
        " subscription_version) VALUES (?, ?, ?, ?, ?, ?)",
        {*receiptText, adjust.dump(), appToken->get<std::string>(), trackID, *sdk, *version});
    return Response::json(200, nlohmann::json{{"status", "ok"}, {"event_id", db.lastInsertRowId()}}.dump());
}

void installSubscriptionAttribution(Router& router) { router.add("POST", "/adjust/event/add", addEvent); }

QUORVO_SANDBOX_ROUTES("subscription_attribution", migrateSubscriptionAttribution, installSubscriptionAttribution);

}  // namespace
}  // namespace quorvo::sandbox
