/*
 * Packs animation settings into one 64-bit value: single-bit flags in bits 0 to 9, a curve number
 * from bit 16 and a transition number from bit 20. curveOf takes the curve back out.
 */
#pragma once
// Options of view animations and transitions (raw values as the platform's).
#include <cstdint>

namespace platform::ui {

using AnimationOptions = std::uint64_t;

namespace AnimationOption {
inline constexpr AnimationOptions layoutSubviews = 1 << 0;
inline constexpr AnimationOptions allowUserInteraction = 1 << 1;
inline constexpr AnimationOptions beginFromCurrentState = 1 << 2;
inline constexpr AnimationOptions repeat = 1 << 3;
inline constexpr AnimationOptions autoreverse = 1 << 4;
inline constexpr AnimationOptions overrideInheritedDuration = 1 << 5;
inline constexpr AnimationOptions overrideInheritedCurve = 1 << 6;
inline constexpr AnimationOptions allowAnimatedContent = 1 << 7;
inline constexpr AnimationOptions showHideTransitionViews = 1 << 8;
inline constexpr AnimationOptions overrideInheritedOptions = 1 << 9;
// Curves are numbers, not flags, so combine at most one: curveEaseIn | curveEaseOut gives 3 << 16,
// which is curveLinear.
inline constexpr AnimationOptions curveEaseInOut = 0 << 16;
inline constexpr AnimationOptions curveEaseIn = 1 << 16;
inline constexpr AnimationOptions curveEaseOut = 2 << 16;
inline constexpr AnimationOptions curveLinear = 3 << 16;
inline constexpr AnimationOptions transitionNone = 0 << 20;
inline constexpr AnimationOptions transitionFlipFromLeft = 1 << 20;
inline constexpr AnimationOptions transitionFlipFromRight = 2 << 20;
inline constexpr AnimationOptions transitionCurlUp = 3 << 20;
inline constexpr AnimationOptions transitionCurlDown = 4 << 20;
inline constexpr AnimationOptions transitionCrossDissolve = 5 << 20;
inline constexpr AnimationOptions transitionFlipFromTop = 6 << 20;
inline constexpr AnimationOptions transitionFlipFromBottom = 7 << 20;
}  // namespace AnimationOption

// curveOf casts straight to these, so their numbers must match the curve constants.
enum class AnimationCurve { easeInOut = 0, easeIn = 1, easeOut = 2, linear = 3 };

// The four-bit mask drops the transition above the curve: curveLinear | transitionCrossDissolve
// gives 3, linear. With no curve set the result is 0, easeInOut.
inline AnimationCurve curveOf(AnimationOptions options) {
    return static_cast<AnimationCurve>((options >> 16) & 0xF);
}

}  // namespace platform::ui
