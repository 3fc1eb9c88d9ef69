#pragma once
// The one place where the backend client performs HTTP exchanges.
//
// `request` turns a path and the parts of a request into a signed HTTPS
// request to the makers' backend (identification headers, additional
// headers, query, JSON body, then the signature over the final URL and
// body), sends it and gives the body of a successful answer. `downloadSettings`
// fetches one settings document by its https address, with retries of its
// own, and gives its top-level JSON object. Failures are VantorError values.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Brasko/JSONValue.hpp"
#include "Cryptalis/QuilletSigner.hpp"
#include "Vantor/Environment.hpp"
#include "Vantor/HTTPRequest.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/JSONNode.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLRequest.hpp"

namespace platform::net {
class URLSession;
}

namespace vantor::VantorImplementation {

struct NetworkClient {
    using DownloadSettings = std::function<platform::Task<platform::JSONObject>(platform::URL url)>;
    using Request = std::function<platform::Task<platform::Data>(
        std::string path, HTTPRequest::Method method, std::map<std::string, std::string> queryParameters,
        std::map<std::string, brasko::JSONValue> bodyParameters,
        std::map<std::string, std::string> additionalHeaders)>;

    DownloadSettings downloadSettings;
    Request request;

    /// Time-out of a backend request, in seconds.
    static constexpr double requestTimeout = 60;
    /// Back-off between the attempts of one settings download.
    static constexpr double downloadMinDelay = 0.3;
    static constexpr double downloadMaxDelay = 1;
    static constexpr double downloadFactor = 2;

    /// The live client over the environment and signer, with at most
    /// `maxDownloadSettingsRetryCount` retries per settings download, sending
    /// on `session` (the shared session when none).
    static NetworkClient live(Environment environment, cryptalis::QuilletSigner signer,
                              std::int64_t maxDownloadSettingsRetryCount,
                              std::shared_ptr<platform::net::URLSession> session = nullptr);
};

/// The finished request of `NetworkClient::request`, before it is sent: the
/// base URL must be https; throws VantorError::invalidRequest otherwise or
/// when the query or body cannot be encoded.
platform::Task<platform::URLRequest> makeVantorRequest(const Environment& environment,
                                                       const cryptalis::QuilletSigner& signer, const HTTPRequest& request);

/// Sends a finished request: the body of an answer with status up to 299;
/// otherwise VantorError (serverErrorResponse, invalidErrorResponseType,
/// networkRequestFailed).
platform::Task<platform::Data> executeVantorRequest(platform::URLRequest request,
                                                    std::shared_ptr<platform::net::URLSession> session);

/// One settings download with its own back-off; the address must be https.
platform::Task<platform::JSONObject> downloadSettings(platform::URL url, std::int64_t maxRetryCount,
                                                      std::shared_ptr<platform::net::URLSession> session = nullptr);

}  // namespace vantor::VantorImplementation
