#pragma once
// Equality of two variants as std::variant's own ==: the same alternative
// holding equal values.
//
// The recursive values (an archive value, a property list) compare through
// this rather than a defaulted ==: clang works out whether a defaulted
// comparison may throw by looking through the variant, whose arrays and
// dictionaries compare elements of the very type being defined, and
// recurses until it crashes.
#include <type_traits>
#include <variant>

namespace platform::detail {

template <class... Alternatives>
bool sameAlternativeAndValue(const std::variant<Alternatives...>& a, const std::variant<Alternatives...>& b) {
    if (a.index() != b.index()) return false;
    if (a.valueless_by_exception()) return true;
    return std::visit(
        [&b](const auto& x) {
            using Alternative = std::remove_cvref_t<decltype(x)>;
            return x == *std::get_if<Alternative>(&b);
        },
        a);
}

}  // namespace platform::detail
