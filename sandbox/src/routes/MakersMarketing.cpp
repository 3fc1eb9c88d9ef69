// The makers' backend's marketing endpoint "/v2/marketing/skan": the current
// ad-network conversion values of the app, {"conversion_value": <integer>,
// "coarse_value": "low" | "medium" | "high"} (either may be left out). It is
// signed like every makers' endpoint and takes no parameters: a query or a
// body is refused with 400.
//
// Settings (Sandbox::setting):
//   makers.skan.answer   the answer's JSON text, served as stored (so a test
//                        can serve a malformed answer); seeded with
//                        {"conversion_value":0,"coarse_value":"low"}
#include "platform/foundation/NlohmannJSON.hpp"

#include "MakersBackend.hpp"
#include "sandbox/Router.hpp"
#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox {
namespace {

constexpr const char* answerSetting = "makers.skan.answer";

Response refusalMakersMarketing(int status, const std::string& message) {
    return Response::json(status, nlohmann::json{{"message", message}, {"error_code", status}}.dump());
}

void seedMakersMarketing(Sandbox& sandbox) {
    if (sandbox.setting(answerSetting).empty()) {
        sandbox.setSetting(answerSetting, R"({"conversion_value":0,"coarse_value":"low"})");
    }
}

void installMakersMarketing(Router& router) {
    router.add("get", "/v2/marketing/skan", [](const Request& request, Sandbox& sandbox) {
        if (auto refused = makers::refuseUnsigned(request, sandbox)) return *refused;
        if (!request.query.empty() || !request.body.empty()) {
            return refusalMakersMarketing(400, "The conversion-value request takes no parameters");
        }
        return Response::json(200, sandbox.setting(answerSetting));
    });
}

QUORVO_SANDBOX_ROUTES("makers_marketing", seedMakersMarketing, installMakersMarketing);

}  // namespace
}  // namespace quorvo::sandbox
