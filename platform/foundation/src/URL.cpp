/*
 * Builds a URL from text and answers questions about it from the components parsed out of that
 * text. make keeps both side by side, the text exactly as given and the parsed parts, and fileURL
 * and appendingPathComponent also end in make, so the pair stays in step. The getters for host,
 * user, password and path decode on the way out, and a part that does not decode to UTF-8 comes
 * back still encoded.
 */
#include "platform/foundation/URL.hpp"

#include "URLParsing.hpp"
#include "platform/foundation/URLCharacterSet.hpp"

namespace platform {

namespace {

/// Decoded text, or the text itself when it does not decode.
std::string decodedOrRaw(std::string_view text) {
    auto decoded = removingPercentEncoding(text);
    return decoded ? std::move(*decoded) : std::string(text);
}

// A lone "/" stays, since it is the root, and just one slash goes: "/a//" becomes "/a/".
std::string stripTrailingSlash(std::string path) {
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::optional<URL> URL::make(std::string_view string) {
    auto components = URLComponents::make(string);
    if (!components) return std::nullopt;
    URL url;
    url.string_ = std::string(string);
    url.components_ = std::move(*components);
    return url;
}

URL URL::fileURL(std::string_view path, bool isDirectory) {
    std::string absolute = path.starts_with('/') ? std::string(path) : "/" + std::string(path);
    if (isDirectory && !absolute.ends_with('/')) absolute += '/';
    auto url = make("file://" + urlparsing::percentEncodeBytes(absolute, URLCharacterSet::urlPathAllowed()));
    return std::move(*url);  // an encoded absolute path always parses
}

std::optional<std::string> URL::host() const {
    const auto& host = components_.percentEncodedHost();
    if (!host || host->empty()) return std::nullopt;
    // A bracketed host has passed isValidHost, so it also ends in "]": "[::1]" gives "::1".
    if (host->front() == '[') return host->substr(1, host->size() - 2);
    return decodedOrRaw(*host);
}

std::optional<std::string> URL::user() const { return components_.user(); }

std::optional<std::string> URL::password() const { return components_.password(); }

std::string URL::path() const { return stripTrailingSlash(components_.path()); }

// Splits before decoding, so an escaped slash stays inside its segment: "/a%2Fb//c/" gives "/",
// "a/b" and "c". Empty segments are dropped.
std::vector<std::string> URL::pathComponents() const {
    std::vector<std::string> components;
    std::string_view path = percentEncodedPath();
    if (path.starts_with('/')) components.emplace_back("/");
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto segment = path.substr(0, slash);
        if (!segment.empty()) components.push_back(decodedOrRaw(segment));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return components;
}

std::string URL::lastPathComponent() const {
    auto components = pathComponents();
    return components.empty() ? std::string{} : std::move(components.back());
}

URL URL::appendingPathComponent(std::string_view component) const {
    const std::string encoded = urlparsing::percentEncodeBytes(component, URLCharacterSet::urlPathAllowed());
    std::string path = percentEncodedPath();
    if (path.empty()) {
        // Next to a host the path must start with "/", or compose refuses it; without a host it
        // may stay relative.
        if (components_.percentEncodedHost()) path = "/";
    } else if (!path.ends_with('/')) {
        path += '/';
    }
    std::string_view addition = encoded;
    if (path.ends_with('/') && addition.starts_with('/')) addition.remove_prefix(1);
    path += addition;

    URLComponents changed = components_;
    if (changed.setPercentEncodedPath(std::move(path))) {
        if (auto url = changed.url()) return std::move(*url);
    }
    // Reached when the new path cannot stand, as when "a:b" is appended to "?q" and its colon
    // would read as the end of a scheme.
    return *this;
}

bool URL::isFileURL() const noexcept {
    const auto& scheme = components_.scheme();
    if (!scheme || scheme->size() != 4) return false;
    const std::string& s = *scheme;
    return (s[0] | 0x20) == 'f' && (s[1] | 0x20) == 'i' && (s[2] | 0x20) == 'l' &&
           (s[3] | 0x20) == 'e';
}

}  // namespace platform
