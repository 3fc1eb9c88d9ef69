/*
 * Converts between URLs and JSON strings, reporting text that does not parse as corrupted data at
 * the path of its key.
 */
#include "URLCoding.hpp"

namespace vantor::detail {

namespace {
constexpr std::string_view invalidURLString = "Invalid URL string.";
}

platform::URL decodeURL(const platform::KeyedDecodingContainer& container, std::string_view key) {
    const std::string text = container.decode<std::string>(key);
    if (auto url = platform::URL::make(text)) return *url;
    throw platform::DecodingError::dataCorrupted(
        {platform::appending(container.codingPath(), platform::CodingKey(key)), std::string(invalidURLString), nullptr});
}

std::optional<platform::URL> decodeURLIfPresent(const platform::KeyedDecodingContainer& container,
                                                std::string_view key) {
    const platform::JSONNode* node = container.lookup(key);
    // Only absence and null count as none; a present member of the wrong type or with invalid text
    // still throws through decodeURL.
    if (!node || node->isNull()) return std::nullopt;
    return decodeURL(container, key);
}

void encodeURL(platform::KeyedEncodingContainer& container, std::string_view key, const platform::URL& url) {
    container.encode(key, url.absoluteString());
}

void encodeURL(platform::KeyedEncodingContainer& container, std::string_view key,
               const std::optional<platform::URL>& url) {
    // Skipping the call leaves the key out entirely instead of writing a null.
    if (url) encodeURL(container, key, *url);
}

}  // namespace vantor::detail
