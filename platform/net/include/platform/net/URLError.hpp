#pragma once
// URL loading errors: domain "NSURLErrorDomain" with the platform's codes.
#include <string>

#include "platform/foundation/Error.hpp"

namespace platform::net {

inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";

namespace URLErrorCode {
inline constexpr long unknown = -1;
inline constexpr long cancelled = -999;
inline constexpr long badURL = -1000;
inline constexpr long timedOut = -1001;
inline constexpr long unsupportedURL = -1002;
inline constexpr long cannotFindHost = -1003;
inline constexpr long cannotConnectToHost = -1004;
inline constexpr long networkConnectionLost = -1005;
inline constexpr long badServerResponse = -1011;
inline constexpr long notConnectedToInternet = -1009;
inline constexpr long appTransportSecurityRequiresSecureConnection = -1022;
inline constexpr long cannotCreateFile = -3000;
inline constexpr long cannotWriteToFile = -3003;
inline constexpr long secureConnectionFailed = -1200;
inline constexpr long serverCertificateUntrusted = -1202;
}  // namespace URLErrorCode

/// Background-task reasons carried by cancelled transfers.
enum class BackgroundTaskCancelledReason { userForceQuitApplication = 0, backgroundUpdatesDisabled = 1, insufficientSystemResources = 2 };
enum class NetworkUnavailableReason { cellular = 0, expensive = 1, constrained = 2 };

/// An NSURLErrorDomain error with the platform's description for `code`; the
/// failing URL goes into the user info ("NSErrorFailingURLStringKey") as
/// given, so callers pass a redacted URL when it may carry a secret.
Error makeURLError(long code, const std::string& failingURL = {}, const std::string& detail = {});

bool isURLError(const Error& error, long code);

}  // namespace platform::net
