#pragma once
// JSON objects to and from their compact text.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/JSONNode.hpp"

namespace arbolt::detail {

std::string jsonText(const platform::JSONNode& node);
/// The object the text holds, or nothing (not JSON, or not an object).
std::optional<platform::JSONObject> jsonObjectFromText(std::string_view text);

}  // namespace arbolt::detail
