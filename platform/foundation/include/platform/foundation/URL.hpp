#pragma once
// A URL reference (RFC 3986): the text as given plus its components, kept
// percent-encoded. `URL::make` is the platform's `URL(string:)`: it refuses
// text with characters that are not allowed where they stand (spaces,
// non-ASCII, malformed escapes, ...) instead of guessing; build such URLs
// through URLComponents, which encodes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/URLComponents.hpp"

namespace platform {

class URL {
public:
    /// `URL(string:)`: nothing for the empty text or an invalid reference.
    static std::optional<URL> make(std::string_view string);

    /// `URL(fileURLWithPath:isDirectory:)`: "file://" and the percent-encoded
    /// path. A relative path is taken from the root ("/"); the host's working
    /// directory is never consulted. A directory URL ends with "/".
    static URL fileURL(std::string_view path, bool isDirectory = false);

    /// The text exactly as given (or as composed for derived URLs).
    const std::string& absoluteString() const noexcept { return string_; }

    /// The scheme as written ("https", "file"); nothing for a relative reference.
    const std::optional<std::string>& scheme() const noexcept { return components_.scheme(); }
    /// The percent-decoded host without IP-literal brackets; nothing when
    /// there is none or it is empty.
    std::optional<std::string> host() const;
    std::optional<int> port() const noexcept { return components_.port(); }
    std::optional<std::string> user() const;
    std::optional<std::string> password() const;
    /// The percent-decoded path without a trailing "/" (except the root "/");
    /// empty when the URL has no path.
    std::string path() const;
    /// The path as written (still encoded, trailing "/" kept).
    const std::string& percentEncodedPath() const noexcept { return components_.percentEncodedPath(); }
    /// The same as path() for URLs made from text (no base URL).
    std::string relativePath() const { return path(); }
    /// The query as written (still encoded), without "?".
    const std::optional<std::string>& query() const noexcept { return components_.percentEncodedQuery(); }
    /// The fragment as written (still encoded), without "#".
    const std::optional<std::string>& fragment() const noexcept {
        return components_.percentEncodedFragment();
    }

    /// "/" first for an absolute path, then each non-empty decoded segment.
    std::vector<std::string> pathComponents() const;
    /// The last path component, or the empty text when there is none.
    std::string lastPathComponent() const;
    /// The URL with `component` appended to its path after one "/"; the
    /// component is percent-encoded ("/" in it separates further segments).
    /// Query and fragment are kept.
    URL appendingPathComponent(std::string_view component) const;

    bool isFileURL() const noexcept;

    /// URLs are equal when their texts are.
    bool operator==(const URL& other) const noexcept { return string_ == other.string_; }

private:
    URL() = default;

    std::string string_;
    URLComponents components_;
};

}  // namespace platform

template <>
struct std::hash<platform::URL> {
    std::size_t operator()(const platform::URL& url) const noexcept {
        return std::hash<std::string>{}(url.absoluteString());
    }
};
