/*
 * Holds the pieces of a URL, the text ones percent-encoded, and lets them be read and changed one
 * by one. make fills them from urlparsing::parse; the plain text setters encode what they are
 * given, while the setPercentEncoded ones check it and leave the old value in place when they
 * return false. string joins the pieces through urlparsing::compose, and url parses that text
 * again. Setters look at one piece alone, so a clash between pieces, such as a host with a
 * relative path, shows up only when string or url returns nothing.
 */
#include "platform/foundation/URLComponents.hpp"

#include "URLParsing.hpp"
#include "platform/foundation/URLCharacterSet.hpp"

namespace platform {

namespace {

// Empty only when text is: a piece that does not decode is returned as it stands. The callers that
// dereference the result, for the path and for item names, rely on this.
std::optional<std::string> decoded(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto plain = removingPercentEncoding(*text);
    return plain ? std::move(plain) : text;
}

std::optional<std::string> encoded(std::optional<std::string_view> text,
                                   const URLCharacterSet& allowed) {
    if (!text) return std::nullopt;
    return urlparsing::percentEncodeBytes(*text, allowed);
}

// "&" and "=" would change where splitQuery cuts the query, and form decoders read "+" as a space,
// so names and values carry all three as escapes.
const URLCharacterSet& queryItemAllowed() {
    static const URLCharacterSet set = URLCharacterSet::urlQueryAllowed().removing("&=+");
    return set;
}

// Cuts at each "&" and then at the first "=" of an item, so "a=b=c&d&" gives a with "b=c", d with
// no value, and a last item with an empty name. No value ("d") and an empty value ("d=") stay
// distinct.
std::vector<URLQueryItem> splitQuery(std::string_view query) {
    std::vector<URLQueryItem> items;
    if (query.empty()) return items;
    while (true) {
        const auto amp = query.find('&');
        const auto item = query.substr(0, amp);
        const auto eq = item.find('=');
        if (eq == std::string_view::npos) {
            items.push_back({std::string(item), std::nullopt});
        } else {
            items.push_back({std::string(item.substr(0, eq)), std::string(item.substr(eq + 1))});
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return items;
}

std::string joinQuery(const std::vector<URLQueryItem>& items) {
    std::string query;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) query += '&';
        query += items[i].name;
        if (items[i].value) {
            query += '=';
            query += *items[i].value;
        }
    }
    return query;
}

}  // namespace

std::optional<URLComponents> URLComponents::make(std::string_view string) {
    auto parts = urlparsing::parse(string);
    if (!parts) return std::nullopt;
    // hasAuthority is not copied: parseAuthority sets the host whenever there is an authority,
    // even to an empty string, so a present host_ carries that fact.
    URLComponents c;
    c.scheme_ = std::move(parts->scheme);
    c.user_ = std::move(parts->user);
    c.password_ = std::move(parts->password);
    c.host_ = std::move(parts->host);
    c.port_ = parts->port;
    c.path_ = std::move(parts->path);
    c.query_ = std::move(parts->query);
    c.fragment_ = std::move(parts->fragment);
    return c;
}

std::optional<URLComponents> URLComponents::make(const URL& url, bool /*resolvingAgainstBaseURL*/) {
    return make(url.absoluteString());
}

bool URLComponents::setScheme(std::optional<std::string> scheme) {
    if (scheme && !urlparsing::isValidScheme(*scheme)) return false;
    scheme_ = std::move(scheme);
    return true;
}

std::optional<std::string> URLComponents::user() const { return decoded(user_); }
void URLComponents::setUser(std::optional<std::string_view> user) {
    user_ = encoded(user, URLCharacterSet::urlUserAllowed());
}

std::optional<std::string> URLComponents::password() const { return decoded(password_); }
void URLComponents::setPassword(std::optional<std::string_view> password) {
    password_ = encoded(password, URLCharacterSet::urlPasswordAllowed());
}

std::optional<std::string> URLComponents::host() const { return decoded(host_); }
void URLComponents::setHost(std::optional<std::string_view> host) {
    // Brackets belong to IP literals only; elsewhere they are encoded.
    if (host && host->starts_with('[') && urlparsing::isValidHost(*host)) {
        host_ = std::string(*host);
        return;
    }
    // Turns "a:b" into "a%3Ab", so the colon cannot be taken for the start of a port.
    host_ = encoded(host, URLCharacterSet::urlHostAllowed().removing("[]:"));
}

bool URLComponents::setPort(std::optional<int> port) {
    if (port && (*port < 0 || *port > 65535)) return false;
    port_ = port;
    return true;
}

std::string URLComponents::path() const { return *decoded(path_); }
void URLComponents::setPath(std::string_view path) {
    path_ = urlparsing::percentEncodeBytes(path, URLCharacterSet::urlPathAllowed());
}

std::optional<std::string> URLComponents::query() const { return decoded(query_); }
void URLComponents::setQuery(std::optional<std::string_view> query) {
    query_ = encoded(query, URLCharacterSet::urlQueryAllowed());
}

std::optional<std::string> URLComponents::fragment() const { return decoded(fragment_); }
void URLComponents::setFragment(std::optional<std::string_view> fragment) {
    fragment_ = encoded(fragment, URLCharacterSet::urlFragmentAllowed());
}

bool URLComponents::setPercentEncodedUser(std::optional<std::string> user) {
    if (user && !urlparsing::isValidUserInfoPart(*user)) return false;
    user_ = std::move(user);
    return true;
}

bool URLComponents::setPercentEncodedPassword(std::optional<std::string> password) {
    if (password && !urlparsing::isValidUserInfoPart(*password)) return false;
    password_ = std::move(password);
    return true;
}

bool URLComponents::setPercentEncodedHost(std::optional<std::string> host) {
    if (host && !urlparsing::isValidHost(*host)) return false;
    host_ = std::move(host);
    return true;
}

bool URLComponents::setPercentEncodedPath(std::string path) {
    if (!urlparsing::isValidPath(path)) return false;
    path_ = std::move(path);
    return true;
}

bool URLComponents::setPercentEncodedQuery(std::optional<std::string> query) {
    if (query && !urlparsing::isValidQueryOrFragment(*query)) return false;
    query_ = std::move(query);
    return true;
}

bool URLComponents::setPercentEncodedFragment(std::optional<std::string> fragment) {
    if (fragment && !urlparsing::isValidQueryOrFragment(*fragment)) return false;
    fragment_ = std::move(fragment);
    return true;
}

std::optional<std::vector<URLQueryItem>> URLComponents::percentEncodedQueryItems() const {
    if (!query_) return std::nullopt;
    return splitQuery(*query_);
}

std::optional<std::vector<URLQueryItem>> URLComponents::queryItems() const {
    auto items = percentEncodedQueryItems();
    if (!items) return std::nullopt;
    for (auto& item : *items) {
        // Decoding comes after the split, so "a%26b=1" stays one item, named "a&b".
        item.name = *decoded(item.name);
        item.value = decoded(item.value);
    }
    return items;
}

// Passing nothing removes the query, while an empty list leaves an empty query, which is written
// as a bare "?".
void URLComponents::setQueryItems(std::optional<std::vector<URLQueryItem>> items) {
    if (!items) {
        query_.reset();
        return;
    }
    for (auto& item : *items) {
        item.name = urlparsing::percentEncodeBytes(item.name, queryItemAllowed());
        item.value = encoded(item.value, queryItemAllowed());
    }
    query_ = joinQuery(*items);
}

bool URLComponents::setPercentEncodedQueryItems(std::optional<std::vector<URLQueryItem>> items) {
    if (!items) {
        query_.reset();
        return true;
    }
    // All items are checked before query_ changes. A name may not hold "=", as splitQuery would
    // end it there, but a value may, since only the first "=" splits.
    for (const auto& item : *items) {
        if (!urlparsing::isValidQueryOrFragment(item.name) ||
            item.name.find_first_of("&=") != std::string::npos) {
            return false;
        }
        if (item.value && (!urlparsing::isValidQueryOrFragment(*item.value) ||
                           item.value->find('&') != std::string::npos)) {
            return false;
        }
    }
    query_ = joinQuery(*items);
    return true;
}

std::optional<std::string> URLComponents::string() const {
    // The order must follow the fields of Parts; several share a type, so a swap would still
    // compile.
    urlparsing::Parts parts{scheme_, host_.has_value(), user_, password_, host_, port_,
                            path_, query_, fragment_};
    return urlparsing::compose(parts);
}

std::optional<URL> URLComponents::url() const {
    auto text = string();
    if (!text) return std::nullopt;
    // Parsing again gives the URL text and components that agree. With no piece set the text is
    // empty, and make returns nothing.
    return URL::make(*text);
}

}  // namespace platform
