/*
 * Turns a tree of archive values into JSON bytes. Plain scalars and arrays map to their JSON
 * counterparts, while other values become objects whose "$class" entry names their type. Custom
 * objects write their members into a fresh NSCoder, and those members are encoded recursively.
 */
#include "platform/foundation/NSKeyedArchiver.hpp"

#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/NSCoder.hpp"

namespace platform {
namespace {

JSONNode tagged(std::string_view className) {
    JSONObject o;
    o.set("$class", JSONNode(className));
    return JSONNode(std::move(o));
}

JSONNode encodeValue(const ArchiveValue& value) {
    if (value.isNull()) return tagged("NSNull");
    if (const auto* b = value.get_if<bool>()) return JSONNode(*b);
    if (const auto* i = value.get_if<std::int64_t>()) return JSONNode(*i);
    if (const auto* d = value.get_if<double>()) return JSONNode(*d);
    if (const auto* s = value.get_if<std::string>()) return JSONNode(*s);
    if (const auto* data = value.get_if<Data>()) {
        JSONNode node = tagged("NSData");
        node.objectValue()->set("bytes", JSONNode(data->base64EncodedString()));
        return node;
    }
    if (const auto* date = value.get_if<Date>()) {
        JSONNode node = tagged("NSDate");
        node.objectValue()->set("time", JSONNode(date->timeIntervalSinceReferenceDate()));
        return node;
    }
    if (const auto* array = value.get_if<ArchiveValue::Array>()) {
        JSONArray out;
        out.reserve(array->size());
        for (const auto& e : *array) out.push_back(encodeValue(e));
        return JSONNode(std::move(out));
    }
    if (const auto* dict = value.get_if<ArchiveValue::Dictionary>()) {
        JSONObject entries;
        for (const auto& [k, v] : *dict) entries.set(k, encodeValue(v));
        // The entries sit in an object of their own, so a dictionary key that happens to be
        // "$class" cannot overwrite the tag.
        JSONNode node = tagged("NSDictionary");
        node.objectValue()->set("entries", JSONNode(std::move(entries)));
        return node;
    }
    // Object is taken as the one alternative left, so a new kind of ArchiveValue needs its own
    // branch above this dereference.
    const auto& object = *value.get_if<ArchiveValue::Object>();
    if (!object) return tagged("NSNull");
    NSCoder coder;
    object->encode(coder);
    JSONNode node = tagged(object->archiveClassName());
    for (const auto& [k, v] : coder.members()) {
        // Members share one object with the tag, so a member called "$class" is dropped to keep
        // the class name intact.
        if (k != "$class") node.objectValue()->set(k, encodeValue(v));
    }
    return node;
}

}  // namespace

Data NSKeyedArchiver::archivedData(const ArchiveValue& rootObject) {
    // The root may be a bare number or string, which is a JSON fragment and not an object or
    // array.
    return JSONSerialization::data(encodeValue(rootObject), JSONSerialization::WritingOptions::fragmentsAllowed);
}

}  // namespace platform
