#pragma once
// Hashable key types that can be built from a text segment (the segments of
// a dotted key path). Text keys conform; other key types specialise
// StringInitializer<K> with `static K make(std::string_view)`.
#include <concepts>
#include <functional>
#include <string>
#include <string_view>

namespace brasko {

template <class K>
struct StringInitializer;

template <>
struct StringInitializer<std::string> {
    static std::string make(std::string_view text) { return std::string(text); }
};

template <class K>
concept StringInitializable = std::equality_comparable<K> &&
    requires(const K& key, std::string_view text) {
        { std::hash<K>{}(key) } -> std::convertible_to<std::size_t>;
        { StringInitializer<K>::make(text) } -> std::same_as<K>;
    };

}  // namespace brasko
