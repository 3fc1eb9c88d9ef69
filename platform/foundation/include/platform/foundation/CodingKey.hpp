#pragma once
// Keys and paths of the structured coders. A key has a text value and, for
// positions in an unkeyed container, an integer value. A coding path lists
// the keys from the top-level value down to the value being coded.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct CodingKey {
    std::string stringValue;
    std::optional<int> intValue;
    /// False for the member keys a type names itself; true for keys the
    /// coders make (container positions, dictionary keys). It only changes
    /// the key's description.
    bool synthesized = false;

    CodingKey() = default;
    CodingKey(std::string string, std::optional<int> integer = std::nullopt, bool made = false)
        : stringValue(std::move(string)), intValue(integer), synthesized(made) {}
    CodingKey(std::string_view string) : stringValue(string) {}
    CodingKey(const char* string) : stringValue(string) {}

    /// The key of position `index` in an unkeyed container ("Index 3").
    static CodingKey index(int index);
    /// A key the coders make from a dictionary key.
    static CodingKey dictionaryKey(std::string string);

    /// `CodingKeys(stringValue: "name", intValue: nil)` for member keys,
    /// `_CodingKey(stringValue: "Index 0", intValue: 0)` for made ones.
    std::string description() const;

    friend bool operator==(const CodingKey& a, const CodingKey& b) {
        return a.stringValue == b.stringValue && a.intValue == b.intValue;
    }
};

using CodingPath = std::vector<CodingKey>;

/// The path's keys, by text value, joined with "." ("items.Index 0.name").
std::string codingPathString(const CodingPath& path);
/// `[CodingKeys(stringValue: "a", intValue: nil), ...]`.
std::string codingPathDescription(const CodingPath& path);
/// A copy of `path` with `key` appended.
CodingPath appending(const CodingPath& path, CodingKey key);

namespace detail {
/// A coding path that is only built when needed (for an error or a nested
/// coder): a base path and at most one more key, held by reference.
struct PathRef {
    enum class Extra : unsigned char { none, member, index, dictionaryKey };
    const CodingPath* base = nullptr;
    std::string_view key{};
    int index = -1;
    Extra extra = Extra::none;

    static PathRef of(const CodingPath& base) { return {&base, {}, -1, Extra::none}; }
    static PathRef member(const CodingPath& base, std::string_view key) { return {&base, key, -1, Extra::member}; }
    static PathRef at(const CodingPath& base, int index) { return {&base, {}, index, Extra::index}; }
    static PathRef entry(const CodingPath& base, std::string_view key) {
        return {&base, key, -1, Extra::dictionaryKey};
    }
    CodingPath materialize() const;
};
}  // namespace detail

}  // namespace platform
