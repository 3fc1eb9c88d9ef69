/*
 * Reads JSON text into a JSONNode and writes one back, guarding each direction with a check on the
 * top-level type. Reading strips a byte-order mark, hands the text to the shared reader and then
 * inspects the root; writing checks the root first and passes the options on to JSONWriter.
 * Failures detected here surface as Cocoa-domain errors, 3840 for reading and 4866 for writing.
 */
#include "platform/foundation/JSONSerialization.hpp"

#include <cmath>

#include "JSONReader.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/JSONWriter.hpp"

namespace platform {

namespace {
bool has(unsigned set, unsigned option) { return (set & option) != 0; }

[[noreturn]] void throwRead(std::string message) {
    throw Error(std::string(NSCocoaErrorDomain), 3840,
                Error::UserInfo{{std::string(NSDebugDescriptionErrorKey), JSONNode(std::move(message))}});
}

// Walks the tree and stops at the first infinity or NaN. Only Kind::number needs the test, since
// the integer kinds cannot hold either.
bool allNumbersFinite(const JSONNode& node) {
    switch (node.kind()) {
        case JSONNode::Kind::number: return std::isfinite(*node.doubleValue());
        case JSONNode::Kind::array:
            for (const auto& e : *node.arrayValue()) {
                if (!allNumbersFinite(e)) return false;
            }
            return true;
        case JSONNode::Kind::object:
            for (const auto& [k, v] : *node.objectValue()) {
                if (!allNumbersFinite(v)) return false;
            }
            return true;
        default: return true;
    }
}
}  // namespace

JSONNode JSONSerialization::jsonObject(const Data& data, ReadingOptions options) {
    return jsonObject(data.view(), options);
}

JSONNode JSONSerialization::jsonObject(std::string_view text, ReadingOptions options) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::string error;
    auto root = detail::readJSON(text, {.rejectNonFinite = true}, error);
    if (!root) throwRead(std::move(error));
    // The root can be judged only after a successful parse, so malformed text reports its syntax
    // error first, and a bare 42 fails here.
    if (!has(static_cast<unsigned>(options), static_cast<unsigned>(ReadingOptions::fragmentsAllowed)) &&
        !root->isArray() && !root->isObject()) {
        throwRead("JSON text did not start with array or object and option to allow fragments not set.");
    }
    return std::move(*root);
}

bool JSONSerialization::isValidJSONObject(const JSONNode& object) {
    return (object.isArray() || object.isObject()) && allNumbersFinite(object);
}

Data JSONSerialization::data(const JSONNode& object, WritingOptions options) {
    auto set = static_cast<unsigned>(options);
    // Only the root's type is checked here; a NaN or infinity deeper down makes JSONWriter::write
    // throw, with the same code.
    if (!has(set, static_cast<unsigned>(WritingOptions::fragmentsAllowed)) && !object.isArray() && !object.isObject()) {
        throw Error(std::string(NSCocoaErrorDomain), 4866,
                    Error::UserInfo{{std::string(NSDebugDescriptionErrorKey),
                                     JSONNode("Invalid top-level type in JSON write")}});
    }
    JSONWriter::Options o;
    o.prettyPrinted = has(set, static_cast<unsigned>(WritingOptions::prettyPrinted));
    o.sortedKeys = has(set, static_cast<unsigned>(WritingOptions::sortedKeys));
    o.escapeSlashes = !has(set, static_cast<unsigned>(WritingOptions::withoutEscapingSlashes));
    return Data::fromString(JSONWriter::write(object, o));
}

}  // namespace platform
