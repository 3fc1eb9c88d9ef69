/*
 * Builds the SDK's errors: the reporting type's name behind "QuorvoSDK." forms the domain, and the
 * message goes into the user info as the localized description.
 */
#include "QuorvoSDK/SDKError.hpp"

namespace quorvo::sdk {

std::string sdkErrorDomain(std::string_view reportingType) {
    return "QuorvoSDK." + std::string(reportingType);
}

platform::Error makeSDKError(std::string_view reportingType, long code, std::string message) {
    platform::Error::UserInfo info;
    info.emplace(std::string(platform::NSLocalizedDescriptionKey), platform::JSONNode(std::move(message)));
    return platform::Error(sdkErrorDomain(reportingType), code, std::move(info));
}

}  // namespace quorvo::sdk
