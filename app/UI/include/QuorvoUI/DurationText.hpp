#pragma once
// A duration in one unit for the players: "42 seconds", "7 mins", "3 hours".
// The number is the platform formatter's positional rendering in that unit
// (zeros padded); the unit words are fixed English texts.
#include <string>

namespace quorvo::ui {

/// x >= 3600: hours; 60 <= x < 3600: mins; anything else (negative, not a
/// number) seconds. When the formatter gives nothing: a blank and the unit.
std::string durationText(double seconds);

}  // namespace quorvo::ui
