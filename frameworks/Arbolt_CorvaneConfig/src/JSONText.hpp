#pragma once
// JSON objects to and from their compact text, and a property-list
// dictionary (what an earlier version kept in user defaults) as JSON.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/JSONNode.hpp"
#include "platform/foundation/PropertyList.hpp"

namespace arbolt::detail {

std::string jsonText(const platform::JSONNode& node);
/// The object the text holds, or nothing (not JSON, or not an object).
std::optional<platform::JSONObject> jsonObjectFromText(std::string_view text);
platform::JSONNode jsonFromPropertyList(const platform::PropertyList& value);

}  // namespace arbolt::detail
