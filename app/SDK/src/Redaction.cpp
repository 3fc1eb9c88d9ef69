/*
 * Replaces the values of secret items in text and in errors, while item names and the surrounding
 * text stay as written. Text is scanned once from left to right. An error has its user info walked
 * as a JSON tree and its underlying errors followed recursively, with the text scan run on each
 * string value. A changed flag passes back up, so an error with nothing to redact is not rebuilt.
 */
#include "QuorvoSDK/Redaction.hpp"

#include <array>
#include <cctype>

namespace quorvo::sdk {
namespace {

// Item names whose values are secrets, as they appear in URLs and form bodies.
constexpr std::array<std::string_view, 5> secretItemNames = {
    "token=", "activation_token=", "session[token]=", "session%5Btoken%5D=", "session%5btoken%5d=",
};

// A name counts only at the start of the text or after a delimiter, so "mytoken=1" is left alone.
bool startsItem(std::string_view text, std::size_t at) {
    if (at == 0) return true;
    const char before = text[at - 1];
    return before == '?' || before == '&' || before == ';' || std::isspace(static_cast<unsigned char>(before)) ||
           before == '"' || before == '\'' || before == '(' || before == '<';
}

bool endsValue(char c) {
    return c == '&' || c == '#' || c == '"' || c == '\'' || c == '>' || c == ')' ||
           std::isspace(static_cast<unsigned char>(c));
}

// The length of the secret item name starting at `at`, or 0.
std::size_t secretNameAt(std::string_view text, std::size_t at) {
    if (!startsItem(text, at)) return 0;
    for (auto name : secretItemNames) {
        if (text.substr(at, name.size()) == name) return name.size();
    }
    return 0;
}

bool redactNode(platform::JSONNode& node) {
    bool changed = false;
    if (const std::string* s = node.stringValue()) {
        std::string r = redactSecrets(*s);
        if (r != *s) {
            node = platform::JSONNode(std::move(r));
            changed = true;
        }
    } else if (auto* array = node.arrayValue()) {
        // The recursive call stands left of ||, since the other order would skip the remaining
        // elements after the first change.
        for (auto& element : *array) changed = redactNode(element) || changed;
    } else if (auto* object = node.objectValue()) {
        for (auto& member : *object) changed = redactNode(member.second) || changed;
    }
    return changed;
}

}  // namespace

// In "a?token=abc&x=1" the name matches at index 2, "abc" gives way to redactedValue, and "&x=1"
// is copied on.
std::string redactSecrets(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t nameLength = secretNameAt(text, i);
        if (nameLength == 0) {
            out.push_back(text[i++]);
            continue;
        }
        out.append(text.substr(i, nameLength));
        i += nameLength;
        std::size_t end = i;
        while (end < text.size() && !endsValue(text[end])) ++end;
        // An empty value gets no marker.
        if (end > i) out.append(redactedValue);
        i = end;
    }
    return out;
}

// Returns nullopt when nothing changed; a change deep in the chain rebuilds each error above it.
std::optional<platform::Error> redactSecrets(const platform::Error& error) {
    platform::Error::UserInfo info = error.userInfo();
    bool changed = false;
    for (auto& [key, value] : info) changed = redactNode(value) || changed;
    std::shared_ptr<const platform::Error> underlying = error.underlyingError();
    if (underlying) {
        if (auto redacted = redactSecrets(*underlying)) {
            underlying = std::make_shared<const platform::Error>(std::move(*redacted));
            changed = true;
        }
    }
    if (!changed) return std::nullopt;
    return platform::Error(error.domain(), error.code(), std::move(info), std::move(underlying));
}

}  // namespace quorvo::sdk
