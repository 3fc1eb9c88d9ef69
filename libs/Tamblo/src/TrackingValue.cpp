/*
 * Converts parameter values from JSON and into the value types of the analytics and monitoring
 * libraries. Both outgoing conversions visit the stored variant and call themselves on nested
 * elements, so containers are rebuilt from the leaves up. The map functions at the end apply them
 * to each entry of a parameter set.
 */
#include "Tamblo/TrackingValue.hpp"

namespace tamblo {

std::optional<TrackingValue> TrackingValue::fromJSON(const brasko::JSONValue& json) {
    using K = brasko::JSONValue::Kind;
    // Each dereference relies on kind() having named the matching case. The containers, dates and
    // null are listed instead of using a default, so a compiler can warn when a new kind is left
    // out.
    switch (json.kind()) {
        case K::string: return TrackingValue(*json.stringValue());
        case K::int_: return TrackingValue(*json.intValue());
        case K::double_: return TrackingValue(*json.doubleValue());
        case K::bool_: return TrackingValue(*json.boolValue());
        case K::object:
        case K::array:
        case K::date:
        case K::null: return std::nullopt;
    }
    return std::nullopt;
}

// A dictionary {"a": [1, null]} recurses twice: the outer call builds the dictionary, the call for
// "a" builds the array, and its elements end at the scalar branches.
nimbl::NimblValue TrackingValue::nimblValue() const {
    return std::visit(
        [](const auto& value) -> nimbl::NimblValue {
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, Dictionary>) {
                nimbl::NimblDictionary out;
                for (const auto& [key, element] : value) out.emplace(key, element.nimblValue());
                return out;
            } else if constexpr (std::is_same_v<V, Array>) {
                nimbl::NimblArray out;
                for (const auto& element : value) out.push_back(element.nimblValue());
                return out;
            } else if constexpr (std::is_same_v<V, std::monostate>) {
                // A default-constructed value stands for null.
                return nimbl::NimblValue();
            } else {
                // Shared by Boolean, integer, double and string; overload resolution on the
                // value's type picks the constructor.
                return nimbl::NimblValue(value);
            }
        },
        v_);
}

// Unlike nimblValue(), each scalar goes through a named factory, so the JSON case is chosen by the
// branch and not by an implicit conversion.
brasko::JSONValue TrackingValue::jsonValue() const {
    return std::visit(
        [](const auto& value) -> brasko::JSONValue {
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, Dictionary>) {
                brasko::JSONValue::Object out;
                for (const auto& [key, element] : value) out.emplace(key, element.jsonValue());
                return brasko::JSONValue::object(std::move(out));
            } else if constexpr (std::is_same_v<V, Array>) {
                brasko::JSONValue::Array out;
                for (const auto& element : value) out.push_back(element.jsonValue());
                return brasko::JSONValue::array(std::move(out));
            } else if constexpr (std::is_same_v<V, std::monostate>) {
                return brasko::JSONValue::null();
            } else if constexpr (std::is_same_v<V, bool>) {
                return brasko::JSONValue::bool_(value);
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
                return brasko::JSONValue::int_(value);
            } else if constexpr (std::is_same_v<V, double>) {
                return brasko::JSONValue::double_(value);
            } else {
                // Only the string alternative is left here. A type added to the variant would also
                // land in this branch unless it gets its own.
                return brasko::JSONValue::string(value);
            }
        },
        v_);
}

nimbl::NimblDictionary nimblValues(const TrackingParameters& parameters) {
    nimbl::NimblDictionary out;
    // Keys are already unique in the source map, so emplace never drops an entry.
    for (const auto& [key, value] : parameters) out.emplace(key, value.nimblValue());
    return out;
}

std::map<std::string, brasko::JSONValue> jsonValues(const TrackingParameters& parameters) {
    std::map<std::string, brasko::JSONValue> out;
    for (const auto& [key, value] : parameters) out.emplace(key, value.jsonValue());
    return out;
}

}  // namespace tamblo
