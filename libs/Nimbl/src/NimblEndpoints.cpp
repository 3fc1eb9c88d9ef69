/*
 * Builds the default pair of event endpoints once, on first use, from two macros that a build may
 * define beforehand. A text that does not parse as a URL ends the program at that first use.
 */
#include "Nimbl/NimblEndpoints.hpp"

#include "platform/core/Fatal.hpp"

#ifndef QUORVO_NIMBL_PRODUCTION_URL
#define QUORVO_NIMBL_PRODUCTION_URL "https://events.quorvo.app/v4/events"
#endif
#ifndef QUORVO_NIMBL_STAGING_URL
#define QUORVO_NIMBL_STAGING_URL "https://events-staging.quorvo.app/v4/events"
#endif

namespace nimbl {
namespace {

platform::URL builtIn(const char* text) {
    auto url = platform::URL::make(text);
    if (!url) platform::fatalError(std::string("Invalid built-in analytics endpoint: ") + text);
    return *url;
}

}  // namespace

const NimblEndpoints& NimblEndpoints::standard() {
    static const NimblEndpoints endpoints{builtIn(QUORVO_NIMBL_PRODUCTION_URL), builtIn(QUORVO_NIMBL_STAGING_URL)};
    return endpoints;
}

}  // namespace nimbl
