#pragma once
// The upload endpoints of the analytics service (both end in "/v4/events").
// The standard value's host names are build settings
// (QUORVO_NIMBL_PRODUCTION_URL, QUORVO_NIMBL_STAGING_URL).
#include "platform/foundation/URL.hpp"

namespace nimbl {

struct NimblEndpoints {
    platform::URL production;
    platform::URL staging;

    /// Built once, on first use.
    static const NimblEndpoints& standard();
};

}  // namespace nimbl
