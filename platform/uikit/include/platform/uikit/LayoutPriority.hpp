/*
 * Names float priorities on one scale, from 50 for fitting size up to 1000 for required, and
 * declares the two layout axes.
 */
#pragma once
namespace platform::ui {

using LayoutPriority = float;

namespace LayoutPriorities {
inline constexpr LayoutPriority required = 1000;
inline constexpr LayoutPriority defaultHigh = 750;
inline constexpr LayoutPriority dragThatCanResizeScene = 510;
inline constexpr LayoutPriority defaultLow = 250;
inline constexpr LayoutPriority fittingSizeLevel = 50;
}  // namespace LayoutPriorities

enum class LayoutAxis { horizontal = 0, vertical = 1 };

}  // namespace platform::ui
