/*
 * Reads values out of a request and builds the responses that handlers return. Query pairs arrive
 * already decoded, while form fields are parsed from the body on each call, through percentDecode.
 * JSON replies, error and scripted ones included, go through Response::json; a file reply carries
 * a description of the file instead of a body.
 */
#include "sandbox/HttpTypes.hpp"

#include <algorithm>
#include <charconv>

#include <strings.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include <cctype>

namespace quorvo::sandbox {

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    // Names that differ only in case are equivalent under this order, so a map using it holds them
    // as one key.
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::optional<std::string> Request::queryValue(const std::string& name) const {
    // With a repeated name the first value wins.
    for (const auto& [k, v] : query)
        if (k == name) return v;
    return std::nullopt;
}

std::optional<std::string> Request::header(const std::string& name) const {
    auto it = headers.find(name);
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

// Splits before decoding, so an encoded "%26" or "%3D" stays part of its value. "a=1&b+c=%41&=x&d"
// gives (a, 1), (b c, A) and (d, empty); the pair without a name is dropped.
std::vector<std::pair<std::string, std::string>> Request::formFields() const {
    std::vector<std::pair<std::string, std::string>> out;
    std::string_view rest = body;
    while (!rest.empty()) {
        auto amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        auto eq = pair.find('=');
        std::string key = percentDecode(pair.substr(0, eq), true);
        std::string value = eq == std::string_view::npos ? "" : percentDecode(pair.substr(eq + 1), true);
        if (!key.empty()) out.emplace_back(std::move(key), std::move(value));
        // Needed to end the loop: npos + 1 wraps to 0, which would remove nothing and read the
        // last pair for ever.
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return out;
}

std::optional<std::string> Request::formValue(const std::string& name) const {
    for (auto& [k, v] : formFields())
        if (k == name) return v;
    return std::nullopt;
}

Response Response::json(int status, std::string body) {
    return Response{status, {{"Content-Type", "application/json"}}, std::move(body)};
}

// "503 Busy" gives status 503 with the body "Busy"; "204" alone gives an empty body. An empty
// answer means nothing is scripted, and Sandbox::handle goes on to the routes.
std::optional<Response> Response::scripted(std::string_view answer) {
    if (answer.empty()) return std::nullopt;
    const auto space = answer.find(' ');
    int status = 0;
    // Without a space, `space` is npos, and the minimum brings the end back to the end of the
    // text.
    std::from_chars(answer.data(), answer.data() + std::min(space, answer.size()), status);
    return json(status, space == std::string_view::npos ? std::string() : std::string(answer.substr(space + 1)));
}

Response Response::error(int status, std::string_view message) {
    // A message naming what the request sent (its path, its method) may hold
    // bytes that are not UTF-8: they are replaced rather than refused.
    return json(status, nlohmann::json{{"code", status}, {"message", message}}.dump(
                            -1, ' ', false, nlohmann::json::error_handler_t::replace));
}

Response Response::text(int status, std::string body) {
    return Response{status, {{"Content-Type", "text/plain; charset=utf-8"}}, std::move(body)};
}

Response Response::bytes(int status, std::string contentType, std::string body) {
    return Response{status, {{"Content-Type", std::move(contentType)}}, std::move(body)};
}

Response Response::fromFile(int status, std::string contentType, FileBody file) {
    // The in-memory body stays empty: the session sees `file` set and streams the range from disk.
    Response out{status, {{"Content-Type", std::move(contentType)}}, {}, std::move(file)};
    return out;
}

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Both digits must be inside the text. A cut-off or malformed escape such as "%4" or "%zz"
        // is kept as it stands.
        if (c == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                // Passes the two digits; the loop's own step passes the '%'. Skipping the code
                // below keeps a decoded "%2B" a plus even when plusIsSpace is set.
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

// A space becomes "%20" and a plus "%2B", so percentDecode restores the text whichever way
// plusIsSpace is set.
std::string percentEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

}  // namespace quorvo::sandbox
