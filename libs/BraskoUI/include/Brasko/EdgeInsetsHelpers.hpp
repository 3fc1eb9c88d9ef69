#pragma once
// Edge-inset shorthands.
#include "platform/uikit/EdgeInsets.hpp"

namespace brasko {

/// Left and right take `horizontal`, top and bottom take `vertical`.
constexpr platform::ui::EdgeInsets edgeInsets(double horizontal, double vertical) {
    return {vertical, horizontal, vertical, horizontal};
}

/// All four sides take `all`.
constexpr platform::ui::EdgeInsets edgeInsets(double all) { return {all, all, all, all}; }

}  // namespace brasko
