#pragma once
// One call to the app API. A service fills in the request (URL, method, API
// version, body, extra headers, session flags, callbacks) and hands it to the
// request manager, which sends it once. The request carries the device and
// application facts the backend expects as headers, computed when it is
// created, and owns its own time-out timer.
//
// Requests are created, sent and completed on the main thread; the timer
// fires on the main run loop, so nothing here needs a lock.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/concurrency/Timer.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/net/URLSession.hpp"

namespace quorvo::sdk {

class SessionObject;

class Request : public std::enable_shared_from_this<Request> {
    struct Private {};

public:
    /// The HTTP verbs; raw values "GET", "POST", "PUT", "DELETE".
    enum class Method { Get, Post, Put, Delete };
    /// How the session token is attached: v3 the query item "token", v2 the
    /// form field "session[token]" appended to the body, v1 the query item
    /// "activation_token".
    enum class APIVersion { v1, v2, v3 };

    using Headers = std::map<std::string, std::string>;
    using CancelledCallback = std::function<void()>;
    /// The error and the time-out flag (true only when this request's own
    /// timer expired).
    using FailureCallback = std::function<void(const platform::Error&, bool)>;
    /// The HTTP status code (0 when the reply was not HTTP) and the body.
    using SuccessCallback = std::function<void(int, const platform::Data&)>;

    static constexpr double defaultTimeout = 30.0;

    /// A request for `url` and `method` with the defaults below and the
    /// common headers.
    static std::shared_ptr<Request> make(platform::URL url, Method method);
    Request(Private, platform::URL url, Method method);

    static std::string_view rawValue(Method method) noexcept;

    std::optional<APIVersion> apiVersion;
    /// Sent as its UTF-8 bytes.
    std::optional<std::string> body;
    Headers headers;
    /// Attach the session token when a session exists.
    bool includeSession = false;
    std::optional<Method> method;
    CancelledCallback onCancelled;
    FailureCallback onFailure;
    SuccessCallback onSuccess;
    /// The reply's Retry-After (a whole number of seconds), set before
    /// onSuccess runs: how long a limit the reply names lasts.
    std::optional<long long> retryAfterSeconds;
    /// Fail at once when no session exists.
    bool requiresSession = false;
    /// The reply belongs to the signed-in user although the request carries
    /// no token (a lookup by the user's phone number). Requests that require
    /// or include the session are per-user anyway.
    bool perUser = false;
    /// The session current when a per-user request was sent, set by the
    /// request manager; empty for requests sent while signed out and for
    /// requests of no user. A reply that arrives when another session (or
    /// none) is current is dropped: the request ends with `onCancelled`.
    std::shared_ptr<const SessionObject> sentUnder;
    /// The data task that carries the request while it runs. The transfer
    /// owns the task and the task's completion owns the request, so the
    /// request only refers to it: a transfer that never reports (its session
    /// or run loop gone) frees both.
    std::weak_ptr<platform::net::URLSessionDataTask> task;
    /// Seconds until the request's own timer fires.
    double timeout = defaultTimeout;
    std::optional<platform::URL> url;
    /// Set when the timer fired; a reply that arrives afterwards is ignored.
    bool wasCancelled = false;
    /// Installed by the request manager when the timer is armed.
    std::function<void()> onTimeout;
    std::shared_ptr<platform::Timer> timerTimeout;

    /// The common headers, from the device and application facts as they
    /// stand now: worked out again whenever the device's profile or the main
    /// bundle has changed since they were last, else a copy of those.
    static Headers defaultHeaders();
    /// The hardware model identifier ("iPhone14,2"): the environment's
    /// "SIMULATOR_MODEL_IDENTIFIER", else the machine field of uname.
    static std::string deviceMachine();

    /// Whether the reply belongs to the user signed in when it was sent.
    bool isPerUser() const noexcept { return requiresSession || includeSession || perUser; }

    /// Stores `callback` as `onTimeout` (replacing an earlier one) and arms a
    /// one-shot timer of `timeout` seconds on the main run loop; the timer
    /// holds the request weakly, and so must `callback` (the request owns it). When it fires: `wasCancelled` is set, the
    /// running task is cancelled and cleared, `onTimeout` runs, and the timer
    /// is disarmed.
    void startTimeoutTimer(std::function<void()> callback);
    /// Clears `onTimeout`, invalidates the timer and clears `timerTimeout`.
    void disarmTimeout();

    /// For logs: the method and the URL with any session token hidden.
    std::string description() const;

private:
    void timerFired();
};

}  // namespace quorvo::sdk
