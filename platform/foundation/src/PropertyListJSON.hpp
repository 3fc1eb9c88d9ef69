#pragma once
// JSON forms of property-list values.
// - Plain: a JSON document read as a property list (information
//   dictionaries); null members are left out.
// - Tagged: every value as a one-member object naming its kind, so that the
//   defaults files keep Booleans, integers, doubles, dates and bytes apart.
#include "platform/foundation/NlohmannJSON.hpp"
#include <optional>

#include "platform/foundation/PropertyList.hpp"

namespace platform::plistjson {

std::optional<PropertyList> fromPlain(const nlohmann::json& json);

nlohmann::json toTagged(const PropertyList& value);
/// Nothing when the JSON is not a well-formed tagged value.
std::optional<PropertyList> fromTagged(const nlohmann::json& json);

}  // namespace platform::plistjson
