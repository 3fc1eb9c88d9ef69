/*
 * Builds coding keys and turns keys and paths into text, either as a short dotted string or as a
 * bracketed list of full descriptions. Keys made by index and dictionaryKey are marked
 * synthesized, which changes only the type name that description prints. A PathRef holds a base
 * path and at most one further step, and materialize copies both into a path that stands on its
 * own.
 */
#include "platform/foundation/CodingKey.hpp"

#include <fmt/format.h>

namespace platform {

// The position is kept both as a number and as text: index(2) has intValue 2 and stringValue
// "Index 2".
CodingKey CodingKey::index(int index) { return CodingKey(fmt::format("Index {}", index), index, true); }

CodingKey CodingKey::dictionaryKey(std::string string) { return CodingKey(std::move(string), std::nullopt, true); }

namespace {
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}
}  // namespace

std::string CodingKey::description() const {
    std::string integer = intValue ? std::to_string(*intValue) : std::string("nil");
    return fmt::format("{}(stringValue: \"{}\", intValue: {})", synthesized ? "_CodingKey" : "CodingKeys",
                       escaped(stringValue), integer);
}

std::string codingPathString(const CodingPath& path) {
    std::string out;
    for (const auto& key : path) {
        if (!out.empty()) out += '.';
        out += key.stringValue;
    }
    return out;
}

std::string codingPathDescription(const CodingPath& path) {
    std::string out = "[";
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i) out += ", ";
        out += path[i].description();
    }
    out += ']';
    return out;
}

CodingPath appending(const CodingPath& path, CodingKey key) {
    CodingPath out;
    // Room for the extra key is reserved before the copy, so that push_back need not move the keys
    // again.
    out.reserve(path.size() + 1);
    out = path;
    out.push_back(std::move(key));
    return out;
}

namespace detail {
CodingPath PathRef::materialize() const {
    CodingPath out;
    // A null base counts as the empty path, here and in the copy below.
    out.reserve((base ? base->size() : 0) + 1);
    if (base) out = *base;
    switch (extra) {
        case Extra::none: break;
        case Extra::member: out.emplace_back(std::string(key)); break;
        case Extra::index: out.push_back(CodingKey::index(index)); break;
        case Extra::dictionaryKey: out.push_back(CodingKey::dictionaryKey(std::string(key))); break;
    }
    return out;
}
}  // namespace detail

}  // namespace platform
