#pragma once
// The one sender of app API requests. It arms each request's time-out,
// turns the request into a platform HTTP request, attaches the session
// token the way the request's API version prescribes, runs it on the shared
// URL session, brings the completion back to the main queue and checks every
// reply before the service sees it. A per-user request (see
// `Request::isPerUser`) is tagged with the session current when it is sent;
// when that session is no longer current by the time the request goes out
// or its reply arrives, the request ends with `onCancelled` and the reply is
// neither inspected nor handed on. Otherwise: a consent reply cancels the request and
// posts "QuorvoSDK.NotificationConsentNeeded"; a session-invalid reply
// deletes the stored session and cancels the request. Everything else
// reaches `onSuccess` with the status code and body, or `onFailure` with an
// error and the time-out flag.
//
// Used on the main thread only, and always owned through a shared_ptr (the
// root holds it; completions refer to it weakly). Errors that reach
// `onFailure` never show the session token: transport errors that carry the
// request's URL are passed on with the token hidden.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QuorvoSDK/Request.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/net/URLResponse.hpp"

namespace quorvo::sdk {

class SDKContext;
class SessionObject;

class RequestManager : public std::enable_shared_from_this<RequestManager> {
public:
    static constexpr std::string_view typeName = "RequestManager";
    static constexpr std::string_view timedOutMessage = "Request timed out";
    static constexpr std::string_view loginRequiredMessage =
        "This request requires you to be logged in. Please log in then try again.";
    static constexpr std::string_view emptyResponseMessage =
        "We received an empty response from the server. No data was returned.";
    /// The transfer's own time-out, longer than a request's timer.
    static constexpr double transferTimeout = 60.0;

    explicit RequestManager(std::weak_ptr<SDKContext> sdk = {});

    /// An error of domain "QuorvoSDK.RequestManager".
    static platform::Error makeError(long code, std::string message);

    /// While true, requests that require a session are held back in `queue`.
    bool isRefreshingSessionToken = false;
    std::deque<std::shared_ptr<Request>> queue;
    std::weak_ptr<SDKContext> sdk;

    /// Tags a per-user request with the current session, arms the time-out,
    /// then holds the request back or performs it.
    void send(const std::shared_ptr<Request>& request);
    /// Builds and starts the transfer (or fails at once when the request
    /// requires a session and there is none).
    void perform(const std::shared_ptr<Request>& request);
    /// Attaches the current session's token to `urlRequest` by API version.
    void addSession(platform::URLRequest& urlRequest, std::optional<Request::APIVersion> apiVersion);
    /// The end of a transfer, on the main queue.
    void complete(const std::shared_ptr<Request>& request, const std::optional<platform::Error>& error,
                  const std::optional<platform::Data>& data,
                  const std::optional<platform::net::HTTPURLResponse>& response);
    /// The consent and session checks; true when the reply goes on to
    /// `onSuccess`, false when the request has been cancelled.
    bool handleResponse(const platform::Data& data, const std::optional<platform::net::HTTPURLResponse>& response,
                        const std::shared_ptr<Request>& request);
    /// Disarms the request's time-out and removes it from `queue`.
    void dequeue(const std::shared_ptr<Request>& request);

    /// Starts or ends a session-token refresh. Ending it performs the
    /// held-back requests in the order they were sent (those whose time-out
    /// has not fired yet).
    void setRefreshingSessionToken(bool refreshing);

private:
    std::shared_ptr<const SessionObject> currentSession() const;
    /// Sent under a session that is no longer current.
    bool isStale(const Request& request) const;
    void cancelStale(const std::shared_ptr<Request>& request);
    void cancelForConsent(const std::shared_ptr<Request>& request);
    void cancelForInvalidSession(const std::shared_ptr<Request>& request);
};

}  // namespace quorvo::sdk
