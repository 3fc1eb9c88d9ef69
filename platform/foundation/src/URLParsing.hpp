#pragma once
// Splitting and joining URL references (RFC 3986), shared by URL and
// URLComponents. Every component is kept percent-encoded, as written.
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class URLCharacterSet;
}

namespace platform::urlparsing {

/// Percent-encodes (upper-case hex) every byte outside `allowed`, whether or
/// not the text is valid UTF-8 (paths on disk need not be).
std::string percentEncodeBytes(std::string_view text, const URLCharacterSet& allowed);

struct Parts {
    std::optional<std::string> scheme;
    /// True when the reference has an authority ("//" after the scheme),
    /// even an empty one ("file:///tmp").
    bool hasAuthority = false;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::optional<std::string> host;  // an IP literal keeps its brackets
    std::optional<int> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

/// Strict parse: any character outside the component's grammar (space,
/// non-ASCII, a malformed escape, "#" in the fragment, ...) gives nothing, as
/// does the empty text.
std::optional<Parts> parse(std::string_view text);

/// The text of the parts; nothing when they cannot form a valid reference
/// (a relative path next to an authority, "//" at the start of a path
/// without one, a colon in the first segment of a scheme-less path).
std::optional<std::string> compose(const Parts& parts);

bool isValidScheme(std::string_view scheme) noexcept;
bool isValidUserInfoPart(std::string_view text) noexcept;  // user or password
bool isValidHost(std::string_view host) noexcept;
bool isValidPath(std::string_view path) noexcept;
bool isValidQueryOrFragment(std::string_view text) noexcept;

}  // namespace platform::urlparsing
