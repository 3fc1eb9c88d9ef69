#pragma once
// The makers' backend base URLs the live client is given: production (the
// default of every request) and, for the developer menu's endpoint choice,
// the optional pre-production and staging endpoints.
#include <optional>

#include "platform/foundation/URL.hpp"

namespace vantor {

struct BackendEndpoint {
    platform::URL production;
    std::optional<platform::URL> preProduction;
    std::optional<platform::URL> staging;

    friend bool operator==(const BackendEndpoint&, const BackendEndpoint&) = default;
};

}  // namespace vantor
