/*
 * Answers requests for an attribution token out of the shared system state, where the setters put
 * a token and an error code beforehand. A request copies both out in one state call, then returns
 * the token or throws.
 */
#include "platform/system/AdServicesAttribution.hpp"

#include "SystemState.hpp"
#include "platform/foundation/Error.hpp"

namespace platform::system {

std::string AdServicesAttribution::attributionToken() {
    struct Answer {
        std::optional<std::string> token;
        long error;
    };
    const Answer answer = detail::withSystemState([](detail::SystemState& s) {
        // Counted before the outcome is known, so requests that end in a throw are in
        // tokenRequests too.
        ++s.attributionTokenRequests;
        return Answer{s.attributionToken, s.attributionErrorCode};
    });
    // A nonzero code wins over a token: with token "abc" and code 3 the call throws 3.
    if (answer.error != 0) throw Error(std::string(errorDomain), answer.error);
    if (!answer.token) throw Error(std::string(errorDomain), internalError);
    return *answer.token;
}

void AdServicesAttribution::setAttributionToken(std::optional<std::string> token) {
    detail::withSystemState([&](detail::SystemState& s) { s.attributionToken = std::move(token); });
}

void AdServicesAttribution::setAttributionError(long code) {
    detail::withSystemState([&](detail::SystemState& s) { s.attributionErrorCode = code; });
}

int AdServicesAttribution::tokenRequests() {
    return detail::withSystemState([](detail::SystemState& s) { return s.attributionTokenRequests; });
}

}  // namespace platform::system
