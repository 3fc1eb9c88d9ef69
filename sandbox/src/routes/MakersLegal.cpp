// The makers' backend's legal endpoints: where each user stands with the
// terms of service and the privacy notice, which the setup answer carries
// ("me" and "legal_notifications").
//
//   POST   /v2/users/legal              {"privacy_policy": {"version": v}, "terms_of_service": {"version": v}}
//   POST   /v2/users/privacy_notice     {"version": v}
//   POST   /v2/users/terms_of_service   {"version": v}
//   DELETE /v2/secret/privacy_notice    staff: forget the user's acknowledgement
//   DELETE /v2/secret/terms_of_service  staff: forget the user's acceptance
//   PUT    /v2/secret/privacy_notice    staff: the user's acknowledgement becomes an older version
//   PUT    /v2/secret/terms_of_service  staff: the user's acceptance becomes an older version
//
// Every route is signed like every makers' endpoint and answers with the
// setup answer of the request's user ("Userdefaults-Id"), which already
// carries the change. A recorded version must be the current one: any
// other text, a missing or non-text version or a body that is not the
// object above is refused with 400 and changes nothing. The staff routes
// take no body (400 otherwise) and answer staff devices only (403
// otherwise; makers::refuseNonStaff: the staff secret in the header
// "Wrenlet-Secret", or a device listed in "makers.wrenlet_devices").
//
// A user is asked about a document (its notification flag) whenever the
// version they last accepted differs from the current one, never accepted
// included.
//
// Settings (Sandbox::setting):
//   makers.legal.tos_version    the current terms-of-service version; seeded "1.0"
//   makers.legal.pn_version     the current privacy-notice version; seeded "1.0"
// The staff secret "makers.wrenlet_secret" is the developer routes' setting
// (MakersExperiments.cpp).

#include <optional>
#include <string>
#include <variant>

#include "platform/foundation/NlohmannJSON.hpp"

#include "MakersBackend.hpp"
#include "sandbox/Database.hpp"
#include "sandbox/Router.hpp"
#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox {
namespace {

using nlohmann::json;

constexpr const char* termsVersionSetting = "makers.legal.tos_version";
constexpr const char* privacyVersionSetting = "makers.legal.pn_version";
/// The versions published when none is set.
constexpr const char* firstPublishedVersion = "1.0";
/// What an outdated record reads: a version older than any published one.
constexpr const char* outdatedVersion = "0.0";

enum class Document { termsOfService, privacyNotice };

const char* column(Document document) {
    return document == Document::termsOfService ? "tos_version" : "pn_version";
}

/// The current version of the document, as published (seeded at start).
std::string currentVersion(const Sandbox& sandbox, Document document) {
    return sandbox.setting(document == Document::termsOfService ? termsVersionSetting : privacyVersionSetting);
}

/// Writes one document's version for the user (none clears it).
void record(Sandbox& sandbox, const std::string& user, Document document, const std::optional<std::string>& version) {
    const Database::Value value = version ? Database::Value(*version) : Database::Value(nullptr);
    auto& db = sandbox.database();
    db.execute("INSERT OR IGNORE INTO makers_legal_users (user_id) VALUES (?)", {user});
    // The column name comes from the closed enumeration above, never from the request.
    db.execute(std::string("UPDATE makers_legal_users SET ") + column(document) + " = ? WHERE user_id = ?",
               {value, user});
}

/// The version a body names for the document, or the refusal.
std::variant<std::string, Response> versionIn(const json& object, const Sandbox& sandbox, Document document) {
    if (!object.is_object() || !object.contains("version") || !object["version"].is_string()) {
        return makers::errorBody(400, 400, "A version text is required");
    }
    const std::string version = object["version"].get<std::string>();
    if (version != currentVersion(sandbox, document)) {
        return makers::errorBody(400, 400, "Not the current version: " + version);
    }
    return version;
}

json parsedBody(const Request& request) { return json::parse(request.body, nullptr, false); }

Response acceptBoth(const Request& request, Sandbox& sandbox) {
    if (auto refused = makers::refuseUnsigned(request, sandbox)) return *refused;
    const json body = parsedBody(request);
    if (!body.is_object()) return makers::errorBody(400, 400, "The body must be a JSON object");
    auto privacy = versionIn(body.value("privacy_policy", json()), sandbox, Document::privacyNotice);
    if (auto* refused = std::get_if<Response>(&privacy)) return *refused;
    auto terms = versionIn(body.value("terms_of_service", json()), sandbox, Document::termsOfService);
    if (auto* refused = std::get_if<Response>(&terms)) return *refused;
    const std::string user = makers::userOf(request);
    sandbox.database().transaction([&] {
        record(sandbox, user, Document::privacyNotice, std::get<std::string>(privacy));
        record(sandbox, user, Document::termsOfService, std::get<std::string>(terms));
    });
    return makers::setupReply(request, sandbox);
}

Handler acceptOne(Document document) {
    return [document](const Request& request, Sandbox& sandbox) {
        if (auto refused = makers::refuseUnsigned(request, sandbox)) return *refused;
        auto version = versionIn(parsedBody(request), sandbox, document);
        if (auto* refused = std::get_if<Response>(&version)) return *refused;
        record(sandbox, makers::userOf(request), document, std::get<std::string>(version));
        return makers::setupReply(request, sandbox);
    };
}

/// A staff route that sets the user's record of the document to `version`.
Handler staffRecord(Document document, std::optional<std::string> version) {
    return [document, version](const Request& request, Sandbox& sandbox) {
        if (auto refused = makers::refuseNonStaff(request, sandbox)) return *refused;
        if (!request.body.empty()) return makers::errorBody(400, 400, "This request takes no body");
        record(sandbox, makers::userOf(request), document, version);
        return makers::setupReply(request, sandbox);
    };
}

void migrateAndSeedMakersLegal(Sandbox& sandbox) {
    sandbox.database().execute(
        "CREATE TABLE IF NOT EXISTS makers_legal_users (user_id TEXT PRIMARY KEY, tos_version TEXT, pn_version TEXT)");
    for (const char* setting : {termsVersionSetting, privacyVersionSetting}) {
        if (sandbox.setting(setting).empty()) sandbox.setSetting(setting, firstPublishedVersion);
    }
}

void installMakersLegal(Router& router) {
    router.add("post", "/v2/users/legal", acceptBoth);
    router.add("post", "/v2/users/privacy_notice", acceptOne(Document::privacyNotice));
    router.add("post", "/v2/users/terms_of_service", acceptOne(Document::termsOfService));
    router.add("delete", "/v2/secret/privacy_notice", staffRecord(Document::privacyNotice, std::nullopt));
    router.add("delete", "/v2/secret/terms_of_service", staffRecord(Document::termsOfService, std::nullopt));
    router.add("put", "/v2/secret/privacy_notice", staffRecord(Document::privacyNotice, outdatedVersion));
    router.add("put", "/v2/secret/terms_of_service", staffRecord(Document::termsOfService, outdatedVersion));
}

QUORVO_SANDBOX_ROUTES("makers_legal", migrateAndSeedMakersLegal, installMakersLegal);

}  // namespace

makers::LegalStanding makers::legalStanding(const std::string& user, Sandbox& sandbox) {
    LegalStanding standing;
    standing.termsOfServiceVersion = currentVersion(sandbox, Document::termsOfService);
    standing.privacyNoticeVersion = currentVersion(sandbox, Document::privacyNotice);
    if (auto row = sandbox.database().queryOne(
            "SELECT tos_version, pn_version FROM makers_legal_users WHERE user_id = ?", {user})) {
        if (!Database::isNull((*row)[0])) standing.lastAcceptedTermsOfServiceVersion = Database::text((*row)[0]);
        if (!Database::isNull((*row)[1])) standing.lastAcknowledgedPrivacyNoticeVersion = Database::text((*row)[1]);
    }
    standing.notifyTermsOfService = standing.lastAcceptedTermsOfServiceVersion != standing.termsOfServiceVersion;
    standing.notifyPrivacyNotice = standing.lastAcknowledgedPrivacyNoticeVersion != standing.privacyNoticeVersion;
    return standing;
}

}  // namespace quorvo::sandbox
