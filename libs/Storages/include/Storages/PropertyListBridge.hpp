#pragma once
// The platform's bridging between property-list objects and typed values:
// numbers convert to numeric types when the value fits exactly and to
// Booleans when they are 0 or 1, Booleans to numbers as 0 and 1; texts,
// dates and bytes only to themselves; arrays and dictionaries when every
// element converts. Anything else converts to nothing.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/foundation/PropertyList.hpp"

namespace storages {

template <class T>
struct PropertyListBridge;

template <class T>
concept PropertyListBridgeable = requires(const T& v, const platform::PropertyList& p) {
    { PropertyListBridge<T>::toPropertyList(v) } -> std::same_as<platform::PropertyList>;
    { PropertyListBridge<T>::fromPropertyList(p) } -> std::same_as<std::optional<T>>;
};

template <>
struct PropertyListBridge<platform::PropertyList> {
    static platform::PropertyList toPropertyList(const platform::PropertyList& v) { return v; }
    static std::optional<platform::PropertyList> fromPropertyList(const platform::PropertyList& p) { return p; }
};

template <>
struct PropertyListBridge<bool> {
    static platform::PropertyList toPropertyList(bool v) { return platform::PropertyList(v); }
    static std::optional<bool> fromPropertyList(const platform::PropertyList& p) {
        if (const auto* b = p.get_if<bool>()) return *b;
        auto n = p.numberValue();
        if (n && (*n == 0 || *n == 1)) return *n == 1;
        return std::nullopt;
    }
};

template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct PropertyListBridge<T> {
    static platform::PropertyList toPropertyList(T v) {
        if constexpr (std::is_unsigned_v<T>) return platform::PropertyList(static_cast<unsigned long long>(v));
        else return platform::PropertyList(static_cast<long long>(v));
    }
    static std::optional<T> fromPropertyList(const platform::PropertyList& p) {
        if (const auto* i = p.get_if<std::int64_t>()) {
            if (std::in_range<T>(*i)) return static_cast<T>(*i);
            return std::nullopt;
        }
        if (const auto* b = p.get_if<bool>()) return static_cast<T>(*b ? 1 : 0);
        if (const auto* d = p.get_if<double>()) {
            const long double v = *d;
            if (std::isfinite(*d) && std::trunc(*d) == *d &&
                v >= static_cast<long double>(std::numeric_limits<T>::min()) &&
                v <= static_cast<long double>(std::numeric_limits<T>::max())) {
                return static_cast<T>(*d);
            }
        }
        return std::nullopt;
    }
};

template <class T>
    requires std::is_floating_point_v<T>
struct PropertyListBridge<T> {
    static platform::PropertyList toPropertyList(T v) { return platform::PropertyList(static_cast<double>(v)); }
    static std::optional<T> fromPropertyList(const platform::PropertyList& p) {
        if (auto n = p.numberValue()) return static_cast<T>(*n);
        return std::nullopt;
    }
};

template <class T>
    requires(std::is_same_v<T, std::string> || std::is_same_v<T, platform::Data> || std::is_same_v<T, platform::Date>)
struct PropertyListBridge<T> {
    static platform::PropertyList toPropertyList(const T& v) { return platform::PropertyList(v); }
    static std::optional<T> fromPropertyList(const platform::PropertyList& p) {
        if (const auto* v = p.get_if<T>()) return *v;
        return std::nullopt;
    }
};

template <class E>
    requires PropertyListBridgeable<E>
struct PropertyListBridge<std::vector<E>> {
    static platform::PropertyList toPropertyList(const std::vector<E>& v) {
        platform::PropertyList::Array out;
        out.reserve(v.size());
        for (const auto& e : v) out.push_back(PropertyListBridge<E>::toPropertyList(e));
        return platform::PropertyList(std::move(out));
    }
    static std::optional<std::vector<E>> fromPropertyList(const platform::PropertyList& p) {
        const auto* a = p.arrayValue();
        if (!a) return std::nullopt;
        std::vector<E> out;
        out.reserve(a->size());
        for (const auto& e : *a) {
            auto v = PropertyListBridge<E>::fromPropertyList(e);
            if (!v) return std::nullopt;
            out.push_back(std::move(*v));
        }
        return out;
    }
};

template <class E, class Compare>
    requires PropertyListBridgeable<E>
struct PropertyListBridge<std::map<std::string, E, Compare>> {
    using Map = std::map<std::string, E, Compare>;
    static platform::PropertyList toPropertyList(const Map& v) {
        platform::PropertyList::Dictionary out;
        for (const auto& [k, e] : v) out.emplace(k, PropertyListBridge<E>::toPropertyList(e));
        return platform::PropertyList(std::move(out));
    }
    static std::optional<Map> fromPropertyList(const platform::PropertyList& p) {
        const auto* d = p.dictionaryValue();
        if (!d) return std::nullopt;
        Map out;
        for (const auto& [k, e] : *d) {
            auto v = PropertyListBridge<E>::fromPropertyList(e);
            if (!v) return std::nullopt;
            out.emplace(k, std::move(*v));
        }
        return out;
    }
};

}  // namespace storages
