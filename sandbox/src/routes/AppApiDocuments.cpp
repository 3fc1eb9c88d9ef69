// The legal documents of the app API: "/v3/privacy-policy" and
// "/v3/terms-of-service" answer the current text of each document as it is
// stored (HTML), from the table app_legal_documents.
//
// Anyone may read them, signed in or not. A request that carries a session
// token has it checked as everywhere else (an unknown token is refused), but
// a user who still has to consent is served: these are the texts consented to.
//
// Versions (sandbox/LegalDocuments.hpp): an update appends a revision line
// to both texts and moves the current version on.
#include <fmt/core.h>
#include "platform/foundation/NlohmannJSON.hpp"
#include <openssl/evp.h>

#include <cctype>

#include "Encoding.hpp"
#include "routes/AppApi.hpp"
#include "sandbox/LegalDocuments.hpp"
#include "sandbox/Router.hpp"

namespace quorvo::sandbox::appapi {
namespace {

constexpr std::string_view privacyPolicyKind = privacyPolicyDocument;
constexpr std::string_view termsOfServiceKind = termsOfServiceDocument;
constexpr int consentStatus = 451;

constexpr std::string_view seedPrivacyPolicy =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Privacy Policy</title></head>\n"
    "<body><h1>Privacy Policy</h1>\n"
    "<p>Quorvo records the calls you choose to record and keeps them in your account.</p>\n"
    "<p>We don\u2019t sell your recordings or transcripts. You can delete them, or your whole account, "
    "at any time from the app.</p>\n"
    "<p>\u00a9 Quorvo</p></body></html>\n";

constexpr std::string_view seedTermsOfService =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Terms of Service</title></head>\n"
    "<body><h1>Terms of Service</h1>\n"
    "<p>You are responsible for following the call-recording laws that apply to you and the people you "
    "call, including telling them that the call is recorded.</p>\n"
    "<p>Beep tones remind everyone on the call that it is being recorded.</p>\n"
    "<p>\u00a9 Quorvo</p></body></html>\n";

void migrateAppApiDocuments(Sandbox& sandbox) {
    auto& db = sandbox.database();
    db.execute("CREATE TABLE IF NOT EXISTS app_legal_documents (kind TEXT PRIMARY KEY, body TEXT NOT NULL)");
    // The documents are the service's own data, present whether or not the
    // demo account is seeded.
    db.execute("INSERT OR IGNORE INTO app_legal_documents (kind, body) VALUES (?, ?)",
               {std::string(privacyPolicyKind), std::string(seedPrivacyPolicy)});
    db.execute("INSERT OR IGNORE INTO app_legal_documents (kind, body) VALUES (?, ?)",
               {std::string(termsOfServiceKind), std::string(seedTermsOfService)});
}

Handler document(std::string_view kind) {
    return [kind = std::string(kind)](const Request& request, Sandbox& sandbox) {
        if (request.queryValue("token")) {
            auto checked = authenticate(request, sandbox, TokenPlacement::query);
            if (auto* refused = std::get_if<Response>(&checked); refused && refused->status != consentStatus) {
                return std::move(*refused);
            }
        }
        auto row = sandbox.database().queryOne("SELECT body FROM app_legal_documents WHERE kind = ?", {kind});
        if (!row) return errorReply(404, 404, "Document not found");
        return Response::bytes(200, "text/html; charset=utf-8", Database::text((*row)[0]));
    };
}

void installAppApiDocuments(Router& router) {
    router.add("GET", "/v3/privacy-policy", document(privacyPolicyKind));
    router.add("GET", "/v3/terms-of-service", document(termsOfServiceKind));
}

QUORVO_SANDBOX_ROUTES("appapi.documents", migrateAppApiDocuments, installAppApiDocuments);

}  // namespace

bool matchesCurrentLegalDocuments(Sandbox& sandbox, const std::string& privacyPolicyHash,
                                  const std::string& termsOfServiceHash) {
    auto& db = sandbox.database();
    const auto privacy = legalDocumentHash(db, privacyPolicyKind);
    const auto terms = legalDocumentHash(db, termsOfServiceKind);
    return !privacy.empty() && !terms.empty() && privacy == privacyPolicyHash && terms == termsOfServiceHash;
}

}  // namespace quorvo::sandbox::appapi

namespace quorvo::sandbox {

std::int64_t legalVersion(Database& db) {
    auto row = db.queryOne("SELECT version FROM app_legal_versions WHERE id = 1");
    return row ? Database::integer((*row)[0]) : 1;
}

std::int64_t publishLegalUpdate(Database& db) {
    std::int64_t version = 0;
    db.transaction([&] {
        version = legalVersion(db) + 1;
        db.execute("INSERT OR REPLACE INTO app_legal_versions (id, version) VALUES (1, ?)", {version});
        db.execute("UPDATE app_legal_documents SET body = body || ?",
                   {fmt::format("<p>Revision {} of this document.</p>\n", version)});
    });
    return version;
}

std::string legalDocumentHash(Database& db, std::string_view kind) {
    auto row = db.queryOne("SELECT body FROM app_legal_documents WHERE kind = ?", {std::string(kind)});
    if (!row) return {};
    const auto body = Database::text((*row)[0]);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(body.data(), body.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
    auto hex = hexEncode(digest, length);
    for (auto& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

}  // namespace quorvo::sandbox
