/*
 * Builds, signs and sends backend requests, and downloads the settings file with retries.
 * NetworkClient::live binds an environment, a signer and a session into two closures. A request
 * goes through makeVantorRequest, which adds headers and parameters and signs, then
 * executeVantorRequest, which sorts the answer into data or a VantorError. A settings download
 * needs neither headers nor signature: it repeats downloadAttempt with backoff, then parses the
 * bytes once.
 */
#include "Vantor/NetworkClient.hpp"

#include <fmt/format.h>

#include <stdexcept>

#include "Brasko/BackoffManager.hpp"
#include "Vantor/Header.hpp"
#include "Vantor/MalformedUrl.hpp"
#include "Vantor/ServerError.hpp"
#include "Vantor/SettingsDownloadError.hpp"
#include "Vantor/SetupResponseError.hpp"
#include "Vantor/VantorError.hpp"
#include "Vantor/VantorLogger.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/net/URLSession.hpp"

namespace vantor::VantorImplementation {

namespace {

// A null session stands for the shared one, so callers may pass none.
std::shared_ptr<platform::net::URLSession> orShared(std::shared_ptr<platform::net::URLSession> session) {
    return session ? std::move(session) : platform::net::URLSession::shared();
}

/// Backend and settings addresses must be https; nothing else is sent.
void requireHTTPS(const platform::URL& url) {
    // Comparing optionals also refuses a URL without a scheme, not just one with http.
    if (url.scheme() != std::optional<std::string>("https")) {
        throw VantorError::invalidRequest(std::make_exception_ptr(MalformedUrl::notHTTPS(url)));
    }
}

void encodeParameters(platform::URLRequest& request, const HTTPRequest& description) {
    // Empty parameters leave the URL as it is, including a query it may already have.
    if (!description.queryParameters.empty()) encodeURL(request, description.queryParameters);
    if (!description.bodyParameters.empty()) {
        platform::Data body =
            platform::JSONEncoder().encode(brasko::JSONValue::object(description.bodyParameters));
        // The caller's headers are already on the request at this point, so a content type given
        // there wins over the JSON default.
        if (!request.value("Content-Type")) request.setValue("application/json", "Content-Type");
        request.setHTTPBody(std::move(body));
    }
}

// The URL and session are taken by value because the coroutine must own them while it is
// suspended, and the URL is needed again for the error text.
platform::Task<platform::Data> downloadAttempt(platform::URL url,
                                               std::shared_ptr<platform::net::URLSession> session) {
    std::optional<std::pair<platform::Data, platform::net::HTTPURLResponse>> answer;
    std::exception_ptr failure;
    try {
        platform::URLRequest request(url);
        auto pending = session->data(request);
        answer = co_await pending;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A platform error supplies its code and debug text. Another standard exception keeps code
        // 0 with its what() text, and anything else leaves code 0 and empty text.
        std::int64_t code = 0;
        std::string debug;
        try {
            std::rethrow_exception(failure);
        } catch (const platform::Error& error) {
            code = error.code();
            debug = error.debugDescription();
        } catch (const std::exception& error) {
            debug = error.what();
        }
        throw VantorError::networkRequestFailed(std::make_exception_ptr(
            SettingsDownloadError::requestFailed(code, std::move(debug), url.absoluteString())));
    }
    const int status = answer->second.statusCode();
    // Only 200 to 299 counts as success, so a 304 is reported as an unexpected status code.
    if (status >= 200 && status <= 299) co_return std::move(answer->first);
    // A body that is not valid UTF-8 is replaced by this text as well.
    std::string body = answer->first.utf8String().value_or("No response body");
    throw VantorError::networkRequestFailed(std::make_exception_ptr(
        SettingsDownloadError::unexpectedStatusCode(std::move(body), status, url.absoluteString())));
}

// Requires an object at the top level: {"a":1} passes, [1] does not. Whatever goes wrong here
// leaves as invalidResponseType, so callers have one error to handle.
platform::JSONObject settingsObject(const platform::Data& bytes) {
    try {
        platform::JSONNode node = platform::JSONSerialization::jsonObject(bytes);
        if (!node.isObject()) {
            throw VantorError::invalidResponseType(
                std::make_exception_ptr(SetupResponseError::invalidJSONDictionary()));
        }
        return std::move(*node.objectValue());
    } catch (...) {
        throw VantorError::invalidResponseType(
            std::make_exception_ptr(SetupResponseError::invalidJSONObject(std::current_exception())));
    }
}

platform::Task<platform::Data> sendRequest(std::shared_ptr<const Environment> environment,
                                          std::shared_ptr<const cryptalis::QuilletSigner> signer,
                                          std::shared_ptr<platform::net::URLSession> session, HTTPRequest description);

}  // namespace

// Produces a signed request ready to send. The environment and signer are held by reference across
// suspensions, so they must outlive the task; sendRequest ensures this with its shared pointers.
platform::Task<platform::URLRequest> makeVantorRequest(const Environment& environment,
                                                       const cryptalis::QuilletSigner& signer,
                                                       const HTTPRequest& description) {
    const platform::URL base = environment.baseURL();
    // Checked before the headers are computed, so no identifier or secret is gathered for an
    // address that will be refused.
    requireHTTPS(base);
    platform::URLRequest request(base.appendingPathComponent(description.path),
                                 platform::URLRequest::CachePolicy::useProtocolCachePolicy,
                                 NetworkClient::requestTimeout);
    request.setHTTPMethod(std::string(platform::rawValue(description.method)));
    auto adding = addIdentificationHeaders(request, environment);
    co_await adding;
    for (const auto& [name, value] : description.additionalHeaders) {
        // A bad header from the caller fails the whole request, since dropping it silently would
        // send something other than what was asked for.
        if (!platform::URLRequest::isValidHeaderName(name) || !platform::URLRequest::isValidHeaderValue(value)) {
            throw VantorError::invalidRequest(std::make_exception_ptr(
                std::invalid_argument("The header " + name + " holds a line break, NUL or no valid name")));
        }
        request.addValue(value, name);
    }
    // Failures to rebuild the URL or encode the body both reach the caller as invalidRequest.
    try {
        encodeParameters(request, description);
    } catch (...) {
        throw VantorError::invalidRequest(std::current_exception());
    }
    // Signing comes last, when the URL, headers and body are final; a change made after this would
    // not be known to the signer.
    co_return signer.sign(request, cryptalis::QuilletSigner::Algorithm::sha512);
}

platform::Task<platform::Data> executeVantorRequest(platform::URLRequest request,
                                                    std::shared_ptr<platform::net::URLSession> session) {
    vantorLogger().debug(fmt::format("Will send: {}", request.description()));
    std::optional<std::pair<platform::Data, platform::net::HTTPURLResponse>> answer;
    std::exception_ptr failure;
    auto sending = orShared(std::move(session));
    try {
        auto pending = sending->data(request);
        answer = co_await pending;
    } catch (...) {
        failure = std::current_exception();
    }
    // This means no answer arrived. An answer with an error status is handled below and reported
    // differently.
    if (failure) throw VantorError::networkRequestFailed(failure);
    const int status = answer->second.statusCode();
    // Anything above 299 goes down the error path, so a 304 counts as an error here too.
    if (status <= 299) co_return std::move(answer->first);
    std::optional<ServerError> body;
    std::exception_ptr decodingError;
    try {
        body = platform::JSONDecoder().decode<ServerError>(answer->first);
    } catch (...) {
        decodingError = std::current_exception();
    }
    // An error answer in an unexpected shape, such as a 502 with an HTML page, keeps its raw body,
    // status and decoding failure. One that decodes as ServerError gives its code and messages
    // instead.
    if (!body) throw VantorError::invalidErrorResponseType(decodingError, std::move(answer->first), status);
    throw VantorError::serverErrorResponse(body->errorCode(), status, body->message(), body->devMessage(),
                                           body->otherFields());
}

platform::Task<platform::JSONObject> downloadSettings(platform::URL url, std::int64_t maxRetryCount,
                                                      std::shared_ptr<platform::net::URLSession> session) {
    // Stands outside the retry, so a wrong scheme fails at once instead of after several delays.
    requireHTTPS(url);
    auto manager = std::make_shared<brasko::BackoffManager>(NetworkClient::downloadMinDelay,
                                                            NetworkClient::downloadMaxDelay,
                                                            NetworkClient::downloadFactor);
    // The closure owns the URL and session, so every attempt starts from the same values. The
    // session is resolved once for the whole series.
    auto attempt = [url, session = orShared(std::move(session))]() { return downloadAttempt(url, session); };
    // The predicate accepts every error, so a 404 is retried like a lost connection, within
    // maxRetryCount.
    auto task = brasko::retryWithBackoff(manager, maxRetryCount, std::nullopt,
                                         [](const std::exception_ptr&) { return true; }, attempt);
    platform::Data bytes = co_await task;
    // Parsing happens after the retries, so a download that succeeded with malformed JSON is not
    // fetched again.
    co_return settingsObject(bytes);
}

namespace {

// Joins building and sending. Its by-value shared pointers and description stay in the coroutine
// frame, which keeps the references passed to makeVantorRequest valid until the request is built.
platform::Task<platform::Data> sendRequest(std::shared_ptr<const Environment> environment,
                                          std::shared_ptr<const cryptalis::QuilletSigner> signer,
                                          std::shared_ptr<platform::net::URLSession> session, HTTPRequest description) {
    auto making = makeVantorRequest(*environment, *signer, description);
    platform::URLRequest request = co_await making;
    auto sending = executeVantorRequest(request, session);
    co_return co_await sending;
}

}  // namespace

NetworkClient NetworkClient::live(Environment environment, cryptalis::QuilletSigner signer,
                                  std::int64_t maxDownloadSettingsRetryCount,
                                  std::shared_ptr<platform::net::URLSession> session) {
    // The environment and signer become shared constants, so copies of the client and requests in
    // flight use the same ones and can outlast the call to live.
    auto shared = std::make_shared<const Environment>(std::move(environment));
    auto sharedSigner = std::make_shared<const cryptalis::QuilletSigner>(std::move(signer));
    NetworkClient client;
    // A null session is kept as null here and resolved to the shared session on each call.
    client.downloadSettings = [maxDownloadSettingsRetryCount, session](platform::URL url) {
        return VantorImplementation::downloadSettings(std::move(url), maxDownloadSettingsRetryCount, session);
    };
    client.request = [shared, sharedSigner, session](std::string path, HTTPRequest::Method method,
                                                     std::map<std::string, std::string> query,
                                                     std::map<std::string, brasko::JSONValue> body,
                                                     std::map<std::string, std::string> headers) {
        return sendRequest(shared, sharedSigner, session,
                           HTTPRequest{std::move(path), method, std::move(query), std::move(body), std::move(headers)});
    };
    return client;
}

}  // namespace vantor::VantorImplementation
