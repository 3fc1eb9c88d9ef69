/*
 * Cuts the text of a URL reference into percent-encoded parts and joins such parts again. parse
 * works from left to right on a shrinking view: scheme, authority, path, query, fragment. Each is
 * checked against its own rules before it is stored, and the first failure ends the parse with
 * nothing. The setters of URLComponents that take encoded text use the same validators, so pieces
 * set there meet the same rules. compose refuses combinations whose text would be read back as
 * different parts.
 */
#include "URLParsing.hpp"

#include <charconv>

#include "platform/foundation/URLCharacterSet.hpp"

namespace platform::urlparsing {

namespace {

bool isAlpha(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool isHex(char c) noexcept {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isUnreserved(char c) noexcept {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelimiter(char c) noexcept {
    switch (c) {
        case '!': case '$': case '&': case '\'': case '(': case ')':
        case '*': case '+': case ',': case ';': case '=':
            return true;
        default:
            return false;
    }
}

/// Whether every character is unreserved, a sub-delimiter, one of `extra`,
/// or part of a well-formed "%XX" escape.
bool consistsOf(std::string_view text, std::string_view extra) noexcept {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
            i += 2;
            continue;
        }
        if (isUnreserved(c) || isSubDelimiter(c) || extra.find(c) != std::string_view::npos) {
            continue;
        }
        return false;
    }
    return true;
}

bool isValidIPLiteral(std::string_view inner) noexcept {
    if (inner.empty()) return false;
    if (inner[0] == 'v' || inner[0] == 'V') {  // IPvFuture: "v" 1*HEXDIG "." 1*(...)
        const auto dot = inner.find('.');
        // At least one digit must stand between "v" and the dot, and something must follow the
        // dot: in "v1.x" the dot is at 2.
        if (dot == std::string_view::npos || dot < 2 || dot + 1 >= inner.size()) return false;
        for (std::size_t i = 1; i < dot; ++i) {
            if (!isHex(inner[i])) return false;
        }
        const auto rest = inner.substr(dot + 1);
        for (const char c : rest) {
            if (!isUnreserved(c) && !isSubDelimiter(c) && c != ':') return false;
        }
        return true;
    }
    bool sawColon = false;
    for (const char c : inner) {
        if (c == ':') {
            sawColon = true;
        } else if (!isHex(c) && c != '.') {
            return false;
        }
    }
    return sawColon;
}

std::optional<int> parsePort(std::string_view digits) {
    // Five digits at most keep the value within int, so from_chars cannot overflow and its result
    // needs no check: "00080" gives 80, while "99999" fails the range test below.
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    for (const char c : digits) {
        if (!isDigit(c)) return std::nullopt;
    }
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (value > 65535) return std::nullopt;
    return value;
}

/// Parses "[userinfo@]host[:port]" into `parts`.
bool parseAuthority(std::string_view authority, Parts& parts) {
    std::string_view hostPort = authority;
    // The first "@" ends the user info; a second one falls into the host, where isValidHost
    // rejects it. The first colon splits user from password, and a further colon in the password
    // is rejected too.
    if (const auto at = authority.find('@'); at != std::string_view::npos) {
        const auto userInfo = authority.substr(0, at);
        hostPort = authority.substr(at + 1);
        const auto colon = userInfo.find(':');
        const auto user = userInfo.substr(0, colon);
        if (!isValidUserInfoPart(user)) return false;
        // An "@" with nothing before it still sets the user, to an empty string, so compose writes
        // the "@" back.
        parts.user = std::string(user);
        if (colon != std::string_view::npos) {
            const auto password = userInfo.substr(colon + 1);
            if (!isValidUserInfoPart(password)) return false;
            parts.password = std::string(password);
        }
    }
    std::string_view host = hostPort;
    std::optional<std::string_view> portText;
    // Colons inside an IP literal do not start a port, so the brackets are matched first:
    // "[::1]:80" has host "[::1]" and port text "80".
    if (!hostPort.empty() && hostPort.front() == '[') {
        const auto close = hostPort.find(']');
        if (close == std::string_view::npos) return false;
        host = hostPort.substr(0, close + 1);
        const auto after = hostPort.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            portText = after.substr(1);
        }
    } else if (const auto colon = hostPort.rfind(':'); colon != std::string_view::npos) {
        host = hostPort.substr(0, colon);
        portText = hostPort.substr(colon + 1);
    }
    if (!isValidHost(host)) return false;
    parts.host = std::string(host);
    // A colon with no digits after it, as in "host:", counts as no port.
    if (portText && !portText->empty()) {
        const auto port = parsePort(*portText);
        if (!port) return false;
        parts.port = port;
    }
    return true;
}

}  // namespace

// A "%" is escaped too unless allowed holds it, so text that is already encoded gets encoded
// twice: "%20" becomes "%2520".
std::string percentEncodeBytes(std::string_view text, const URLCharacterSet& allowed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (allowed.contains(c)) {
            out.push_back(c);
        } else {
            // A plain char may be signed, and a negative value would index kHex out of range. Byte
            // 0xE9 gives "%E9".
            const auto b = static_cast<unsigned char>(c);
            out += {'%', kHex[b >> 4], kHex[b & 0x0F]};
        }
    }
    return out;
}

bool isValidScheme(std::string_view scheme) noexcept {
    if (scheme.empty() || !isAlpha(scheme.front())) return false;
    for (const char c : scheme) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

bool isValidUserInfoPart(std::string_view text) noexcept { return consistsOf(text, ""); }

bool isValidHost(std::string_view host) noexcept {
    if (!host.empty() && host.front() == '[') {
        return host.size() >= 2 && host.back() == ']' &&
               isValidIPLiteral(host.substr(1, host.size() - 2));
    }
    return consistsOf(host, "");
}

bool isValidPath(std::string_view path) noexcept { return consistsOf(path, ":@/"); }

bool isValidQueryOrFragment(std::string_view text) noexcept {
    return consistsOf(text, ":@/?");
}

std::optional<Parts> parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    Parts parts;
    std::string_view rest = text;

    // Only a colon that comes before any "/", "?" or "#" ends a scheme: in "a/b:c" the slash is
    // found first, so the colon belongs to the path.
    const auto firstDelimiter = rest.find_first_of(":/?#");
    if (firstDelimiter != std::string_view::npos && rest[firstDelimiter] == ':') {
        const auto scheme = rest.substr(0, firstDelimiter);
        // A colon before any "/" is a scheme separator; if what precedes it
        // is no scheme, the text is no URL reference at all.
        if (!isValidScheme(scheme)) return std::nullopt;
        parts.scheme = std::string(scheme);
        rest = rest.substr(firstDelimiter + 1);
    }

    if (rest.starts_with("//")) {
        rest = rest.substr(2);
        const auto end = rest.find_first_of("/?#");
        const auto authority = rest.substr(0, end);
        parts.hasAuthority = true;
        if (!parseAuthority(authority, parts)) return std::nullopt;
        // The delimiter stays in rest, since the steps below tell path, query and fragment apart
        // by it.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }

    const auto pathEnd = rest.find_first_of("?#");
    const auto path = rest.substr(0, pathEnd);
    if (!isValidPath(path)) return std::nullopt;
    parts.path = std::string(path);
    rest = pathEnd == std::string_view::npos ? std::string_view{} : rest.substr(pathEnd);

    if (rest.starts_with('?')) {
        const auto queryEnd = rest.find('#');
        // For "?a=1#f" queryEnd is 4, so three characters are taken from index 1, giving "a=1". A
        // bare "?" yields an empty query, not a missing one.
        const auto query = rest.substr(1, queryEnd == std::string_view::npos
                                              ? std::string_view::npos
                                              : queryEnd - 1);
        if (!isValidQueryOrFragment(query)) return std::nullopt;
        parts.query = std::string(query);
        rest = queryEnd == std::string_view::npos ? std::string_view{} : rest.substr(queryEnd);
    }
    if (rest.starts_with('#')) {
        const auto fragment = rest.substr(1);
        if (!isValidQueryOrFragment(fragment)) return std::nullopt;
        parts.fragment = std::string(fragment);
    }
    return parts;
}

std::optional<std::string> compose(const Parts& parts) {
    const bool hasAuthority = parts.hasAuthority || parts.host || parts.user ||
                              parts.password || parts.port;
    // Host "h" and path "a" would join to "//ha", which names another host.
    if (hasAuthority && !parts.path.empty() && parts.path.front() != '/') return std::nullopt;
    // Without an authority, the path "//x" would be read back as host "x".
    if (!hasAuthority && parts.path.starts_with("//")) return std::nullopt;
    if (!parts.scheme) {
        // Without a scheme, "a:b" would be read back as scheme "a". In "x/a:b" the slash comes
        // first, so that path is accepted.
        const auto firstSegment = parts.path.substr(0, parts.path.find('/'));
        if (firstSegment.find(':') != std::string::npos) return std::nullopt;
    }

    std::string text;
    if (parts.scheme) {
        text += *parts.scheme;
        text += ':';
    }
    if (hasAuthority) {
        text += "//";
        if (parts.user || parts.password) {
            text += parts.user.value_or("");
            if (parts.password) {
                text += ':';
                text += *parts.password;
            }
            text += '@';
        }
        text += parts.host.value_or("");
        if (parts.port) {
            text += ':';
            text += std::to_string(*parts.port);
        }
    }
    text += parts.path;
    if (parts.query) {
        text += '?';
        text += *parts.query;
    }
    if (parts.fragment) {
        text += '#';
        text += *parts.fragment;
    }
    return text;
}

}  // namespace platform::urlparsing
