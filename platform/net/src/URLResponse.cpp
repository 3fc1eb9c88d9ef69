/*
 * Reads typed values out of response headers, treating a missing or unreadable header as no value.
 */
#include "platform/net/URLResponse.hpp"

#include <strings.h>

#include <algorithm>
#include <cctype>

namespace platform::net {

std::optional<std::string> HTTPURLResponse::value(std::string_view field) const {
    // strcasecmp needs a terminated string, which a string_view does not promise. The first
    // matching header wins.
    std::string name(field);
    for (const auto& [k, v] : headers_)
        if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return std::nullopt;
}

std::optional<std::string> HTTPURLResponse::mimeType() const {
    auto type = value("Content-Type");
    if (!type) return std::nullopt;
    // "Text/HTML ; charset=utf-8" becomes "text/html". Without a semicolon find returns npos and
    // the whole value is kept.
    std::string t = type->substr(0, type->find(';'));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    return t;
}

long long HTTPURLResponse::expectedContentLength() const {
    auto length = value("Content-Length");
    if (!length) return -1;
    try {
        return std::stoll(*length);
    } catch (...) {
        return -1;
    }
}

std::optional<long long> HTTPURLResponse::retryAfterSeconds() const {
    auto text = value("Retry-After");
    if (!text) return std::nullopt;
    std::string_view digits(*text);
    while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t')) digits.remove_prefix(1);
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
    constexpr long long longest = 86'400'000;
    // Eight digits cannot overflow the sum, and 86,400,000 also has eight, so 99999999 passes here
    // and fails the later check. A date or a sign is refused at its first non-digit.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    long long seconds = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        seconds = seconds * 10 + (c - '0');
    }
    if (seconds > longest) return std::nullopt;
    return seconds;
}

}  // namespace platform::net
