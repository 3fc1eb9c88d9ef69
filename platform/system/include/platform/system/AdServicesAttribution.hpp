#pragma once
// The search-ads attribution token (AdServices' AAAttribution). The token
// source answers a fixed sandbox token until a test or the host sets another
// one, none, or an error code; a reset restores the default.
//
//   AdServicesAttribution::setAttributionToken("token-1");
//   std::string token = AdServicesAttribution::attributionToken();  // "token-1"
//   AdServicesAttribution::setAttributionError(AdServicesAttribution::networkError);
//   AdServicesAttribution::attributionToken();                       // throws platform::Error
#include <optional>
#include <string>
#include <string_view>

namespace platform::system {

class AdServicesAttribution {
public:
    /// The platform's error domain and codes.
    static constexpr std::string_view errorDomain = "com.apple.AdServices.AAAttributionErrorDomain";
    static constexpr long networkError = 1;
    static constexpr long internalError = 2;
    static constexpr long platformNotSupported = 3;

    /// `attributionTokenWithError:`: the token text; throws platform::Error
    /// in `errorDomain` when an error code is set, or with `internalError`
    /// when the source has no token.
    static std::string attributionToken();

    static void setAttributionToken(std::optional<std::string> token);
    /// A code other than 0 makes every request fail with it.
    static void setAttributionError(long code);
    /// How many tokens were requested since the last reset.
    static int tokenRequests();
};

}  // namespace platform::system
