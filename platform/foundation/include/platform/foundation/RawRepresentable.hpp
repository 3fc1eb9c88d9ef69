#pragma once
// Types with raw values (enumerations whose cases stand for texts or
// integers). A type becomes raw-representable in one of three ways:
//
//   1. a table of cases:
//        template <> struct platform::RawRepresentable<Fruit> {
//            static constexpr std::array<std::pair<Fruit, std::string_view>, 2> cases{
//                {{Fruit::apple, "apple"}, {Fruit::pear, "pear"}}};
//        };
//      (the raw type is std::string for text tables, the integer type otherwise);
//   2. functions in the specialisation: `using RawValue = R;`,
//      `static R rawValue(const T&)`, `static std::optional<T> fromRawValue(const R&)`;
//   3. members of the type itself: `using RawValue = R;`, `R rawValue() const`,
//      `static std::optional<T> fromRawValue(const R&)`.
//
// Raw-representable types are codable as their raw value; decoding a raw
// value that is no case fails with a data-corrupted error.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace platform {

template <class T>
struct RawRepresentable {};

namespace detail {
template <class T>
concept HasRawCaseTable = requires { RawRepresentable<T>::cases; };

template <class T>
concept HasRawFunctions = requires(const T& v) {
    typename RawRepresentable<T>::RawValue;
    RawRepresentable<T>::rawValue(v);
    RawRepresentable<T>::fromRawValue(std::declval<const typename RawRepresentable<T>::RawValue&>());
};

template <class T>
concept HasRawMembers = requires(const T& v) {
    typename T::RawValue;
    { v.rawValue() } -> std::convertible_to<typename T::RawValue>;
    { T::fromRawValue(std::declval<const typename T::RawValue&>()) } -> std::same_as<std::optional<T>>;
};

template <class T>
struct RawValueType;
template <class T>
    requires HasRawCaseTable<T>
struct RawValueType<T> {
    using Raw = std::remove_cvref_t<decltype(RawRepresentable<T>::cases[0].second)>;
    using type = std::conditional_t<std::is_same_v<Raw, std::string_view> || std::is_same_v<Raw, const char*>,
                                    std::string, Raw>;
};
template <class T>
    requires(!HasRawCaseTable<T> && HasRawFunctions<T>)
struct RawValueType<T> {
    using type = typename RawRepresentable<T>::RawValue;
};
template <class T>
    requires(!HasRawCaseTable<T> && !HasRawFunctions<T> && HasRawMembers<T>)
struct RawValueType<T> {
    using type = typename T::RawValue;
};
}  // namespace detail

template <class T>
concept RawRepresentableType =
    detail::HasRawCaseTable<T> || detail::HasRawFunctions<T> || detail::HasRawMembers<T>;

template <RawRepresentableType T>
using RawValueOf = typename detail::RawValueType<T>::type;

/// The raw value of `value`.
template <RawRepresentableType T>
RawValueOf<T> rawValue(const T& value) {
    if constexpr (detail::HasRawCaseTable<T>) {
        for (const auto& [c, raw] : RawRepresentable<T>::cases) {
            if (c == value) return RawValueOf<T>(raw);
        }
        return RawValueOf<T>{};
    } else if constexpr (detail::HasRawFunctions<T>) {
        return RawRepresentable<T>::rawValue(value);
    } else {
        return value.rawValue();
    }
}

/// The value whose raw value is `raw`, if any.
template <RawRepresentableType T>
std::optional<T> fromRawValue(const RawValueOf<T>& raw) {
    if constexpr (detail::HasRawCaseTable<T>) {
        for (const auto& [c, r] : RawRepresentable<T>::cases) {
            if (RawValueOf<T>(r) == raw) return c;
        }
        return std::nullopt;
    } else if constexpr (detail::HasRawFunctions<T>) {
        return RawRepresentable<T>::fromRawValue(raw);
    } else {
        return T::fromRawValue(raw);
    }
}

}  // namespace platform
