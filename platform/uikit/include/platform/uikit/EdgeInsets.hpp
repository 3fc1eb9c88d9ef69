/*
 * Holds four edge distances and adds them per axis or edge by edge, usable in constant
 * expressions.
 */
#pragma once
// Insets from the four edges of a rectangle.
namespace platform::ui {

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    static constexpr EdgeInsets zero() { return {}; }
    constexpr double horizontal() const { return left + right; }
    constexpr double vertical() const { return top + bottom; }
    friend constexpr bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
    friend constexpr EdgeInsets operator+(EdgeInsets a, EdgeInsets b) {
        // Follows the field order top, left, bottom, right; reordering the fields would silently
        // swap edges here.
        return {a.top + b.top, a.left + b.left, a.bottom + b.bottom, a.right + b.right};
    }
};

}  // namespace platform::ui
