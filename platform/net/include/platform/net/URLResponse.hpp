#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/URL.hpp"

namespace platform::net {

/// The response of an HTTP transfer: final URL (after redirects), status and
/// header fields (names compared without regard to case, in arrival order).
class HTTPURLResponse {
public:
    using HeaderField = std::pair<std::string, std::string>;

    HTTPURLResponse(URL url, int statusCode, std::vector<HeaderField> headers)
        : url_(std::move(url)), statusCode_(statusCode), headers_(std::move(headers)) {}

    const URL& url() const noexcept { return url_; }
    int statusCode() const noexcept { return statusCode_; }
    const std::vector<HeaderField>& allHeaderFields() const noexcept { return headers_; }
    std::optional<std::string> value(std::string_view field) const;
    /// The MIME type of "Content-Type" without parameters, lower-cased.
    std::optional<std::string> mimeType() const;
    long long expectedContentLength() const;
    /// "Retry-After" in its delta-seconds form (RFC 9110 10.2.3), the only
    /// one no clock of the device can make wrong; nothing for a date, a
    /// malformed value or one past a day's thousand.
    std::optional<long long> retryAfterSeconds() const;

private:
    URL url_;
    int statusCode_ = 0;
    std::vector<HeaderField> headers_;
};

}  // namespace platform::net
