/*
 * Converts Nimbl values to JSON values and back, with dictionaries and arrays handled recursively
 * in both directions. `NimblValue::jsonValue` picks the conversion by the type held in its variant
 * and calls `jsonValues` for dictionaries, while `nimblValues` walks JSON containers through
 * `fromJSON`. A round trip is not exact: UUIDs come back as text, dates as numbers of seconds, and
 * nulls are left out.
 */
#include "Nimbl/NimblValue.hpp"

#include <limits>

namespace nimbl {
namespace {

using brasko::JSONValue;

// Integers, booleans and dates all become doubles here, so true turns into 1.0 and the integer 3
// into 3.0, whereas a plain bool or integer held directly by a `NimblValue` keeps its kind. Binary
// data becomes Base64 text.
JSONValue fromPropertyList(const platform::PropertyList& object) {
    using Kind = platform::PropertyList::Kind;
    switch (object.kind()) {
        case Kind::string: return JSONValue::string(*object.get_if<std::string>());
        case Kind::integer: return JSONValue::double_(static_cast<double>(*object.get_if<std::int64_t>()));
        case Kind::real: return JSONValue::double_(*object.get_if<double>());
        case Kind::boolean: return JSONValue::double_(*object.get_if<bool>() ? 1.0 : 0.0);
        case Kind::date: return JSONValue::double_(object.get_if<platform::Date>()->timeIntervalSince1970());
        case Kind::data: return JSONValue::string(object.get_if<platform::Data>()->base64EncodedString());
        case Kind::array: {
            JSONValue::Array elements;
            for (const auto& element : *object.get_if<platform::PropertyList::Array>()) {
                elements.push_back(fromPropertyList(element));
            }
            return JSONValue::array(std::move(elements));
        }
        case Kind::dictionary: {
            JSONValue::Object members;
            for (const auto& [key, value] : *object.get_if<platform::PropertyList::Dictionary>()) {
                members.insert_or_assign(key, fromPropertyList(value));
            }
            return JSONValue::object(std::move(members));
        }
    }
    // Reached only if the kind matches none of the cases above.
    return JSONValue::null();
}

/// The reverse conversion of one value; none for null.
std::optional<NimblValue> fromJSON(const JSONValue& value) {
    switch (value.kind()) {
        case JSONValue::Kind::string: return NimblValue(*value.stringValue());
        case JSONValue::Kind::int_: return NimblValue(*value.intValue());
        case JSONValue::Kind::double_: return NimblValue(*value.doubleValue());
        case JSONValue::Kind::bool_: return NimblValue(*value.boolValue());
        // `NimblValue::jsonValue` writes its own dates as doubles, so a JSON date can reach this
        // point only if it was built as one elsewhere.
        case JSONValue::Kind::date: return NimblValue(value.dateValue()->date);
        case JSONValue::Kind::object: return NimblValue(nimblValues(*value.objectValue()));
        case JSONValue::Kind::array: return NimblValue(nimblValues(*value.arrayValue()));
        case JSONValue::Kind::null: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

JSONValue NimblValue::jsonValue() const {
    struct Visitor {
        JSONValue operator()(std::monostate) const { return JSONValue::null(); }
        JSONValue operator()(const std::string& text) const { return JSONValue::string(text); }
        JSONValue operator()(const platform::UUID& uuid) const { return JSONValue::string(uuid.uuidString()); }
        JSONValue operator()(bool value) const { return JSONValue::bool_(value); }
        JSONValue operator()(std::int64_t value) const { return JSONValue::int_(value); }
        JSONValue operator()(std::uint64_t value) const {
            // Beyond Int64 there is no int form: keep the exact value as text
            // rather than wrap it or round it through a double.
            if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                // 9223372036854775807 is still stored as an integer; 9223372036854775808 becomes
                // the text "9223372036854775808".
                return JSONValue::string(std::to_string(value));
            }
            return JSONValue::int_(static_cast<std::int64_t>(value));
        }
        JSONValue operator()(double value) const { return JSONValue::double_(value); }
        JSONValue operator()(platform::Date date) const { return JSONValue::double_(date.timeIntervalSince1970()); }
        JSONValue operator()(const platform::PropertyList& object) const { return fromPropertyList(object); }
        JSONValue operator()(const NimblArray& elements) const {
            JSONValue::Array converted;
            converted.reserve(elements.size());
            // Empty elements stay in the array as JSON null, so the length and the positions are
            // kept in this direction.
            for (const auto& element : elements) converted.push_back(element.jsonValue());
            return JSONValue::array(std::move(converted));
        }
        JSONValue operator()(const NimblDictionary& entries) const {
            return JSONValue::object(jsonValues(entries));
        }
        // Already JSON, so it passes unchanged, including kinds such as date that the other
        // overloads do not produce.
        JSONValue operator()(const JSONValue& value) const { return value; }
    };
    return std::visit(Visitor{}, v_);
}

JSONDictionary jsonValues(const NimblDictionary& values) {
    JSONDictionary converted;
    // The hint affects only the speed of the insertion, not its result; it pays off when keys
    // arrive in ascending order.
    for (const auto& [key, value] : values) converted.emplace_hint(converted.end(), key, value.jsonValue());
    return converted;
}

JSONValue jsonValue(const std::vector<std::string>& texts) {
    JSONValue::Array elements;
    elements.reserve(texts.size());
    for (const auto& text : texts) elements.push_back(JSONValue::string(text));
    return JSONValue::array(std::move(elements));
}

NimblDictionary nimblValues(const JSONDictionary& values) {
    NimblDictionary converted;
    for (const auto& [key, value] : values) {
        // A null entry loses its key as well: {a: 1, b: null} becomes {a: 1}, so a reader cannot
        // tell null from absent.
        if (auto back = fromJSON(value)) converted.emplace_hint(converted.end(), key, std::move(*back));
    }
    return converted;
}

NimblArray nimblValues(const JSONValue::Array& values) {
    NimblArray converted;
    for (const auto& value : values) {
        // Dropping nulls shifts the elements after them: ["x", null, "y"] becomes ["x", "y"], so
        // indexes need not match the JSON array.
        if (auto back = fromJSON(value)) converted.push_back(std::move(*back));
    }
    return converted;
}

}  // namespace nimbl
