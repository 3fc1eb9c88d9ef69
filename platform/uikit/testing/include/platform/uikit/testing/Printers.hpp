/*
 * Overloads GoogleTest finds by argument-dependent lookup, which is why they sit in the namespace
 * of the types they print. A failed comparison then shows a Size as (320 x 568) or an IndexPath as
 * [0, 3].
 */
#pragma once
// Readable failure output for the geometry types.
#include <ostream>

#include "platform/uikit/IndexPath.hpp"
#include "platform/uikit/Rect.hpp"
#include "platform/uikit/View.hpp"

namespace platform::ui {

inline void PrintTo(const Size& s, std::ostream* os) { *os << "(" << s.width << " x " << s.height << ")"; }
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const Rect& r, std::ostream* os) { *os << formatRect(r); }
inline void PrintTo(const EdgeInsets& i, std::ostream* os) {
    *os << "{" << i.top << ", " << i.left << ", " << i.bottom << ", " << i.right << "}";
}
inline void PrintTo(const IndexPath& p, std::ostream* os) { *os << "[" << p.section << ", " << p.row << "]"; }

}  // namespace platform::ui
