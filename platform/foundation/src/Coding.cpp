/*
 * Converts single values between C++ types and JSON nodes, applying the configured strategies for
 * dates, binary data and non-finite numbers. Readers check the node's kind first and then its
 * value: null is reported as a missing value, another kind as a type mismatch, and a value of the
 * right kind that cannot be used as corrupted data. Writers fill a slot supplied by the caller.
 * The coding path is turned into its full form only when an error is thrown or a custom strategy
 * needs its own encoder or decoder, which keeps the normal route cheap.
 */
#include "platform/foundation/Coding.hpp"

#include <cfloat>
#include <charconv>
#include <cmath>

#include "CodingInternal.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/ISO8601DateFormatter.hpp"
#include "platform/foundation/JSONWriter.hpp"

namespace platform::detail {

std::string_view foundDescription(const JSONNode& node) {
    switch (node.kind()) {
        case JSONNode::Kind::null: return codingTexts::foundNull;
        case JSONNode::Kind::boolean: return codingTexts::foundBool;
        case JSONNode::Kind::integer:
        case JSONNode::Kind::unsignedInteger:
        case JSONNode::Kind::number: return codingTexts::foundNumber;
        case JSONNode::Kind::string: return codingTexts::foundString;
        case JSONNode::Kind::array: return codingTexts::foundArray;
        case JSONNode::Kind::object: return codingTexts::foundDictionary;
    }
    // Reached only if the kind matches none of the listed values.
    return codingTexts::foundNull;
}

// Common end for a node of the wrong kind. Both branches throw, which is why readers can finish
// with a call to it and no return.
void throwUnexpected(const JSONNode& node, const std::string& typeName, const PathRef& path) {
    if (node.isNull()) {
        throw DecodingError::valueNotFound(typeName,
                                           {path.materialize(), codingTexts::valueNotFoundNull(typeName), nullptr});
    }
    throw DecodingError::typeMismatch(
        typeName, {path.materialize(), codingTexts::typeMismatch(typeName, foundDescription(node)), nullptr});
}

namespace {
// Expects a node that is already known to be a number, because the optionals are dereferenced
// unchecked. Integers are printed from their integer form, so values above 2^53 keep all their
// digits in the message.
std::string numberText(const JSONNode& node) {
    switch (node.kind()) {
        case JSONNode::Kind::integer: return std::to_string(*node.integerValue());
        case JSONNode::Kind::unsignedInteger: return std::to_string(*node.unsignedValue());
        default: return JSONWriter::doubleText(*node.doubleValue());
    }
}

[[noreturn]] void throwDoesNotFit(const JSONNode& node, const std::string& typeName, const PathRef& path) {
    throw DecodingError::dataCorrupted(
        {path.materialize(), codingTexts::numberDoesNotFit(numberText(node), typeName), nullptr});
}

[[noreturn]] void throwCorrupted(const PathRef& path, std::string text) {
    throw DecodingError::dataCorrupted({path.materialize(), std::move(text), nullptr});
}

// Returns a reference to the string the node provides, not a copy, so it must not outlive the
// node. A null is reported under the caller's type, such as Date, while any other kind is reported
// as a failed String.
const std::string& requireString(const JSONNode& node, const PathRef& path, const char* nullTypeName) {
    if (const std::string* s = node.stringValue()) return *s;
    if (node.isNull()) throwUnexpected(node, nullTypeName, path);
    throwUnexpected(node, "String", path);
}

// Works like requireString for numbers, and rejects a value that is not finite as a double.
// Strings for infinity or NaN are not considered here; readDouble does that.
double requireNumber(const JSONNode& node, const PathRef& path, const char* nullTypeName) {
    if (node.isNumber()) {
        double d = *node.doubleValue();
        if (!std::isfinite(d)) throwDoesNotFit(node, "Double", path);
        return d;
    }
    if (node.isNull()) throwUnexpected(node, nullTypeName, path);
    throwUnexpected(node, "Double", path);
}
}  // namespace

bool readBool(const JSONNode& node, const PathRef& path) {
    if (auto b = node.boolValue()) return *b;
    throwUnexpected(node, "Bool", path);
}

// The bounds belong to the target type, so one function serves all signed widths: with a maximum
// of 127, the number 300 is reported as not fitting. A number without an integer form ends the
// same way. The type name is a function so that it is produced only on failure.
std::int64_t readSigned(const JSONNode& node, const PathRef& path, std::int64_t min, std::int64_t max,
                        TypeNameFn typeName) {
    if (!node.isNumber()) throwUnexpected(node, typeName(), path);
    auto v = node.integerValue();
    if (!v || *v < min || *v > max) throwDoesNotFit(node, typeName(), path);
    return *v;
}

std::uint64_t readUnsigned(const JSONNode& node, const PathRef& path, std::uint64_t max, TypeNameFn typeName) {
    if (!node.isNumber()) throwUnexpected(node, typeName(), path);
    auto v = node.unsignedValue();
    if (!v || *v > max) throwDoesNotFit(node, typeName(), path);
    return *v;
}

// Accepts finite numbers and, if the strategy allows it, its three strings for the infinities and
// NaN. The match must be exact; any other string is a type mismatch.
double readDouble(const JSONNode& node, const DecodingOptions& options, const PathRef& path, bool isFloat) {
    const char* typeName = isFloat ? "Float" : "Double";
    if (node.isNumber()) {
        double d = *node.doubleValue();
        // A number can be a valid double and still exceed a Float: 1e39 is above FLT_MAX, about
        // 3.4e38, and is refused instead of becoming infinity.
        if (!std::isfinite(d) || (isFloat && std::fabs(d) > FLT_MAX)) throwDoesNotFit(node, typeName, path);
        return d;
    }
    const auto& strategy = options.nonConformingFloatDecodingStrategy;
    if (const std::string* s = node.stringValue(); s && strategy.convertsFromString) {
        if (*s == strategy.positiveInfinity) return INFINITY;
        if (*s == strategy.negativeInfinity) return -INFINITY;
        if (*s == strategy.nan) return NAN;
    }
    throwUnexpected(node, typeName, path);
}

std::string readString(const JSONNode& node, const PathRef& path) {
    if (const std::string* s = node.stringValue()) return *s;
    throwUnexpected(node, "String", path);
}

void writeDouble(double value, JSONNode& slot, const EncodingOptions& options, const PathRef& path, bool isFloat) {
    if (std::isfinite(value)) {
        if (isFloat) {
            // A Float is written with its own shortest digits (0.1, not 0.10000000149011612).
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(value));
            // The float's digits are read back as a double, so the slot holds the double nearest
            // to 0.1 rather than the widened float. The buffer has ample room, since the shortest
            // form of a float needs about 15 characters.
            double shortest = value;
            std::from_chars(buf, r.ptr, shortest);
            slot = shortest;
        } else {
            slot = value;
        }
        return;
    }
    const auto& strategy = options.nonConformingFloatEncodingStrategy;
    if (strategy.convertsToString) {
        // NaN has to be tested first: it compares false with 0 and would otherwise be written as
        // negative infinity.
        slot = std::isnan(value) ? strategy.nan : (value > 0 ? strategy.positiveInfinity : strategy.negativeInfinity);
        return;
    }
    throw EncodingError::invalidValue(
        JSONWriter::doubleText(value),
        {path.materialize(), codingTexts::nonConformingFloat(isFloat ? "Float" : "Double", value), nullptr});
}

// Writes a date in the form chosen by the strategy. The numeric forms go through writeDouble, so a
// non-finite time follows the non-conforming float strategy and may throw.
void writeDate(Date value, JSONNode& slot, const EncodingOptions& options, const PathRef& path) {
    const auto& strategy = options.dateEncodingStrategy;
    switch (strategy.kind) {
        case DateEncodingStrategy::Kind::deferredToDate:
            writeDouble(value.timeIntervalSinceReferenceDate(), slot, options, path, false);
            return;
        case DateEncodingStrategy::Kind::secondsSince1970:
            writeDouble(value.timeIntervalSince1970(), slot, options, path, false);
            return;
        case DateEncodingStrategy::Kind::millisecondsSince1970:
            writeDouble(value.timeIntervalSince1970() * 1000.0, slot, options, path, false);
            return;
        case DateEncodingStrategy::Kind::iso8601:
            slot = ISO8601DateFormatter().string(value);
            return;
        case DateEncodingStrategy::Kind::formatted:
            slot = strategy.formatter ? strategy.formatter->string(value) : std::string();
            return;
        case DateEncodingStrategy::Kind::custom: {
            Encoder encoder(options, slot, path.materialize());
            if (strategy.custom_) strategy.custom_(value, encoder);
            // A custom function may finish without encoding anything; the slot then becomes an
            // empty object so that it still holds a definite value. writeData does the same.
            if (!encoder.hasEncoded()) slot = JSONNode::object();
            return;
        }
    }
}

// Counterpart of writeDate. Text that doesn't parse is reported as corrupted data, not as a type
// mismatch, because the node did hold a string.
Date readDate(const JSONNode& node, const DecodingOptions& options, const PathRef& path) {
    const auto& strategy = options.dateDecodingStrategy;
    switch (strategy.kind) {
        case DateDecodingStrategy::Kind::deferredToDate:
            return Date::withTimeIntervalSinceReferenceDate(requireNumber(node, path, "Date"));
        case DateDecodingStrategy::Kind::secondsSince1970:
            return Date::withTimeIntervalSince1970(requireNumber(node, path, "Date"));
        case DateDecodingStrategy::Kind::millisecondsSince1970:
            // Undoes the scaling in writeDate: 1500 is read as 1.5 seconds.
            return Date::withTimeIntervalSince1970(requireNumber(node, path, "Date") / 1000.0);
        case DateDecodingStrategy::Kind::iso8601: {
            const std::string& text = requireString(node, path, "Date");
            if (auto d = ISO8601DateFormatter().date(text)) return *d;
            throwCorrupted(path, codingTexts::dateNotISO8601());
        }
        case DateDecodingStrategy::Kind::formatted: {
            const std::string& text = requireString(node, path, "Date");
            // With no formatter set, any string ends in the same error as text that doesn't match.
            if (strategy.formatter) {
                if (auto d = strategy.formatter->date(text)) return *d;
            }
            throwCorrupted(path, codingTexts::dateNotMatchingFormatter());
        }
        case DateDecodingStrategy::Kind::custom: {
            Decoder decoder(options, node, path.materialize());
            return strategy.custom_(decoder);
        }
    }
    throwCorrupted(path, codingTexts::dateNotMatchingFormatter());
}

void writeData(const Data& value, JSONNode& slot, const EncodingOptions& options, const PathRef& path) {
    const auto& strategy = options.dataEncodingStrategy;
    switch (strategy.kind) {
        case DataEncodingStrategy::Kind::base64: slot = value.base64EncodedString(); return;
        // Writes the bytes as an array of integers, so the bytes 1 and 255 become [1,255]. The
        // cast selects the integer form of the node.
        case DataEncodingStrategy::Kind::deferredToData: {
            JSONArray bytes;
            bytes.reserve(value.size());
            for (auto b : value) bytes.emplace_back(static_cast<std::int64_t>(b));
            slot = std::move(bytes);
            return;
        }
        case DataEncodingStrategy::Kind::custom: {
            Encoder encoder(options, slot, path.materialize());
            if (strategy.custom_) strategy.custom_(value, encoder);
            if (!encoder.hasEncoded()) slot = JSONNode::object();
            return;
        }
    }
}

Data readData(const JSONNode& node, const DecodingOptions& options, const PathRef& path) {
    const auto& strategy = options.dataDecodingStrategy;
    switch (strategy.kind) {
        case DataDecodingStrategy::Kind::base64: {
            const std::string& text = requireString(node, path, "Data");
            if (auto d = Data::fromBase64(text)) return std::move(*d);
            throwCorrupted(path, codingTexts::invalidBase64());
        }
        case DataDecodingStrategy::Kind::deferredToData:
            // Checked here so that the error names Data; the vector decoder below would otherwise
            // be the one to deal with the null.
            if (node.isNull()) throwUnexpected(node, "Data", path);
            return Data(decodeFrom<std::vector<std::uint8_t>>(node, options, path));
        case DataDecodingStrategy::Kind::custom: {
            Decoder decoder(options, node, path.materialize());
            return strategy.custom_(decoder);
        }
    }
    throwCorrupted(path, codingTexts::invalidBase64());
}

// A string that is not a UUID counts as corrupted data; null and other kinds are already rejected
// by requireString.
UUID readUUID(const JSONNode& node, const PathRef& path) {
    const std::string& text = requireString(node, path, "UUID");
    if (auto u = UUID::fromString(text)) return *u;
    throwCorrupted(path, codingTexts::invalidUUID());
}

void throwInvalidRawValue(const PathRef& path, const std::string& typeName, const std::string& rawTypeName,
                          const std::string& rawText) {
    throwCorrupted(path, codingTexts::invalidRawValue(typeName, rawTypeName, rawText));
}

// The offending key is appended to the path, so the error points at the dictionary entry and not
// just at the dictionary.
void throwIntKeyExpected(const CodingPath& path, const std::string& key) {
    throw DecodingError::typeMismatch(
        "Int", {appending(path, CodingKey::dictionaryKey(key)), codingTexts::expectedIntKey(), nullptr});
}

// Takes a path already in its full form, for callers that hold a CodingPath instead of a PathRef.
void throwValueNotFound(const std::string& typeName, const CodingPath& path, const std::string& description) {
    throw DecodingError::valueNotFound(typeName, {path, description, nullptr});
}

// Parses a dictionary key as a signed 64-bit integer. Use out only when the result is true: for
// "12x" it already holds 12 although the key is refused.
bool parseIntegerKey(const std::string& text, std::int64_t& out) {
    std::string_view s = text;
    // std::from_chars doesn't accept a leading plus, so it is removed first: "+5" gives 5, while
    // "+" alone leaves nothing and fails.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be consumed, which rejects trailing characters; the error code catches
    // text without digits and values too large for 64 bits.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace platform::detail
