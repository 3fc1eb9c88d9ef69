#pragma once
// Which monitoring service to talk to: a given base URL, or the staging or
// production service (their base URLs are build settings).
#include <optional>
#include <string>
#include <variant>

#include "platform/foundation/URL.hpp"

namespace tinglet {

struct Environment {
    enum class Kind { custom, staging, production };
    Kind kind = Kind::production;
    std::optional<platform::URL> backendURL;  // custom only

    static Environment custom(platform::URL backendURL) { return Environment{Kind::custom, std::move(backendURL)}; }
    static Environment staging() { return Environment{Kind::staging, std::nullopt}; }
    static Environment production() { return Environment{Kind::production, std::nullopt}; }

    /// The base URL of the service.
    platform::URL baseURL() const;
};

/// The build settings of the two fixed services (HTTPS origins).
inline constexpr const char* tingletStagingBaseURL = "https://tinglet-staging.quorvo.invalid";
inline constexpr const char* tingletProductionBaseURL = "https://tinglet.quorvo.invalid";

}  // namespace tinglet
