#pragma once
// A URL taken apart into its components, which can be read and changed one
// by one and put together again (`URLComponents`).
//
// Each component is kept percent-encoded. The plain accessors decode on read
// and encode on write with the component's allowed set; the
// `percentEncoded...` accessors take and give the encoded text and refuse
// (return false, change nothing) text that is not valid in that component.
//
// Query items: names and values are encoded with the query set minus "&",
// "=" and "+", so that any decoder, including one that reads "+" as a space,
// gets back exactly the texts given.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/URLQueryItem.hpp"

namespace platform {

class URL;

class URLComponents {
public:
    /// No components at all (string() is the empty text).
    URLComponents() = default;

    /// Nothing when the text is not a valid URL reference.
    static std::optional<URLComponents> make(std::string_view string);
    /// The components of `url`. URLs made from text have no base URL, so
    /// resolving against it changes nothing.
    static std::optional<URLComponents> make(const URL& url, bool resolvingAgainstBaseURL = false);

    const std::optional<std::string>& scheme() const noexcept { return scheme_; }
    /// False (and no change) for a text that is no scheme.
    bool setScheme(std::optional<std::string> scheme);

    std::optional<std::string> user() const;
    void setUser(std::optional<std::string_view> user);
    std::optional<std::string> password() const;
    void setPassword(std::optional<std::string_view> password);
    std::optional<std::string> host() const;
    void setHost(std::optional<std::string_view> host);
    const std::optional<int>& port() const noexcept { return port_; }
    /// False (and no change) for a port outside 0...65535.
    bool setPort(std::optional<int> port);
    std::string path() const;
    void setPath(std::string_view path);
    std::optional<std::string> query() const;
    void setQuery(std::optional<std::string_view> query);
    std::optional<std::string> fragment() const;
    void setFragment(std::optional<std::string_view> fragment);

    const std::optional<std::string>& percentEncodedUser() const noexcept { return user_; }
    bool setPercentEncodedUser(std::optional<std::string> user);
    const std::optional<std::string>& percentEncodedPassword() const noexcept { return password_; }
    bool setPercentEncodedPassword(std::optional<std::string> password);
    const std::optional<std::string>& percentEncodedHost() const noexcept { return host_; }
    bool setPercentEncodedHost(std::optional<std::string> host);
    const std::string& percentEncodedPath() const noexcept { return path_; }
    bool setPercentEncodedPath(std::string path);
    const std::optional<std::string>& percentEncodedQuery() const noexcept { return query_; }
    bool setPercentEncodedQuery(std::optional<std::string> query);
    const std::optional<std::string>& percentEncodedFragment() const noexcept { return fragment_; }
    bool setPercentEncodedFragment(std::optional<std::string> fragment);

    /// The query split at "&" and at each item's first "=", decoded; nothing
    /// when there is no query, an empty list for an empty one.
    std::optional<std::vector<URLQueryItem>> queryItems() const;
    /// Replaces the whole query: nothing removes it, an empty list leaves an
    /// empty query ("?").
    void setQueryItems(std::optional<std::vector<URLQueryItem>> items);

    /// The same split without decoding.
    std::optional<std::vector<URLQueryItem>> percentEncodedQueryItems() const;
    /// False (and no change) when a name or value is not valid encoded query
    /// text or holds a separator ("&" anywhere, "=" in a name).
    bool setPercentEncodedQueryItems(std::optional<std::vector<URLQueryItem>> items);

    /// The URL text; nothing when the components cannot form a URL (a path
    /// not starting with "/" next to a host, a path starting with "//"
    /// without one, a colon in the first segment of a scheme-less path).
    std::optional<std::string> string() const;
    std::optional<URL> url() const;

    bool operator==(const URLComponents&) const = default;

private:
    std::optional<std::string> scheme_;
    std::optional<std::string> user_;
    std::optional<std::string> password_;
    std::optional<std::string> host_;
    std::optional<int> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

}  // namespace platform

// URL keeps its components in a URLComponents, so each needs the other.
#include "platform/foundation/URL.hpp"
