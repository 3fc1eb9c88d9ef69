#pragma once
// What the makers' backend routes share with route files of their own area:
// the request-signature check of every signed makers' endpoint, the user a
// request speaks for, the user's standing with the legal documents (kept by
// the legal routes), the user's experiments and staff mark (kept by the
// developer routes), the setup answer the backend gives that user, and the
// backend's error body.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "sandbox/HttpTypes.hpp"
#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox::makers {

/// None when the request carries a valid signature with the shared key
/// ("makers.quillet_key"); otherwise the backend's 401 refusal.
std::optional<Response> refuseUnsigned(const Request& request, const Sandbox& sandbox);
/// Signs `request` with the shared key as the makers' clients do (SHA-512,
/// over the URL its Host header and target address, with its own timestamp
/// and request id): the four Quillet headers set. For callers in process
/// (tests, the sandbox's own tools).
void signWithMakersKey(Request& request, const Sandbox& sandbox);

/// The user a request speaks for: its "Userdefaults-Id" header, or
/// "sandbox-user" when the header is missing or empty.
std::string userOf(const Request& request);

/// Where a user stands with the current legal documents.
struct LegalStanding {
    std::string termsOfServiceVersion;  // the current versions the backend publishes
    std::string privacyNoticeVersion;
    std::optional<std::string> lastAcceptedTermsOfServiceVersion;  // none: never accepted
    std::optional<std::string> lastAcknowledgedPrivacyNoticeVersion;
    bool notifyTermsOfService = false;  // the last version differs from the current one
    bool notifyPrivacyNotice = false;
};
LegalStanding legalStanding(const std::string& user, Sandbox& sandbox);

/// The 200 reply carrying the setup answer for the request's user.
Response setupReply(const Request& request, Sandbox& sandbox);

/// The backend's error answer: {"message": ..., "error_code": code}.
Response errorBody(int status, int code, const std::string& message);

/// The experiments map (a JSON object: name -> segment position) that the
/// request's user is in.
nlohmann::json experimentsFor(const Request& request, const Sandbox& sandbox);

/// Whether the request comes from a staff device: its "Wrenlet-Secret"
/// header equals a non-empty "makers.wrenlet_secret", or its
/// "Userdefaults-Id" is listed in "makers.wrenlet_devices".
bool isWrenletDevice(const Request& request, const Sandbox& sandbox);

/// None when the request is signed (refuseUnsigned) and comes from a staff
/// device (isWrenletDevice); otherwise the 401 refusal, or the 403 "Staff
/// access required". Every staff route starts with it.
std::optional<Response> refuseNonStaff(const Request& request, const Sandbox& sandbox);

}  // namespace quorvo::sandbox::makers
