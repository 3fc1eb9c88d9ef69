/*
 * Converts property lists to and from two JSON forms by recursion over the value. The plain reader
 * is lenient and drops what has no property-list kind, while the tagged reader is strict and
 * rejects the whole value on one bad part. `toTagged` and `fromTagged` are a pair: a tag name or
 * encoding changed in one must change in the other. Both share the double helpers, which carry the
 * values JSON numbers cannot.
 */
#include "PropertyListJSON.hpp"

#include <cmath>

namespace platform::plistjson {
namespace {

using json = nlohmann::json;

// JSON has no number for NaN or the infinities, and the library would write them as null, so they
// travel as strings.
json encodeDouble(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    return d;
}

// Reverses `encodeDouble`. An integer is accepted as well, so 5 reads as 5.0; other strings and
// types give nothing.
std::optional<double> decodeDouble(const json& j) {
    if (j.is_number()) return j.get<double>();
    if (j == "nan") return std::nan("");
    if (j == "inf") return INFINITY;
    if (j == "-inf") return -INFINITY;
    return std::nullopt;
}

}  // namespace

// Gives nothing for null, and for the library's binary and discarded types.
std::optional<PropertyList> fromPlain(const json& j) {
    switch (j.type()) {
        case json::value_t::string: return PropertyList(j.get<std::string>());
        case json::value_t::boolean: return PropertyList(j.get<bool>());
        case json::value_t::number_integer: return PropertyList(j.get<long long>());
        case json::value_t::number_unsigned:
            // The library's parser stores non-negative integers as unsigned, so an ordinary 5
            // arrives here and must become an integer. Only values above INT64_MAX go on to the
            // double below, possibly rounded.
            if (j.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
                return PropertyList(static_cast<long long>(j.get<std::uint64_t>()));
            }
            return PropertyList(j.get<double>());
        case json::value_t::number_float: return PropertyList(j.get<double>());
        case json::value_t::array: {
            PropertyList::Array out;
            for (const auto& e : j) {
                // A dropped element closes the gap, so positions can shift: [1, null, 2] becomes
                // an array of two.
                if (auto v = fromPlain(e)) out.push_back(std::move(*v));
            }
            return PropertyList(std::move(out));
        }
        case json::value_t::object: {
            PropertyList::Dictionary out;
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (auto v = fromPlain(it.value())) out.emplace(it.key(), std::move(*v));
            }
            return PropertyList(std::move(out));
        }
        default: return std::nullopt;
    }
}

// The integer 5 becomes {"integer": 5} and the real 5.0 becomes {"real": 5.0}, so the kind
// survives even where the numbers are equal.
json toTagged(const PropertyList& value) {
    switch (value.kind()) {
        // The inner braces are a name and a value; the outer ones make the library build an object
        // with that one member.
        case PropertyList::Kind::string: return {{"string", *value.stringValue()}};
        case PropertyList::Kind::integer: return {{"integer", *value.get_if<std::int64_t>()}};
        case PropertyList::Kind::real: return {{"real", encodeDouble(*value.get_if<double>())}};
        case PropertyList::Kind::boolean: return {{"bool", *value.get_if<bool>()}};
        case PropertyList::Kind::date:
            // Seconds from the reference date, not from 1970; `fromTagged` reads them on the same
            // base.
            return {{"date", encodeDouble(value.dateValue()->timeIntervalSinceReferenceDate())}};
        case PropertyList::Kind::data: return {{"data", value.dataValue()->base64EncodedString()}};
        case PropertyList::Kind::array: {
            json out = json::array();
            for (const auto& e : *value.arrayValue()) out.push_back(toTagged(e));
            return {{"array", out}};
        }
        case PropertyList::Kind::dictionary: {
            json out = json::object();
            for (const auto& [k, v] : *value.dictionaryValue()) out[k] = toTagged(v);
            return {{"dict", out}};
        }
    }
    // Reached only for a kind outside the enumerators above. Null is not a tagged value, so
    // `fromTagged` refuses it.
    return nullptr;
}

std::optional<PropertyList> fromTagged(const json& j) {
    // Exactly one member is required, which also makes it valid to read the tag and value from
    // `begin()` below.
    if (!j.is_object() || j.size() != 1) return std::nullopt;
    const std::string& tag = j.begin().key();
    const json& v = j.begin().value();
    // A known tag with a value of the wrong type matches no branch and ends at the final return.
    if (tag == "string" && v.is_string()) return PropertyList(v.get<std::string>());
    // This test holds for the library's signed and unsigned integers alike, but not for 5.0.
    if (tag == "integer" && v.is_number_integer()) return PropertyList(v.get<long long>());
    if (tag == "real") {
        if (auto d = decodeDouble(v)) return PropertyList(*d);
        return std::nullopt;
    }
    if (tag == "bool" && v.is_boolean()) return PropertyList(v.get<bool>());
    if (tag == "date") {
        if (auto d = decodeDouble(v)) return PropertyList(Date::withTimeIntervalSinceReferenceDate(*d));
        return std::nullopt;
    }
    if (tag == "data" && v.is_string()) {
        if (auto d = Data::fromBase64(v.get<std::string>())) return PropertyList(std::move(*d));
        return std::nullopt;
    }
    if (tag == "array" && v.is_array()) {
        PropertyList::Array out;
        for (const auto& e : v) {
            auto decoded = fromTagged(e);
            // One bad element fails the array, and through the recursion each container around it,
            // so no partly read value gets out.
            if (!decoded) return std::nullopt;
            out.push_back(std::move(*decoded));
        }
        return PropertyList(std::move(out));
    }
    if (tag == "dict" && v.is_object()) {
        PropertyList::Dictionary out;
        for (auto it = v.begin(); it != v.end(); ++it) {
            auto decoded = fromTagged(it.value());
            if (!decoded) return std::nullopt;
            out.emplace(it.key(), std::move(*decoded));
        }
        return PropertyList(std::move(out));
    }
    return std::nullopt;
}

}  // namespace platform::plistjson
