// The makers' backend: the setup call "/v2/users/setup" and the settings
// documents that its answers name (the developer endpoints under
// "/v2/secret/" are in MakersExperiments.cpp). Method tokens arrive in lower
// case ("get", "put").
//
// Every request except a settings-document download must carry the four
// signing headers; the signature is checked over the request URL as the
// client addressed it (the Host header and the target, with or without the
// default port, every "https://" turned into "http://" as the client does),
// the hexadecimal body, the timestamp and the request identifier, keyed with
// the setting "makers.quillet_key" (empty by default, as the client's build
// default). A missing or wrong signature is answered 401 with the backend's
// error body.
//
// Settings (Sandbox::setting):
//   makers.quillet_key         the signing key
//   makers.setup_mode          which settings the setup answer names:
//                              "inline" (default: the settings in the answer),
//                              "default" (default document, answer settings
//                              laid over it), "both" (default and overrides
//                              documents), "overrides" (overrides only)
//   makers.settings            the answer's own application settings (JSON object)
//   makers.document.<name>     the settings document served at
//                              "/v2/settings/<name>" (404 when unset);
//                              seeded: "default.json" and "overrides.json"
// The answer's "me" and "legal_notifications" and its document versions are
// the user's legal standing (MakersLegal.cpp): the user is the request's
// "Userdefaults-Id" header. Its "__experiments__" and "is_wrenlet_device"
// are the user's too (MakersExperiments.cpp).
// The answer always carries "settings_hash": a digest of everything that
// makes up its settings, so an unchanged configuration gives an unchanged hash.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cstdint>
#include <optional>
#include "platform/foundation/NlohmannJSON.hpp"
#include <string>
#include <string_view>
#include <vector>

#include "MakersBackend.hpp"
#include "routes/AppApi.hpp"
#include "Encoding.hpp"
#include "Digests.hpp"
#include "sandbox/Router.hpp"
#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox {
namespace {

using nlohmann::json;

constexpr const char* keySettingMakersBackend = "makers.quillet_key";
constexpr const char* modeSetting = "makers.setup_mode";
constexpr const char* settingsSetting = "makers.settings";
constexpr const char* documentPrefix = "makers.document.";

/// The client's rule for the URL it signs: every "https://" in the text
/// (its query too) becomes "http://".
std::string clientSignedURL(std::string url) {
    static constexpr std::string_view from = "https://";
    static constexpr std::string_view to = "http://";
    for (auto at = url.find(from); at != std::string::npos; at = url.find(from, at + to.size())) {
        url.replace(at, from.size(), to);
    }
    return url;
}

/// The URLs the client may have addressed this request to: this server
/// speaks https, the Host header names the authority (a developer's
/// endpoint override may name this server differently; without a Host
/// header, our own), and the target is as sent. A client names no port in
/// the Host header for the default port whether or not its URL did, so
/// both forms are candidates.
std::vector<std::string> addressedURLs(const Request& request, const Sandbox& sandbox) {
    const auto host = request.header("Host");
    std::string authority = host && !host->empty() ? *host : sandbox.baseURL().substr(std::string_view("https://").size());
    const auto bracket = authority.rfind(']');
    const auto colon = authority.rfind(':');
    const bool hasPort = colon != std::string::npos && (bracket == std::string::npos || colon > bracket);
    std::vector<std::string> authorities{authority};
    if (!hasPort) {
        authorities.push_back(authority + ":443");
    } else if (authority.ends_with(":443")) {
        authorities.push_back(authority.substr(0, authority.size() - 4));
    }
    std::vector<std::string> urls;
    for (const auto& a : authorities) urls.push_back(clientSignedURL("https://" + a + request.target));
    return urls;
}

/// The signature over `url` the client must have sent, or none for an
/// unknown protocol.
std::optional<std::string> expectedSignatureMakersBackend(const Request& request, const Sandbox& sandbox,
                                             const std::string& protocol, const std::string& url) {
    const EVP_MD* md = protocol == "Sha512" ? EVP_sha512() : protocol == "Sha256" ? EVP_sha256() : nullptr;
    if (md == nullptr) return std::nullopt;
    const std::string body =
        hexEncode(request.body.data(), request.body.size());
    const std::string message = url + ":" + body + ":" + request.header("Quillet-Timestamp").value_or("") + ":" +
                                request.header("Quillet-Request-Id").value_or("");
    const std::string key = sandbox.setting(keySettingMakersBackend);
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    unsigned int length = 0;
    HMAC(md, key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), mac.data(), &length);
    return hexEncode(mac.data(), length);
}

/// None when the request is signed with the shared key; the refusal otherwise.
std::optional<Response> refuseUnsigned(const Request& request, const Sandbox& sandbox) {
    const auto signature = request.header("Quillet-Signature");
    const auto protocol = request.header("Quillet-Protocol");
    if (!signature || !protocol || !request.header("Quillet-Timestamp") || !request.header("Quillet-Request-Id")) {
        return makers::errorBody(401, 401, "Missing request signature");
    }
    for (const auto& url : addressedURLs(request, sandbox)) {
        const auto expected = expectedSignatureMakersBackend(request, sandbox, *protocol, url);
        if (expected && expected->size() == signature->size() &&
            CRYPTO_memcmp(expected->data(), signature->data(), expected->size()) == 0) {
            return std::nullopt;
        }
    }
    return makers::errorBody(401, 401, "Invalid request signature");
}

json reservedSettings(const json& experiments, bool isWrenletDevice, const makers::LegalStanding& legal) {
    return json{
        {"__terms_of_service_version__", legal.termsOfServiceVersion},
        {"__terms_of_service_url__", "https://legal.sandbox.test/terms"},
        {"__terms_of_service_effective_date__", "2024-01-01T00:00:00+00:00"},
        {"__privacy_policy_version__", legal.privacyNoticeVersion},
        {"__privacy_policy_url__", "https://legal.sandbox.test/privacy"},
        {"__is_testflight__", false},
        {"__is_baseline__", false},
        {"__experiments__", experiments},
        {"__encryption_algorithm__", "RSA"},
        {"__encryption_key_id__", "sandbox-key"},
        {"__encryption_public_key__", "SANDBOX"},
        {"__identity__", {{"token", "sandbox-identity"}}},
        {"is_wrenlet_device", isWrenletDevice},
    };
}

json setupAnswer(const Request& request, Sandbox& sandbox) {
    const std::string mode = sandbox.setting(modeSetting, "inline");
    json settings =
        json::parse(sandbox.setting(settingsSetting, R"({"is_legal_update_screen_enabled":true})"), nullptr, false);
    if (!settings.is_object()) settings = json::object();
    const std::string user = makers::userOf(request);
    const makers::LegalStanding legal = makers::legalStanding(user, sandbox);
    settings.update(
        reservedSettings(makers::experimentsFor(request, sandbox), makers::isWrenletDevice(request, sandbox), legal));

    json privacyNotice = json::object();
    if (legal.lastAcknowledgedPrivacyNoticeVersion) {
        privacyNotice["last_acknowledged_version"] = *legal.lastAcknowledgedPrivacyNoticeVersion;
    }
    json termsOfService = json::object();
    if (legal.lastAcceptedTermsOfServiceVersion) {
        termsOfService["last_accepted_version"] = *legal.lastAcceptedTermsOfServiceVersion;
    }
    json answer{
        {"me", {{"unique_id", user}, {"privacy_notice", privacyNotice}, {"terms_of_service", termsOfService}}},
        {"legal_notifications",
         {{"to_notify_privacy_policy", legal.notifyPrivacyNotice},
          {"to_notify_terms_of_service", legal.notifyTermsOfService}}},
        {"settings", settings},
    };
    std::string hashed = mode + "|" + settings.dump();
    const std::string documents = sandbox.baseURL() + "/v2/settings/";
    if (mode == "default" || mode == "both") {
        answer["default_settings_url"] = documents + "default.json";
        hashed += '|';
        hashed += sandbox.setting(std::string(documentPrefix) + "default.json");
    }
    if (mode == "overrides" || mode == "both") {
        answer["overrides_url"] = documents + "overrides.json";
        hashed += '|';
        hashed += sandbox.setting(std::string(documentPrefix) + "overrides.json");
    }
    answer["settings_hash"] = digestHex(hashed);
    return answer;
}

Response signedSetupAnswer(const Request& request, Sandbox& sandbox) {
    if (auto refusal = refuseUnsigned(request, sandbox)) return *refusal;
    return makers::setupReply(request, sandbox);
}

void seedMakersBackend(Sandbox& sandbox) {
    if (sandbox.setting(std::string(documentPrefix) + "default.json").empty()) {
        sandbox.setSetting(std::string(documentPrefix) + "default.json",
                           R"({"is_legal_update_screen_enabled":true,"banner":{"text":"default","color":"blue"}})");
    }
    if (sandbox.setting(std::string(documentPrefix) + "overrides.json").empty()) {
        sandbox.setSetting(std::string(documentPrefix) + "overrides.json", R"({"banner":{"text":"override"}})");
    }
}

void installMakersBackend(Router& router) {
    router.add("get", "/v2/users/setup", signedSetupAnswer);

    // Settings documents are plain downloads: no identification, no signature.
    router.add("get", "/v2/settings/{name}", [](const Request& request, Sandbox& sandbox) {
        const std::string document =
            sandbox.setting(std::string(documentPrefix) + request.pathParameters.at("name"));
        if (document.empty()) return makers::errorBody(404, 404, "No such settings document");
        return Response::json(200, document);
    });
}

QUORVO_SANDBOX_ROUTES("makers", seedMakersBackend, installMakersBackend);

}  // namespace

std::optional<Response> makers::refuseUnsigned(const Request& request, const Sandbox& backend) {
    return ::quorvo::sandbox::refuseUnsigned(request, backend);
}

void makers::signWithMakersKey(Request& request, const Sandbox& sandbox) {
    request.headers["Quillet-Protocol"] = "Sha512";
    if (!request.header("Quillet-Timestamp")) request.headers["Quillet-Timestamp"] = "0";
    if (!request.header("Quillet-Request-Id")) request.headers["Quillet-Request-Id"] = appapi::randomHex(16);
    request.headers["Quillet-Signature"] =
        expectedSignatureMakersBackend(request, sandbox, "Sha512", addressedURLs(request, sandbox).front()).value_or("");
}

Response makers::errorBody(int status, int code, const std::string& message) {
    return Response::json(status, json{{"message", message}, {"error_code", code}}.dump());
}

std::string makers::userOf(const Request& request) {
    // An empty identifier names nobody: such a request speaks for the same
    // user as one without the header.
    auto user = request.header("Userdefaults-Id");
    return user && !user->empty() ? *user : "sandbox-user";
}

Response makers::setupReply(const Request& request, Sandbox& sandbox) {
    return Response::json(200, setupAnswer(request, sandbox).dump());
}

}  // namespace quorvo::sandbox
