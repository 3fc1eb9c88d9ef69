#pragma once
// Request bodies and reply texts shared by the app API services.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/JSONNode.hpp"
#include "platform/foundation/JSONSerialization.hpp"

namespace quorvo::sdk::body {

/// The object serialised without options, or nothing when it cannot be.
inline std::optional<std::string> jsonText(platform::JSONObject members) {
    try {
        return std::string(platform::JSONSerialization::data(platform::JSONNode::object(std::move(members))).view());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

/// The same, but only when the text is ASCII.
inline std::optional<std::string> asciiJSONText(platform::JSONObject members) {
    auto text = jsonText(std::move(members));
    if (!text) return std::nullopt;
    for (unsigned char c : *text) {
        if (c >= 0x80) return std::nullopt;
    }
    return text;
}

/// "<status> Error".
inline std::string statusError(int status) { return std::to_string(status) + " Error"; }

}  // namespace quorvo::sdk::body
