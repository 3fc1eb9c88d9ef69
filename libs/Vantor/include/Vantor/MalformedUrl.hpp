#pragma once
// A request URL that cannot be used. It always reaches callers inside
// VantorError::invalidRequest. Its description is its only text.
#include <cstdint>
#include <string>

#include "platform/foundation/Error.hpp"
#include "platform/foundation/URL.hpp"

namespace vantor::VantorImplementation {

class MalformedUrl : public platform::Error {
public:
    enum class Case { notHTTPS, failedToExtractComponents };

    /// The base URL has no scheme, or one that is not exactly "https".
    static MalformedUrl notHTTPS(platform::URL url) { return MalformedUrl(Case::notHTTPS, std::move(url)); }
    /// The request URL could not be split into components.
    static MalformedUrl failedToExtractComponents(platform::URL url) {
        return MalformedUrl(Case::failedToExtractComponents, std::move(url));
    }

    Case kind() const noexcept { return kind_; }
    const platform::URL& url() const noexcept { return url_; }

    /// "<url> is not a valid https URL" /
    /// "It was not possible to extract the URL components from: <url>".
    std::string description() const override;
    std::string localizedDescription() const override { return description(); }

    friend bool operator==(const MalformedUrl& a, const MalformedUrl& b) {
        return a.kind_ == b.kind_ && a.url_ == b.url_;
    }

private:
    MalformedUrl(Case kind, platform::URL url);

    Case kind_;
    platform::URL url_;
};

}  // namespace vantor::VantorImplementation
