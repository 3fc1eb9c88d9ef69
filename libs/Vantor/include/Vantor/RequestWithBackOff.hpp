/*
 * Makes one backend call from a path and request parts, and compares the setup response found in
 * the answer with the one held before the call. The public functions pack their arguments into a
 * closure and pass it to the back-off manager, which decides when it runs; the coroutines in
 * `detail` do the work. An attempt reports its start, sends, reads the body, runs extraction, then
 * reports the outcome under the identifier from the start. The cached setup response is a snapshot
 * given by the caller, used both as input to extraction and as the basis of the reported change.
 */
#pragma once
// Every call of the backend client to the makers' backend: one attempt,
// spaced out by the client's one shared back-off manager, sent through the
// network client and reported to the monitoring library as a failable
// operation ("API request" start, then completion or failure, with one
// operation identifier). Neither function retries.
//
// `requestWithBackOff` decodes the answer as the response type and also
// offers it to the setup-response extraction (silently, with the do-nothing
// monitoring client), so that any answer that is a complete setup response
// refreshes the cache. `requestSetupResponseWithBackOff` gives the setup
// response that extraction produced and fails with extraction's error.
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Brasko/BackoffManager.hpp"
#include "Brasko/JSONValue.hpp"
#include "Vantor/HTTPRequest.hpp"
#include "Vantor/SetupResponseExtraction.hpp"
#include "platform/foundation/JSONDecoder.hpp"

namespace vantor::VantorImplementation {

// How the answer's setup response relates to the snapshot taken before the call. `notPresent`
// means extraction gave none, not that the cache was empty.
enum class SetupResponseChange { changed, same, notPresent };

namespace detail {

std::string_view setupResponseChangeText(SetupResponseChange change);

/// The "API request" event.
tinglet::DebugEvent apiRequestEvent(const std::string& path, bool setupResponseIsCached, SetupResponseChange change,
                           std::optional<AppSettingsExtractionType> extractionType, const std::exception_ptr& error);

/// Reports the start of a call; gives its new operation identifier.
std::string reportStartedCall(const tinglet::Tinglet& tinglet, const std::string& path, bool setupResponseIsCached,
                              const tinglet::CallSite& site);

/// Logs and reports a failed call.
void reportFailedCall(const tinglet::Tinglet& tinglet, const std::string& operationID, const std::string& path,
                      bool setupResponseIsCached, const std::exception_ptr& error, const tinglet::CallSite& site);

// Compares by value. With nothing cached and a response extracted the result is `changed`; with
// two equal responses it is `same`; with a cached response and none extracted it is `notPresent`.
template <VantorSettings S>
SetupResponseChange setupResponseChange(const std::optional<SetupResponse<S>>& cached,
                                        const std::optional<SetupResponse<S>>& fresh) {
    // Tested before the cache, so two empty arguments give `notPresent` rather than `changed`.
    if (!fresh) return SetupResponseChange::notPresent;
    if (!cached) return SetupResponseChange::changed;
    return *cached == *fresh ? SetupResponseChange::same : SetupResponseChange::changed;
}

/// Reads the body of a successful answer as the response type.
template <class Response>
using DecodeResponse = std::function<Response(const platform::Data&)>;

// Parameters are taken by value because a reference could dangle while the coroutine is suspended.
// A body must first decode as `Response`; only then is it offered to extraction, whose failure
// does not affect the result.
template <class Response, VantorSettings S>
platform::Task<Response> requestAttempt(HTTPRequest request, DecodeResponse<Response> decode,
                                        NetworkClient networkClient,
                                        std::optional<SetupResponse<S>> cachedSetupResponse,
                                        CacheSetupResponse<S> cacheSetupResponse, tinglet::Tinglet tinglet) {
    const tinglet::CallSite site = tinglet::CallSite::current();
    // Describes the state before this call, and keeps that meaning in the final report even if the
    // answer refreshes the cache.
    const bool isCached = cachedSetupResponse.has_value();
    // Reported from inside the attempt, so a start is recorded when the manager runs the closure,
    // not when the call is queued.
    const std::string operationID = reportStartedCall(tinglet, request.path, isCached, site);
    // Declared outside the try block because extraction reads the same bytes again after decoding.
    platform::Data bytes;
    // Optional, so `Response` needs no default constructor.
    std::optional<Response> value;
    std::exception_ptr failure;
    try {
        auto sending = networkClient.request(request.path, request.method, request.queryParameters,
                                             request.bodyParameters, request.additionalHeaders);
        bytes = co_await sending;
        try {
            value = decode(bytes);
        } catch (...) {
            // Wraps the decoder's error so that an unreadable answer can be told from a failed
            // exchange. The outer handler catches this throw too, while errors from sending pass
            // through unwrapped.
            throw VantorError::invalidResponseType(std::current_exception());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Sending and decoding failures meet here, giving one failure report before the original
    // exception goes to the caller. Extraction is skipped, so a body that did not decode cannot
    // refresh the cache.
    if (failure) {
        reportFailedCall(tinglet, operationID, request.path, isCached, failure, site);
        std::rethrow_exception(failure);
    }
    std::optional<ExtractedSetupResponse<S>> extracted;
    try {
        // Awaited before returning, so the caller gets its value only once extraction has
        // finished.
        auto extracting = extractAndCacheSetupResponse<S>(bytes, cachedSetupResponse, cacheSetupResponse,
                                                          networkClient, tinglet::Tinglet::noop());
        extracted = co_await extracting;
    } catch (...) {
        // Not a setup response (the common case) or not a complete one.
    }
    // Both stay empty when extraction threw; the call is then still reported as completed, with
    // `notPresent` and no extraction type.
    std::optional<SetupResponse<S>> fresh;
    std::optional<AppSettingsExtractionType> type;
    if (extracted) {
        fresh = extracted->setupResponse;
        type = extracted->extractionType;
    }
    tinglet.failableOperations.trackCompleted(
        apiRequestEvent(request.path, isCached, setupResponseChange(cachedSetupResponse, fresh), type, nullptr),
        operationID, site);
    // `value` is set here: whatever leaves it empty also sets `failure`, which has already been
    // rethrown.
    co_return std::move(*value);
}

// Like `requestAttempt`, but extraction itself reads the answer, so there is no separate decoding
// step and no wrapping in `invalidResponseType`.
template <VantorSettings S>
platform::Task<SetupResponse<S>> setupRequestAttempt(HTTPRequest request, NetworkClient networkClient,
                                                     std::optional<SetupResponse<S>> cachedSetupResponse,
                                                     CacheSetupResponse<S> cacheSetupResponse, tinglet::Tinglet tinglet) {
    const tinglet::CallSite site = tinglet::CallSite::current();
    const bool isCached = cachedSetupResponse.has_value();
    const std::string operationID = reportStartedCall(tinglet, request.path, isCached, site);
    std::optional<ExtractedSetupResponse<S>> extracted;
    std::exception_ptr failure;
    try {
        auto sending = networkClient.request(request.path, request.method, request.queryParameters,
                                             request.bodyParameters, request.additionalHeaders);
        platform::Data bytes = co_await sending;
        // Inside the try block and given the real `tinglet`, unlike in `requestAttempt`: an
        // extraction error is reported as the failure of this call and rethrown.
        auto extracting =
            extractAndCacheSetupResponse<S>(bytes, cachedSetupResponse, cacheSetupResponse, networkClient, tinglet);
        extracted = co_await extracting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reportFailedCall(tinglet, operationID, request.path, isCached, failure, site);
        std::rethrow_exception(failure);
    }
    // A copy for the comparison, since the original is moved out at the end. It always holds a
    // value, so the reported change is `changed` or `same`, never `notPresent`.
    const std::optional<SetupResponse<S>> fresh = extracted->setupResponse;
    tinglet.failableOperations.trackCompleted(apiRequestEvent(request.path, isCached,
                                                              setupResponseChange(cachedSetupResponse, fresh),
                                                              extracted->extractionType, nullptr),
                                              operationID, site);
    co_return std::move(extracted->setupResponse);
}

}  // namespace detail

/// One backend call whose body `decode` reads, through the shared back-off
/// manager.
template <class Response, VantorSettings S>
platform::Task<Response> requestWithBackOff(std::string path, HTTPRequest::Method method,
                                            std::map<std::string, std::string> queryParameters,
                                            std::map<std::string, brasko::JSONValue> bodyParameters,
                                            std::map<std::string, std::string> additionalHeaders,
                                            detail::DecodeResponse<Response> decode, NetworkClient networkClient,
                                            std::optional<SetupResponse<S>> cachedSetupResponse,
                                            CacheSetupResponse<S> cacheSetupResponse, tinglet::Tinglet tinglet,
                                            std::shared_ptr<brasko::BackoffManager> backoffManager) {
    // The closure owns all it needs, and the braces fill `HTTPRequest` in member order. The cached
    // response is fixed here, before any wait in the manager, so later cache updates do not alter
    // the comparison.
    auto attempt = [request = HTTPRequest{std::move(path), method, std::move(queryParameters),
                                          std::move(bodyParameters), std::move(additionalHeaders)},
                    decode = std::move(decode), networkClient = std::move(networkClient),
                    cached = std::move(cachedSetupResponse), cache = std::move(cacheSetupResponse),
                    tinglet = std::move(tinglet)]() {
        // The captures are copied into the coroutine's parameters, not moved, so the closure stays
        // intact after a run.
        return detail::requestAttempt<Response, S>(request, decode, networkClient, cached, cache, tinglet);
    };
    // `attempt` is a named local, so it lives in this coroutine's frame until the awaited task
    // ends.
    auto running = backoffManager->run(attempt);
    co_return co_await running;
}

/// One backend call decoded as `Response`, through the shared back-off manager.
template <class Response, VantorSettings S>
platform::Task<Response> requestWithBackOff(std::string path, HTTPRequest::Method method,
                                            std::map<std::string, std::string> queryParameters,
                                            std::map<std::string, brasko::JSONValue> bodyParameters,
                                            std::map<std::string, std::string> additionalHeaders,
                                            NetworkClient networkClient,
                                            std::optional<SetupResponse<S>> cachedSetupResponse,
                                            CacheSetupResponse<S> cacheSetupResponse, tinglet::Tinglet tinglet,
                                            std::shared_ptr<brasko::BackoffManager> backoffManager) {
    // Captures nothing and makes a new default decoder for each body, so no decoder state is
    // shared between calls.
    detail::DecodeResponse<Response> decode = [](const platform::Data& bytes) {
        return platform::JSONDecoder().decode<Response>(bytes);
    };
    // The extra `decode` argument selects the overload above, so this does not recurse. This
    // function is no coroutine: it moves its arguments on and returns the inner task directly.
    return requestWithBackOff<Response, S>(std::move(path), method, std::move(queryParameters),
                                           std::move(bodyParameters), std::move(additionalHeaders), std::move(decode),
                                           std::move(networkClient), std::move(cachedSetupResponse),
                                           std::move(cacheSetupResponse), std::move(tinglet), std::move(backoffManager));
}

/// One backend call whose answer is a setup response, through the shared
/// back-off manager; extraction reports to `tinglet` and its failures fail
/// the call.
template <VantorSettings S>
platform::Task<SetupResponse<S>> requestSetupResponseWithBackOff(
    std::string path, HTTPRequest::Method method, std::map<std::string, std::string> queryParameters,
    std::map<std::string, brasko::JSONValue> bodyParameters, std::map<std::string, std::string> additionalHeaders,
    NetworkClient networkClient, std::optional<SetupResponse<S>> cachedSetupResponse,
    CacheSetupResponse<S> cacheSetupResponse, tinglet::Tinglet tinglet, std::shared_ptr<brasko::BackoffManager> backoffManager) {
    // Same ownership as in `requestWithBackOff`, without a decoder, because the result type is
    // fixed to `SetupResponse<S>`.
    auto attempt = [request = HTTPRequest{std::move(path), method, std::move(queryParameters),
                                          std::move(bodyParameters), std::move(additionalHeaders)},
                    networkClient = std::move(networkClient), cached = std::move(cachedSetupResponse),
                    cache = std::move(cacheSetupResponse), tinglet = std::move(tinglet)]() {
        return detail::setupRequestAttempt<S>(request, networkClient, cached, cache, tinglet);
    };
    // Uses the manager passed in, so setup calls and ordinary calls are spaced together when
    // callers give both the same one.
    auto running = backoffManager->run(attempt);
    co_return co_await running;
}

}  // namespace vantor::VantorImplementation
