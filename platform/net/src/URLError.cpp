/*
 * Builds errors in the URL error domain and recognises them again. makeURLError turns a code into
 * a fixed message and adds the failing address and a debug detail when they are given; isURLError
 * compares domain and code.
 */
#include "platform/net/URLError.hpp"

namespace platform::net {
namespace {

const char* describe(long code) {
    // Bad and unsupported URLs share one text, so callers must tell them apart by code. A code
    // without a case gets the general text at the end, while the error built from it still carries
    // the code itself.
    switch (code) {
        case URLErrorCode::cancelled: return "cancelled";
        case URLErrorCode::badURL: return "unsupported URL";
        case URLErrorCode::timedOut: return "The request timed out.";
        case URLErrorCode::unsupportedURL: return "unsupported URL";
        case URLErrorCode::cannotFindHost: return "A server with the specified hostname could not be found.";
        case URLErrorCode::cannotConnectToHost: return "Could not connect to the server.";
        case URLErrorCode::networkConnectionLost: return "The network connection was lost.";
        case URLErrorCode::notConnectedToInternet: return "The Internet connection appears to be offline.";
        case URLErrorCode::appTransportSecurityRequiresSecureConnection:
            return "The resource could not be loaded because the App Transport Security policy requires the use of "
                   "a secure connection.";
        case URLErrorCode::badServerResponse: return "The server returned an invalid response.";
        case URLErrorCode::cannotCreateFile: return "The file could not be created.";
        case URLErrorCode::cannotWriteToFile: return "The file could not be written.";
        case URLErrorCode::secureConnectionFailed:
            return "An SSL error has occurred and a secure connection to the server cannot be made.";
        case URLErrorCode::serverCertificateUntrusted:
            return "The certificate for this server is invalid.";
        default: return "An unknown error occurred.";
    }
}

}  // namespace

Error makeURLError(long code, const std::string& failingURL, const std::string& detail) {
    Error::UserInfo info;
    info.emplace(std::string(NSLocalizedDescriptionKey), JSONNode(std::string(describe(code))));
    // An empty string means "not known" for both optional arguments: the key is then left out, so
    // a reader finds it absent instead of blank.
    if (!failingURL.empty()) info.emplace("NSErrorFailingURLStringKey", JSONNode(failingURL));
    if (!detail.empty()) info.emplace(std::string(NSDebugDescriptionErrorKey), JSONNode(detail));
    return Error(NSURLErrorDomain, code, std::move(info));
}

bool isURLError(const Error& error, long code) {
    // Both parts are needed, since another domain may use the same number for something else.
    return error.domain() == NSURLErrorDomain && error.code() == code;
}

}  // namespace platform::net
