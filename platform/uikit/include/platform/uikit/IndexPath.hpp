/*
 * A plain value pair that can be compared, ordered and hashed, so it can key both sorted and
 * unordered containers.
 */
#pragma once
// A row (or item) in a section of a table or collection view.
#include <compare>
#include <cstddef>
#include <functional>

namespace platform::ui {

struct IndexPath {
    long section = 0;
    long row = 0;

    // Arguments come row first but the aggregate is section first: forRow(3, 1) yields {1, 3}.
    static constexpr IndexPath forRow(long row, long section) { return {section, row}; }
    static constexpr IndexPath forItem(long item, long section) { return {section, item}; }
    constexpr long item() const { return row; }

    friend constexpr bool operator==(const IndexPath&, const IndexPath&) = default;
    // Compares in declaration order, so {0, 9} sorts before {1, 0}.
    friend constexpr auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

}  // namespace platform::ui

template <>
struct std::hash<platform::ui::IndexPath> {
    std::size_t operator()(const platform::ui::IndexPath& p) const noexcept {
        return std::hash<long>{}(p.section) * 1000003u ^ std::hash<long>{}(p.row);
    }
};
