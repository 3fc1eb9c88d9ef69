#pragma once
// Dictionary (std::unordered_map / std::map) helpers: laying one dictionary
// over another, rebuilding values from key and value, storing only present
// values, and removing an entry of nested dictionaries by a dotted path.
#include <any>
#include <concepts>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "Brasko/StringInitializable.hpp"

namespace brasko {

template <class M>
concept Dictionary = requires(M& map, const typename M::key_type& key) {
    typename M::key_type;
    typename M::mapped_type;
    map.find(key);
    map.erase(key);
};

/// A copy of `dictionary` with every entry of `other` stored over it (the
/// argument's value wins where both hold a key).
template <Dictionary M>
M merged(const M& dictionary, const M& other) {
    M result(dictionary);
    for (const auto& [key, value] : other) result.insert_or_assign(key, value);
    return result;
}

template <class M, class T>
struct RebindMapped;
template <class K, class V, class H, class E, class A, class T>
struct RebindMapped<std::unordered_map<K, V, H, E, A>, T> {
    using type = std::unordered_map<K, T, H, E>;
};
template <class K, class V, class C, class A, class T>
struct RebindMapped<std::map<K, V, C, A>, T> {
    using type = std::map<K, T, C>;
};

/// The same keys, each value replaced by transform(key, value).
template <Dictionary M, class Transform>
auto mapKeyedValues(const M& dictionary, Transform transform) {
    using T = std::decay_t<std::invoke_result_t<Transform&, const typename M::key_type&,
                                                const typename M::mapped_type&>>;
    typename RebindMapped<M, T>::type result;
    for (const auto& [key, value] : dictionary) {
        result.insert_or_assign(key, std::invoke(transform, key, value));
    }
    return result;
}

/// Stores a present value under the key; an absent one leaves the
/// dictionary unchanged (an existing entry stays).
template <Dictionary M>
void set(M& dictionary, const typename M::key_type& key,
         std::optional<typename M::mapped_type> value) {
    if (value) dictionary.insert_or_assign(key, std::move(*value));
}

// ---- Nested dictionaries --------------------------------------------------

/// How a dictionary value is seen as a nested dictionary with keys K.
/// `visit(value, f)` calls f(innerDictionary&) and returns its result when
/// the value holds such a dictionary, and none otherwise. Provided for values
/// that are dictionaries themselves, std::any holding a std::unordered_map or
/// std::map of K to std::any, and std::variant alternatives of either kind.
/// Specialise it for other value types.
template <class V, class K>
struct NestedDictionaryAccess {
    template <class F>
    static std::optional<bool> visit(V& value, F&& f) {
        if constexpr (Dictionary<V>) {
            if constexpr (std::same_as<typename V::key_type, K>) {
                return std::invoke(f, value);
            } else {
                return std::nullopt;
            }
        } else if constexpr (std::same_as<V, std::any>) {
            if (auto* unordered = std::any_cast<std::unordered_map<K, std::any>>(&value)) {
                return std::invoke(f, *unordered);
            }
            if (auto* ordered = std::any_cast<std::map<K, std::any>>(&value)) {
                return std::invoke(f, *ordered);
            }
            return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
};

template <class... Alternatives, class K>
struct NestedDictionaryAccess<std::variant<Alternatives...>, K> {
    template <class F>
    static std::optional<bool> visit(std::variant<Alternatives...>& value, F&& f) {
        return std::visit(
            [&f](auto& alternative) -> std::optional<bool> {
                using A = std::decay_t<decltype(alternative)>;
                return NestedDictionaryAccess<A, K>::visit(alternative, f);
            },
            value);
    }
};

namespace detail {

inline std::vector<std::string_view> splitKeyPath(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = path.find('.', start);
        if (dot == std::string_view::npos) {
            segments.push_back(path.substr(start));
            return segments;
        }
        segments.push_back(path.substr(start, dot - start));
        start = dot + 1;
    }
}

template <Dictionary M>
bool removeValue(M& dictionary, const std::vector<std::string_view>& segments, std::size_t at) {
    using K = typename M::key_type;
    if (at >= segments.size()) return false;
    const K key = StringInitializer<K>::make(segments[at]);
    if (at + 1 == segments.size()) return dictionary.erase(key) > 0;

    const auto found = dictionary.find(key);
    if (found == dictionary.end()) return false;
    const std::optional<bool> removed = NestedDictionaryAccess<typename M::mapped_type, K>::visit(
        found->second, [&](auto& inner) { return removeValue(inner, segments, at + 1); });
    return removed.value_or(false);
}

}  // namespace detail

/// Removes the entry named by a dotted path ("user.name") from nested
/// dictionaries; whether something was removed. Empty segments stay (the
/// empty path names the empty key).
template <Dictionary M>
    requires StringInitializable<typename M::key_type>
bool removeValue(M& dictionary, std::string_view keyPath) {
    return detail::removeValue(dictionary, detail::splitKeyPath(keyPath), 0);
}

}  // namespace brasko
