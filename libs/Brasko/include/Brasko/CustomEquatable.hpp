#pragma once
// Values that decide equality against a value of any type, so that
// collections of values whose concrete types differ can be compared. The
// left operand alone decides: `a == b` asks `a.isEqual(b)` and never `b`.
//
// Comparisons:
//   - two CustomEquatable values:                 a == b, a != b
//   - optionals, vectors and maps of one concrete CustomEquatable type:
//     the standard operators of std::optional, std::vector, std::map and
//     std::unordered_map, which apply the rule above element by element;
//   - type-erased holders (pointers, possibly null = absent) and vectors and
//     maps of them: brasko::equals(a, b) and brasko::notEquals(a, b).
#include <cstddef>
#include <map>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace brasko {

class CustomEquatable;

/// A read-only view of a value of any type that keeps its dynamic type.
class AnyValue {
public:
    template <class T>
    explicit AnyValue(const T& value) noexcept
        : type_(&typeid(value)), address_(mostDerived(value)), equatable_(asEquatable(value)) {}

    const std::type_info& type() const noexcept { return *type_; }

    /// The value as a `T` when its dynamic type is `T` (or, for polymorphic
    /// equatable values, derives from `T`).
    template <class T>
    const T* as() const noexcept {
        if (*type_ == typeid(T)) return static_cast<const T*>(address_);
        if constexpr (std::is_polymorphic_v<T> && std::is_base_of_v<CustomEquatable, T>) {
            if (equatable_) return dynamic_cast<const T*>(equatable_);
        }
        return nullptr;
    }

private:
    template <class T>
    static const void* mostDerived(const T& v) noexcept {
        if constexpr (std::is_polymorphic_v<T>) {
            return dynamic_cast<const void*>(&v);
        } else {
            return &v;
        }
    }
    template <class T>
    static const CustomEquatable* asEquatable(const T& v) noexcept {
        if constexpr (std::is_base_of_v<CustomEquatable, T>) {
            return &v;
        } else {
            return nullptr;
        }
    }

    const std::type_info* type_;
    const void* address_;
    const CustomEquatable* equatable_;
};

class CustomEquatable {
public:
    virtual ~CustomEquatable() = default;
    /// Whether this value counts as equal to `other`.
    virtual bool isEqual(const AnyValue& other) const = 0;
};

inline bool operator==(const CustomEquatable& lhs, const CustomEquatable& rhs) { return lhs.isEqual(AnyValue(rhs)); }

/// Optional (nullable) type-erased values: both absent, or both present and equal.
template <class P>
    requires requires(const P& p) {
        static_cast<bool>(p);
        { *p } -> std::convertible_to<const CustomEquatable&>;
    }
bool equals(const P& lhs, const P& rhs) {
    if (!lhs || !rhs) return !lhs && !rhs;
    return static_cast<const CustomEquatable&>(*lhs) == static_cast<const CustomEquatable&>(*rhs);
}

/// Arrays: same count, then element by element in order; the first unequal
/// pair decides.
template <class P>
bool equals(const std::vector<P>& lhs, const std::vector<P>& rhs) {
    if (lhs.size() != rhs.size()) return false;
    for (std::size_t i = 0; i < lhs.size(); ++i) {
        if (!equals(lhs[i], rhs[i])) return false;
    }
    return true;
}

namespace detail {
template <class Map>
bool mapEquals(const Map& lhs, const Map& rhs) {
    if (lhs.size() != rhs.size()) return false;
    for (const auto& [key, value] : lhs) {
        auto it = rhs.find(key);
        if (it == rhs.end() || !equals(value, it->second)) return false;
    }
    return true;
}
}  // namespace detail

/// Dictionaries: same count, and every key of the left one is in the right
/// one with an equal value (walked in the left one's order).
template <class K, class P, class C, class A>
bool equals(const std::map<K, P, C, A>& lhs, const std::map<K, P, C, A>& rhs) {
    return detail::mapEquals(lhs, rhs);
}
template <class K, class P, class H, class E, class A>
bool equals(const std::unordered_map<K, P, H, E, A>& lhs, const std::unordered_map<K, P, H, E, A>& rhs) {
    return detail::mapEquals(lhs, rhs);
}

template <class T>
bool notEquals(const T& lhs, const T& rhs) {
    return !equals(lhs, rhs);
}

}  // namespace brasko
