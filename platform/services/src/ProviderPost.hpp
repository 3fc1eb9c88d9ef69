#pragma once
// One POST to a provider that the sandbox plays (the identity provider's
// phone sign-in, the calendar provider's sign-in), over the shared URL
// session, answered on the main queue: the transport's error, or the
// reply's status with its body read as a JSON object (nothing when the body
// is not one). Each SDK turns that into its own errors.
#include "platform/foundation/NlohmannJSON.hpp"

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/URL.hpp"

namespace platform::services::detail {

struct ProviderReply {
    /// Set when no reply came.
    std::optional<Error> transportError;
    long status = 0;
    std::optional<nlohmann::json> object;
    /// The reply's Retry-After in seconds, when it gives one.
    std::optional<long long> retryAfterSeconds;
};

/// Answers on the main queue, also for a missing address (a transport
/// error without a description).
void postToProvider(std::optional<URL> url, std::string contentType, Data body,
                    std::function<void(ProviderReply)> done);

}  // namespace platform::services::detail
