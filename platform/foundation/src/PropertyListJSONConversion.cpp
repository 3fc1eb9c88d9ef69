/*
 * Converts between JSON nodes and property lists by mutual recursion: the node functions handle a
 * single value and hand objects to the dictionary functions, which call back for each member.
 * Property lists have no null, so reading JSON can lose members or fail. Writing JSON has no kinds
 * for dates and bytes, so these change type on the way out.
 */
#include "platform/foundation/PropertyListJSONConversion.hpp"

namespace platform {

std::optional<PropertyList> propertyListFromJSON(const JSONNode& node) {
    using Kind = JSONNode::Kind;
    switch (node.kind()) {
        case Kind::null: return std::nullopt;
        case Kind::boolean: return PropertyList(*node.boolValue());
        case Kind::integer: return PropertyList(static_cast<long long>(*node.integerValue()));
        // Unsigned integers are read as doubles too, so they become reals, rounded where a double
        // lacks the digits.
        case Kind::unsignedInteger:
        case Kind::number: return PropertyList(*node.doubleValue());
        case Kind::string: return PropertyList(*node.stringValue());
        case Kind::array: {
            PropertyList::Array array;
            for (const auto& element : *node.arrayValue()) {
                auto converted = propertyListFromJSON(element);
                // A null in an array makes the whole array fail rather than shift its elements.
                // The failure climbs through enclosing arrays until an object drops the member:
                // {"a": [1, null], "b": 2} keeps only "b".
                if (!converted) return std::nullopt;
                array.push_back(std::move(*converted));
            }
            return PropertyList(std::move(array));
        }
        case Kind::object: return PropertyList(propertyListFromJSON(*node.objectValue()));
    }
    return std::nullopt;
}

// Always gives a dictionary, perhaps an empty one, because members that cannot be converted are
// left out.
PropertyList::Dictionary propertyListFromJSON(const JSONObject& object) {
    PropertyList::Dictionary dictionary;
    for (const auto& [key, member] : object) {
        if (auto converted = propertyListFromJSON(member)) dictionary.insert_or_assign(key, std::move(*converted));
    }
    return dictionary;
}

// Not reversible for each kind: a date becomes a bare count of seconds and bytes become base64
// text, and nothing in the result marks them as such.
JSONNode jsonFromPropertyList(const PropertyList& value) {
    using Kind = PropertyList::Kind;
    switch (value.kind()) {
        case Kind::string: return *value.stringValue();
        case Kind::integer: return *value.get_if<std::int64_t>();
        case Kind::real: return *value.get_if<double>();
        case Kind::boolean: return *value.get_if<bool>();
        case Kind::date: return value.dateValue()->timeIntervalSinceReferenceDate();
        case Kind::data: return value.dataValue()->base64EncodedString();
        case Kind::array: {
            JSONArray array;
            for (const auto& element : *value.arrayValue()) array.push_back(jsonFromPropertyList(element));
            return array;
        }
        case Kind::dictionary: return jsonFromPropertyList(*value.dictionaryValue());
    }
    return nullptr;
}

JSONObject jsonFromPropertyList(const PropertyList::Dictionary& dictionary) {
    JSONObject object;
    for (const auto& [key, element] : dictionary) object.set(key, jsonFromPropertyList(element));
    return object;
}

}  // namespace platform
