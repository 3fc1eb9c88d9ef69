#pragma once
// The base of every app API service. A service operation builds its URL from
// the root's base URL and its path, creates a Request, installs the caller's
// cancel and failure callbacks unchanged, sets its own reply handling as
// `onSuccess` and hands the request to the root's request manager. The
// result arrives later through the callbacks, on the main thread.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QuorvoSDK/Request.hpp"
#include "platform/foundation/URL.hpp"

namespace quorvo::sdk {

class SDKContext;

class Service {
public:
    static constexpr std::string_view unableToCreateURLMessage = "Unable to create the API URL";
    static constexpr std::string_view unableToCreateURLComponentsMessage = "Unable to create the API URL components";
    static constexpr std::string_view undecodableResponsePrefix = "The response from the API could not be JSON decoded: ";

    virtual ~Service() = default;

    /// The root, set by the root right after it creates the service.
    std::weak_ptr<SDKContext> sdk;

    /// A path segment made from outside input (a phone number, an id):
    /// everything but letters, digits, "-", ".", "_" and "~" is
    /// percent-encoded, and a segment of only dots has its dots encoded, so
    /// that "/", "?", "#" or ".." cannot change the path.
    static std::string pathSegment(std::string_view value);

protected:
    Service() = default;
    explicit Service(std::weak_ptr<SDKContext> root) : sdk(std::move(root)) {}

    /// The root's base URL followed directly by `path` ("/v3/banner"), or
    /// nothing when that forms no URL or the root is gone.
    std::optional<platform::URL> apiURL(std::string_view path) const;
    /// Hands the request to the root's request manager; false (nothing sent)
    /// when the root is gone.
    bool send(const std::shared_ptr<Request>& request) const;
};

}  // namespace quorvo::sdk
