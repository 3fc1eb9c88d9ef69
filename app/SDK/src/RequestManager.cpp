/*
 * Turns Request objects into network transfers and decides how each one ends. send arms the
 * time-out, notes the session a per-user request belongs to, and either queues the request while
 * the token is being refreshed or passes it to perform, which builds the platform request, adds
 * the token and starts the transfer. The reply comes back through the main executor into complete,
 * which drops late or stale replies, lets handleResponse look for consent and session refusals,
 * and then runs a callback. The session is looked up afresh at each step, so a sign-out or change
 * of user in between is noticed.
 */
#include "QuorvoSDK/RequestManager.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/Redaction.hpp"
#include "QuorvoSDK/SDKContext.hpp"
#include "QuorvoSDK/SDKError.hpp"
#include "QuorvoSDK/SessionObject.hpp"
#include "ReplyEnvelope.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/URLCharacterSet.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/net/URLSession.hpp"

namespace quorvo::sdk {
namespace {

// Compared with the HTTP status as well as with both codes of the envelope.
constexpr int consentStatus = 451;
// Matched against the top-level "code" only; the next constant is its counterpart inside "error",
// and the two are not interchangeable.
constexpr std::int64_t invalidSessionCode = 1000;
constexpr std::int64_t invalidSessionErrorCode = 106;

constexpr std::string_view sessionNilLine =
    "[QuorvoSDK.RequestManager] Failed to add session to request because the session is nil";
// A format string: the braces take the header's name, and the value is kept out of the console.
constexpr std::string_view headerLeftOutLine =
    "[QuorvoSDK.RequestManager] The header {} was left out: it holds a line break, NUL or no valid name";
constexpr std::string_view urlNilLine =
    "[QuorvoSDK.RequestManager] Failed to add session to request because the URL is nil";

// A form value: everything but unreserved characters percent-encoded.
std::string formValue(std::string_view text) {
    // "&", "=" and "+" inside a value must not be read as form syntax, so "a+b&c" becomes
    // "a%2Bb%26c". The set is built once, on first use.
    static const auto unreserved = platform::URLCharacterSet::alphanumerics().adding("-._~");
    return platform::addingPercentEncoding(text, unreserved).value_or(std::string());
}

}  // namespace

// The context is held weakly, so the manager does not keep it alive; each use has to lock it and
// cope with it being gone.
RequestManager::RequestManager(std::weak_ptr<SDKContext> sdk) : sdk(std::move(sdk)) {}

platform::Error RequestManager::makeError(long code, std::string message) {
    return makeSDKError(typeName, code, std::move(message));
}

// Null both when nobody is signed in and when the context is gone; callers treat the two alike.
std::shared_ptr<const SessionObject> RequestManager::currentSession() const {
    auto root = sdk.lock();
    return root ? root->currentSession() : nullptr;
}

void RequestManager::send(const std::shared_ptr<Request>& request) {
    std::weak_ptr<RequestManager> weakSelf = weak_from_this();
    // The request owns its time-out callback: the callback refers to it
    // weakly (the timer keeps it alive while the callback runs).
    std::weak_ptr<Request> weakRequest = request;
    // Armed before the queue check, so time spent held back during a token refresh counts towards
    // the time-out too. The callback takes the request out of the queue before reporting, so a
    // later release cannot send it.
    request->startTimeoutTimer([weakSelf, weakRequest] {
        auto request = weakRequest.lock();
        if (!request) return;
        if (auto self = weakSelf.lock()) self->dequeue(request);
        if (request->onFailure) request->onFailure(makeError(0, std::string(timedOutMessage)), true);
    });
    // Noted before the request may be queued, so that perform can tell, on release, whether the
    // session has changed since.
    if (request->isPerUser()) request->sentUnder = currentSession();
    if (request->requiresSession && isRefreshingSessionToken) {
        queue.push_back(request);
        return;
    }
    perform(request);
}

// Compares session objects, not tokens: a sign-in that yields the same token still makes older
// requests stale, and so does a sign-out, when the current session is null. A request with no
// session noted is never stale.
bool RequestManager::isStale(const Request& request) const {
    return request.sentUnder && request.sentUnder != currentSession();
}

// Ends the request as cancelled, not failed. dequeue comes first because it also stops the timer,
// which could otherwise report a time-out afterwards.
void RequestManager::cancelStale(const std::shared_ptr<Request>& request) {
    dequeue(request);
    request->task.reset();
    if (request->onCancelled) request->onCancelled();
}

void RequestManager::perform(const std::shared_ptr<Request>& request) {
    // Held back while the user changed: it must not go out with another
    // user's token.
    if (isStale(*request)) return cancelStale(request);
    // requiresSession fails without a session, whereas includeSession alone lets the request go
    // out without a token.
    if (request->requiresSession && !currentSession()) {
        request->disarmTimeout();
        dequeue(request);
        if (request->onFailure) request->onFailure(makeError(0, std::string(loginRequiredMessage)), false);
        return;
    }
    platform::URLRequest urlRequest(request->url, platform::URLRequest::CachePolicy::useProtocolCachePolicy,
                                    transferTimeout);
    if (request->method) urlRequest.setHTTPMethod(std::string(Request::rawValue(*request->method)));
    if (request->body) urlRequest.setHTTPBody(platform::Data::fromString(*request->body));
    urlRequest.reserveHeaderFields(request->headers.size());
    for (const auto& [name, value] : request->headers) {
        // A value echoed from elsewhere with a line break or NUL would add
        // header lines of its own: it stays out of the request.
        if (!platform::URLRequest::isValidHeaderName(name) || !platform::URLRequest::isValidHeaderValue(value)) {
            platform::console::print(fmt::format(headerLeftOutLine, name));
            continue;
        }
        urlRequest.addValue(value, name);
    }
    // Done after the body and URL are in place, since addSession appends to the one or rewrites
    // the other.
    if (request->includeSession && currentSession()) addSession(urlRequest, request->apiVersion);

    std::weak_ptr<RequestManager> weakSelf = weak_from_this();
    // The transfer holds the request strongly, so it lives until the reply, but the manager
    // weakly. The lambda is mutable so that the captured request can be moved on to the main
    // executor instead of copied.
    auto task = platform::net::URLSession::shared()->dataTask(
        std::move(urlRequest),
        [weakSelf, request](std::optional<platform::Data> data, std::optional<platform::net::HTTPURLResponse> response,
                            std::optional<platform::Error> error) mutable {
            platform::mainExecutor().enqueue([weakSelf, request = std::move(request), data = std::move(data),
                                              response = std::move(response), error = std::move(error)] {
                if (auto self = weakSelf.lock()) self->complete(request, error, data, response);
            });
        });
    // Set before the transfer starts, so that timerFired finds a task to cancel from the first
    // moment.
    request->task = task;
    task->resume();
}

void RequestManager::addSession(platform::URLRequest& urlRequest, std::optional<Request::APIVersion> apiVersion) {
    if (!apiVersion) return;
    const auto session = currentSession();
    const bool hasToken = session && session->token;

    if (*apiVersion == Request::APIVersion::v2) {
        if (!hasToken) {
            platform::console::print(sessionNilLine);
            return;
        }
        std::string body;
        if (const auto& existing = urlRequest.httpBody()) body = existing->utf8String().value_or(std::string());
        // With a body of "a=1" and a token of "x/y" the result is "a=1&session[token]=x%2Fy".
        body += "&session[token]=" + formValue(*session->token);
        urlRequest.setHTTPBody(platform::Data::fromString(body));
        return;
    }

    const auto& url = urlRequest.url();
    if (!url) {
        platform::console::print(urlNilLine);
        return;
    }
    if (!hasToken) {
        platform::console::print(sessionNilLine);
        return;
    }
    auto components = platform::URLComponents::make(*url, true);
    if (!components) {
        platform::console::print(urlNilLine);
        return;
    }
    auto items = components->queryItems();
    if (*apiVersion == Request::APIVersion::v3) {
        // A URL without a query gets an empty list first, so a v3 token is added either way; an
        // existing "page=2" stays in front of it.
        if (!items) items.emplace();
        items->push_back(platform::URLQueryItem{"token", *session->token});
    } else {
        // v1 endpoints all carry a query; the item only joins an existing one.
        if (!items) return;
        items->push_back(platform::URLQueryItem{"activation_token", *session->token});
    }
    components->setQueryItems(std::move(items));
    if (auto rebuilt = components->url()) urlRequest.setURL(std::move(*rebuilt));
}

void RequestManager::complete(const std::shared_ptr<Request>& request, const std::optional<platform::Error>& error,
                              const std::optional<platform::Data>& data,
                              const std::optional<platform::net::HTTPURLResponse>& response) {
    // The time-out has already reported this request; going on would run a second callback for it.
    if (request->wasCancelled) return;
    // A reply for a user who is no longer signed in is never applied, nor
    // inspected: its session-invalid code must not sign out the next user.
    if (isStale(*request)) return cancelStale(request);
    // The timer is stopped before any callback runs, so a slow or re-entrant callback cannot be
    // followed by a time-out for a finished request.
    request->disarmTimeout();
    request->task.reset();
    if (error) {
        if (request->onFailure) {
            // Transport errors name the failing URL, which may carry the token.
            if (auto redacted = redactSecrets(*error)) {
                request->onFailure(*redacted, false);
            } else {
                request->onFailure(*error, false);
            }
        }
        return;
    }
    if (data) {
        // False means onCancelled has already ended the request, so no other callback may follow.
        if (!handleResponse(*data, response, request)) return;
        // Has to precede onSuccess: the wrapper set up in SessionService::post reads this field
        // when it runs.
        if (response) request->retryAfterSeconds = response->retryAfterSeconds();
        // Statuses such as 404 or 429 arrive here as well; judging them is left to the service.
        // Status 0 stands for a reply without HTTP information.
        if (request->onSuccess) request->onSuccess(response ? response->statusCode() : 0, *data);
        return;
    }
    if (request->onFailure) request->onFailure(makeError(0, std::string(emptyResponseMessage)), false);
}

bool RequestManager::handleResponse(const platform::Data& data,
                                    const std::optional<platform::net::HTTPURLResponse>& response,
                                    const std::shared_ptr<Request>& request) {
    if (!response) return true;
    if (response->statusCode() == consentStatus) {
        cancelForConsent(request);
        return false;
    }
    // Only replies that read as the error envelope are checked further; one
    // that names no code anywhere has none to act on.
    if (!mayNameCode(data.view())) return true;
    const auto envelope = readReplyEnvelope(data.view());
    if (!envelope) return true;
    // Matches {"code":1000} or {"error":{"code":106}}; a missing code is an empty optional and
    // equals neither. This test precedes the consent test, so a reply carrying both signs the user
    // out.
    if (envelope->code == invalidSessionCode || envelope->errorCode == invalidSessionErrorCode) {
        cancelForInvalidSession(request);
        return false;
    }
    // Catches a consent refusal sent under another HTTP status, such as 200 with {"code":451}.
    if (envelope->code == consentStatus || envelope->errorCode == consentStatus) {
        cancelForConsent(request);
        return false;
    }
    return true;
}

void RequestManager::cancelForConsent(const std::shared_ptr<Request>& request) {
    if (request->onCancelled) request->onCancelled();
    platform::NotificationCenter::defaultCenter()->post(std::string(NotificationConsentNeeded));
}

void RequestManager::cancelForInvalidSession(const std::shared_ptr<Request>& request) {
    // The session goes first, so onCancelled already finds the user signed out.
    if (auto root = sdk.lock()) root->deleteSession();
    if (request->onCancelled) request->onCancelled();
}

// Stops the timer even for a request that was never queued; erasing an absent one changes nothing.
void RequestManager::dequeue(const std::shared_ptr<Request>& request) {
    request->disarmTimeout();
    std::erase(queue, request);
}

void RequestManager::setRefreshingSessionToken(bool refreshing) {
    isRefreshingSessionToken = refreshing;
    if (refreshing) return;
    // The loop runs over a local list because perform can erase from queue, and callbacks can send
    // requests that change it. clear gives the moved-from member a known empty state. Requests go
    // out in the order they were held back.
    auto heldBack = std::move(queue);
    queue.clear();
    for (auto& request : heldBack) {
        // An earlier request's callback may have led to this one being cancelled in the meantime.
        if (!request->wasCancelled) perform(request);
    }
}

}  // namespace quorvo::sdk
