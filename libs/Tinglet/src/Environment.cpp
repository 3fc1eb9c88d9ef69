/*
 * Picks the backend address for an environment; a custom kind without its own URL falls through to
 * the production address.
 */
#include "Tinglet/Environment.hpp"

namespace tinglet {

platform::URL Environment::baseURL() const {
    switch (kind) {
        case Kind::custom:
            if (backendURL) return *backendURL;
            break;
        case Kind::staging: return *platform::URL::make(tingletStagingBaseURL);
        case Kind::production: break;
    }
    return *platform::URL::make(tingletProductionBaseURL);
}

}  // namespace tinglet
