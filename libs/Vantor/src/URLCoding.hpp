#pragma once
// Addresses in the backend's JSON: a string member that must read as a URL,
// written back as its absolute text.
#include <optional>
#include <string_view>

#include "platform/foundation/Coding.hpp"
#include "platform/foundation/URL.hpp"

namespace vantor::detail {

/// The member as a URL: keyNotFound / valueNotFound / typeMismatch as for a
/// text, dataCorrupted "Invalid URL string." (path ending in the key) when
/// the text is no URL.
platform::URL decodeURL(const platform::KeyedDecodingContainer& container, std::string_view key);
/// None for a missing or null member; otherwise as decodeURL.
std::optional<platform::URL> decodeURLIfPresent(const platform::KeyedDecodingContainer& container,
                                                std::string_view key);
/// The absolute text under the key; nothing for none.
void encodeURL(platform::KeyedEncodingContainer& container, std::string_view key, const platform::URL& url);
void encodeURL(platform::KeyedEncodingContainer& container, std::string_view key,
               const std::optional<platform::URL>& url);

}  // namespace vantor::detail
