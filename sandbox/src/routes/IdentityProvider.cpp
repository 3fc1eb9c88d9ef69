// The identity provider's phone sign-in, as its REST protocol has it:
//  - POST "/identitytoolkit/v1/accounts:sendVerificationCode" {"phoneNumber"}
//    sends a code by SMS to a valid number in E.164 form (the demo phone its
//    documented code, any other phone a fresh random one, to the phone's
//    inbox; SmsCodes.hpp) and answers {"sessionInfo"}, the verification id.
//    One code is outstanding per phone: a new send replaces the last. Valid is
//    what libphonenumber says, and E.164 is its form exactly once spaces,
//    dashes, dots and parentheses are left out: "+", the country code and
//    the national number without a trunk prefix ("+44 20 7946 0018" is
//    taken, "+44 020 7946 0018" refused, so a wrongly composed number
//    fails instead of making an account). The
//    provider's numbers for testing are taken too: +1 555 555 0000 to 9999,
//    in an area code no phone has (the demo phone among them).
//  - POST "/identitytoolkit/v1/accounts:signInWithPhoneNumber"
//    {"sessionInfo", "code"} signs in the phone the code was sent to, once,
//    and answers {"idToken", "refreshToken", "localId", "phoneNumber"}; the
//    identity token is what "/v3/login/firebase" exchanges for a session,
//    within an hour of the sandbox's monotonic time (the provider's token
//    lifetime).
//    A code is good for ten minutes of the sandbox's monotonic time; later
//    it is answered SESSION_EXPIRED and forgotten (a new one must be sent).
// Errors are {"error": {"code": 400, "message": NAME, "errors": [{"message":
// NAME, "domain": "global", "reason": "invalid"}]}}, the provider's shape,
// with its names: MISSING_PHONE_NUMBER, INVALID_PHONE_NUMBER,
// MISSING_SESSION_INFO, INVALID_SESSION_INFO, MISSING_CODE, INVALID_CODE,
// SESSION_EXPIRED, TOO_MANY_ATTEMPTS_TRY_LATER (a send limit of the number or
// the client met, the client locked for wrong codes, or the code spent by
// five wrong checks: SmsCodes.hpp) and QUOTA_EXCEEDED (the sends in all
// used up). A refusal that waiting ends also carries Retry-After.
#include "platform/foundation/NlohmannJSON.hpp"

#include "Digests.hpp"
#include "routes/AppApi.hpp"
#include "routes/SmsCodes.hpp"
#include "sandbox/Router.hpp"

namespace quorvo::sandbox::identity {
namespace {

void migrateIdentityProvider(Sandbox& sandbox) { smscodes::migrate(sandbox.database()); }

Response providerError(std::string_view name) {
    const nlohmann::json errors = nlohmann::json::array({{{"message", name}, {"domain", "global"}, {"reason", "invalid"}}});
    return Response::json(400,
                          nlohmann::json{{"error", {{"code", 400}, {"message", name}, {"errors", errors}}}}.dump());
}

Response tooManyAttempts(const smscodes::Refusal& refusal) {
    auto reply = providerError(refusal.scope == smscodes::Refusal::Scope::inAll ? "QUOTA_EXCEEDED"
                                                                               : "TOO_MANY_ATTEMPTS_TRY_LATER");
    smscodes::addRetryAfter(reply, refusal);
    return reply;
}

std::optional<std::string> textFieldIdentityProvider(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
    return it->get<std::string>();
}

Response sendVerificationCode(const Request& request, Sandbox& sandbox) {
    auto body = appapi::jsonObject(request.body);
    auto phone = body ? textFieldIdentityProvider(*body, "phoneNumber") : std::nullopt;
    if (!phone) return providerError("MISSING_PHONE_NUMBER");
    // The provider takes a number with its spacing and punctuation.
    std::string compact;
    for (char c : *phone) {
        if (c != ' ' && c != '-' && c != '(' && c != ')' && c != '.') compact.push_back(c);
    }
    if (!smscodes::isValidE164Number(compact)) return providerError("INVALID_PHONE_NUMBER");
    phone = compact;
    auto& db = sandbox.database();
    const auto now = smscodes::nowSeconds(sandbox);
    if (auto refused = smscodes::sendRefusal(sandbox, "identity", *phone, request, now)) return tooManyAttempts(*refused);
    smscodes::countSend(sandbox, "identity", *phone, request, now);
    const auto code = smscodes::codeFor(sandbox, *phone);
    const auto sessionInfo = appapi::randomHex(24);
    db.execute(
        "INSERT OR REPLACE INTO identity_verifications (session_info, phone_number, code_digest, sent_at)"
        " VALUES (?, ?, ?, ?)",
        {sessionInfo, *phone, smscodes::codeDigest(sandbox, code), now});
    smscodes::send(sandbox, "the identity provider", *phone, code);
    return Response::json(200, nlohmann::json{{"sessionInfo", sessionInfo}}.dump());
}

Response signInWithPhoneNumber(const Request& request, Sandbox& sandbox) {
    auto body = appapi::jsonObject(request.body);
    auto sessionInfo = body ? textFieldIdentityProvider(*body, "sessionInfo") : std::nullopt;
    if (!sessionInfo) return providerError("MISSING_SESSION_INFO");
    auto code = textFieldIdentityProvider(*body, "code");
    if (!code) return providerError("MISSING_CODE");
    auto& db = sandbox.database();
    const auto now = smscodes::nowSeconds(sandbox);
    if (auto refused = smscodes::clientRefusal(db, request, now)) return tooManyAttempts(*refused);
    auto row = db.queryOne(
        "SELECT phone_number, code_digest, sent_at, checks FROM identity_verifications WHERE session_info = ?",
        {*sessionInfo});
    if (!row) return providerError("INVALID_SESSION_INFO");
    const auto phone = Database::text((*row)[0]);
    if (smscodes::isExpired(Database::integer((*row)[2]), now)) {
        db.execute("DELETE FROM identity_verifications WHERE session_info = ?", {*sessionInfo});
        return providerError("SESSION_EXPIRED");
    }
    if (smscodes::isSpent(Database::integer((*row)[3]))) return tooManyAttempts({smscodes::Refusal::Scope::code});
    if (!equalInConstantTime(Database::text((*row)[1]), smscodes::codeDigest(sandbox, *code))) {
        db.execute("UPDATE identity_verifications SET checks = checks + 1 WHERE session_info = ?", {*sessionInfo});
        smscodes::countClientFailure(db, request, now);
        return providerError("INVALID_CODE");
    }
    db.execute("DELETE FROM identity_verifications WHERE session_info = ?", {*sessionInfo});
    sandbox.forgetDeliveredCode(phone);
    const auto idToken = appapi::randomHex(32);
    appapi::storeIdentityToken(sandbox, idToken, phone);
    return Response::json(200, nlohmann::json{{"idToken", idToken},
                                              {"refreshToken", appapi::randomHex(32)},
                                              {"localId", "uid-" + appapi::randomHex(8)},
                                              {"phoneNumber", phone}}
                                   .dump());
}

void installIdentityProvider(Router& router) {
    router.add("POST", "/identitytoolkit/v1/accounts:sendVerificationCode", sendVerificationCode);
    router.add("POST", "/identitytoolkit/v1/accounts:signInWithPhoneNumber", signInWithPhoneNumber);
}

QUORVO_SANDBOX_ROUTES("identity.phone", migrateIdentityProvider, installIdentityProvider);

}  // namespace
}  // namespace quorvo::sandbox::identity
