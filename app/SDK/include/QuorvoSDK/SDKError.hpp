#pragma once
// Errors that the app API client detects itself: platform error objects of
// domain "QuorvoSDK." followed by the reporting type's name, with the
// message as localised description. Each reporting type makes its errors
// through its own `makeError`, fixed to its domain; this is the shared step.
#include <string>
#include <string_view>

#include "platform/foundation/Error.hpp"

namespace quorvo::sdk {

/// "QuorvoSDK." + reportingType.
std::string sdkErrorDomain(std::string_view reportingType);

/// An error of domain "QuorvoSDK.<reportingType>" whose localised
/// description is `message`.
platform::Error makeSDKError(std::string_view reportingType, long code, std::string message);

}  // namespace quorvo::sdk
