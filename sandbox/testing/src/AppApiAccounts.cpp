/*
 * Forwards the tests' account, session, consent and calendar-code calls to the app API's own
 * routines, so its JSON and route types stay out of the public header. The probes run the
 * service's token check and answer with the user id it yields.
 */
#include "sandbox/testing/AppApiAccounts.hpp"

#include "platform/foundation/NlohmannJSON.hpp"

#include "routes/AppApi.hpp"

namespace quorvo::sandbox::test {

// The public header spells the number out because it does not include the routes' header; a change
// to just one of the two stops the build here.
static_assert(demoPhoneNumber == appapi::demoPhoneNumber);

std::int64_t createUser(Sandbox& sandbox, const std::string& phoneNumber) {
    return appapi::createUser(sandbox, phoneNumber);
}

std::optional<std::int64_t> userWithPhoneNumber(Sandbox& sandbox, const std::string& phoneNumber) {
    return appapi::userWithPhoneNumber(sandbox, phoneNumber);
}

std::string createSession(Sandbox& sandbox, std::int64_t userId) { return appapi::createSession(sandbox, userId); }

void deleteSession(Sandbox& sandbox, const std::string& token) { appapi::deleteSession(sandbox, token); }

void setConsentRequired(Sandbox& sandbox, std::int64_t userId, bool required) {
    appapi::setConsentRequired(sandbox, userId, required);
}

std::string issueCalendarServerCode(Sandbox& sandbox, const std::string& scopes) {
    return appapi::issueCalendarServerCode(sandbox, scopes);
}

namespace {

// The check yields either a finished refusal or a caller. A refusal goes back unchanged, so a test
// sees the service's own status and body.
Handler probe(appapi::TokenPlacement placement) {
    return [placement](const Request& request, Sandbox& sandbox) {
        auto checked = appapi::authenticate(request, sandbox, placement);
        if (auto* refused = std::get_if<Response>(&checked)) return *refused;
        const auto user = std::get<appapi::Caller>(checked).userId;
        return Response::json(200, nlohmann::json{{"code", 0}, {"user", user}}.dump());
    };
}

}  // namespace

void addSessionProbes(Sandbox& sandbox) {
    // The static makes this registration run once per process, however many sandboxes ask for
    // probes; the two routes below are added to the router of each sandbox passed in.
    static const bool commandRegistered = appapi::registerLegacyCommand(
        "probe_session",
        appapi::LegacyCommand{true, [](const Request&, Sandbox&, const std::optional<appapi::Caller>& caller) {
                                  return appapi::legacyPass({{"user", caller->userId}});
                              }});
    (void)commandRegistered;
    sandbox.router().add("GET", "/v3/probe", probe(appapi::TokenPlacement::query));
    sandbox.router().add("POST", "/v2/probe", probe(appapi::TokenPlacement::form));
}

}  // namespace quorvo::sandbox::test
