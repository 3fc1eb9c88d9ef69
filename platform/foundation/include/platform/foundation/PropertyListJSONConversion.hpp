#pragma once
// Property lists and JSON values into each other, as a dictionary received
// as JSON is kept in user defaults and a stored one handed back as JSON.
//
// JSON null has no property-list form: a null member of an object is left
// out, and an array that holds a null (at any depth) has no form at all, so
// the member holding that array is left out of its object. Unsigned numbers
// beyond the signed range become doubles.
//
// Property lists become JSON with dates as seconds since 2001-01-01 and
// bytes as Base64 text; everything else keeps its kind.
#include <optional>

#include "platform/foundation/JSONNode.hpp"
#include "platform/foundation/PropertyList.hpp"

namespace platform {

/// Nothing for null, and for an array holding a null.
std::optional<PropertyList> propertyListFromJSON(const JSONNode& node);
PropertyList::Dictionary propertyListFromJSON(const JSONObject& object);
JSONNode jsonFromPropertyList(const PropertyList& value);
JSONObject jsonFromPropertyList(const PropertyList::Dictionary& dictionary);

}  // namespace platform
