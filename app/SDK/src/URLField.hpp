#pragma once
// URLs in JSON records: read from a string that must parse as a URL, written
// as their absolute text.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Coding.hpp"
#include "platform/foundation/URL.hpp"

namespace quorvo::sdk::urlfield {

/// The URL under `key`; nothing when missing or null. A string that is no
/// URL fails as corrupted data.
inline std::optional<platform::URL> decodeIfPresent(const platform::KeyedDecodingContainer& c,
                                                    std::string_view key) {
    auto text = c.decodeIfPresent<std::string>(key);
    if (!text) return std::nullopt;
    auto url = platform::URL::make(*text);
    if (!url) {
        throw platform::DecodingError::dataCorrupted(
            {platform::appending(c.codingPath(), platform::CodingKey(key)), "Invalid URL string.", nullptr});
    }
    return url;
}

/// The same for a required key (missing or null fails).
inline platform::URL decode(const platform::KeyedDecodingContainer& c, std::string_view key) {
    c.decode<std::string>(key);
    return *decodeIfPresent(c, key);
}

inline void encode(platform::KeyedEncodingContainer& c, std::string_view key,
                   const std::optional<platform::URL>& url) {
    if (url) c.encode(key, url->absoluteString());
}

}  // namespace quorvo::sdk::urlfield
