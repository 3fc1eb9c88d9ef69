/*
 * Converts between JSON nodes and text, turning the serializer's Error exceptions into an empty
 * string when writing and nullopt when reading.
 */
#include "JSONText.hpp"

#include "platform/foundation/Error.hpp"
#include "platform/foundation/JSONSerialization.hpp"

namespace arbolt::detail {

std::string jsonText(const platform::JSONNode& node) {
    try {
        const auto data = platform::JSONSerialization::data(
            node, platform::JSONSerialization::WritingOptions::fragmentsAllowed);
        return std::string(data.view());
    } catch (const platform::Error&) {
        return {};
    }
}

std::optional<platform::JSONObject> jsonObjectFromText(std::string_view text) {
    try {
        auto node = platform::JSONSerialization::jsonObject(text);
        // Text such as [1] parses but holds no object, so it falls through to nullopt.
        if (auto* object = node.objectValue()) return std::move(*object);
    } catch (const platform::Error&) {
    }
    return std::nullopt;
}

}  // namespace arbolt::detail
