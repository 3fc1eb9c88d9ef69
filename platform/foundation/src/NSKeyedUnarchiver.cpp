/*
 * Rebuilds archive values from JSON bytes. Decoding recurses between decodeValue and decodeObject,
 * which uses the "$class" tag to choose a built-in type or a builder registered through setClass.
 * Builders must be registered before an archive that names them is read. One bad value anywhere
 * makes the whole result nullopt, which differs from an archived null, returned as an empty
 * ArchiveValue.
 */
#include "platform/foundation/NSKeyedUnarchiver.hpp"

#include <map>
#include <mutex>

#include "platform/foundation/JSONSerialization.hpp"

namespace platform {
namespace {

// Bounds the recursion so that deeply nested input fails instead of exhausting the stack. The root
// has depth 0, so a value at depth 256 is still decoded and one at 257 is refused.
constexpr int kMaxDepth = 256;

struct Registry {
    std::mutex mutex;
    // The transparent comparison lets find take a string_view without building a string.
    std::map<std::string, NSKeyedUnarchiver::ClassBuilder, std::less<>> builders;
};

Registry& registry() {
    static Registry r;
    return r;
}

NSKeyedUnarchiver::ClassBuilder builderFor(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.builders.find(name);
    // Returns a copy, so the builder runs after the lock is released. A builder can then call
    // setClass or unarchive something itself without deadlocking on this mutex.
    return it == r.builders.end() ? nullptr : it->second;
}

std::optional<ArchiveValue> decodeValue(const JSONNode& node, int depth);

std::optional<ArchiveValue> decodeObject(const JSONObject& object, int depth) {
    const JSONNode* cls = object.find("$class");
    if (!cls || !cls->stringValue()) return std::nullopt;
    const std::string& name = *cls->stringValue();
    if (name == "NSNull") return ArchiveValue();
    if (name == "NSData") {
        const JSONNode* bytes = object.find("bytes");
        if (!bytes || !bytes->stringValue()) return std::nullopt;
        auto data = Data::fromBase64(*bytes->stringValue());
        if (!data) return std::nullopt;
        return ArchiveValue(std::move(*data));
    }
    if (name == "NSDate") {
        const JSONNode* time = object.find("time");
        auto seconds = time ? time->doubleValue() : std::nullopt;
        // A boolean is refused explicitly, whatever doubleValue yields for it.
        if (!seconds || time->isBool()) return std::nullopt;
        return ArchiveValue(Date::withTimeIntervalSinceReferenceDate(*seconds));
    }
    ArchiveValue::Dictionary members;
    const JSONObject* source = &object;
    if (name == "NSDictionary") {
        const JSONNode* entries = object.find("entries");
        if (!entries || !entries->objectValue()) return std::nullopt;
        source = entries->objectValue();
    }
    for (const auto& [key, value] : *source) {
        // In a custom object "$class" is the tag and not a member. Within a dictionary's entries
        // it is an ordinary key and is kept.
        if (source == &object && key == "$class") continue;
        auto decoded = decodeValue(value, depth + 1);
        if (!decoded) return std::nullopt;
        members.insert_or_assign(key, std::move(*decoded));
    }
    if (name == "NSDictionary") return ArchiveValue(std::move(members));

    auto builder = builderFor(name);
    if (!builder) return std::nullopt;
    std::shared_ptr<const NSCoding> built;
    try {
        // The members are already decoded, nested objects included, so inner builders run before
        // outer ones. A builder that throws or returns null fails the archive.
        built = builder(NSCoder(std::move(members)));
    } catch (...) {
        return std::nullopt;
    }
    if (!built) return std::nullopt;
    return ArchiveValue(std::const_pointer_cast<NSCoding>(built));
}

std::optional<ArchiveValue> decodeValue(const JSONNode& node, int depth) {
    if (depth > kMaxDepth) return std::nullopt;
    switch (node.kind()) {
        case JSONNode::Kind::null: return ArchiveValue();
        case JSONNode::Kind::boolean: return ArchiveValue(*node.boolValue());
        case JSONNode::Kind::integer: return ArchiveValue(static_cast<long long>(*node.integerValue()));
        // Unsigned integers become doubles, so large ones can lose their lowest digits.
        case JSONNode::Kind::unsignedInteger:
        case JSONNode::Kind::number: return ArchiveValue(*node.doubleValue());
        case JSONNode::Kind::string: return ArchiveValue(*node.stringValue());
        case JSONNode::Kind::array: {
            ArchiveValue::Array out;
            for (const auto& e : *node.arrayValue()) {
                auto v = decodeValue(e, depth + 1);
                if (!v) return std::nullopt;
                out.push_back(std::move(*v));
            }
            return ArchiveValue(std::move(out));
        }
        case JSONNode::Kind::object: return decodeObject(*node.objectValue(), depth);
    }
    return std::nullopt;
}

}  // namespace

void NSKeyedUnarchiver::setClass(ClassBuilder builder, const std::string& className) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // A second registration under the same name replaces the first.
    r.builders.insert_or_assign(className, std::move(builder));
}

std::optional<ArchiveValue> NSKeyedUnarchiver::unarchiveObject(const Data& data) {
    try {
        JSONNode root = JSONSerialization::jsonObject(data, JSONSerialization::ReadingOptions::fragmentsAllowed);
        return decodeValue(root, 0);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace platform
