#pragma once
// What the player views share when they move the playing position: the
// duration shown without a player, where a forward skip lands, and the
// announcement of a move.
#include <string>

#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "platform/foundation/NotificationCenter.hpp"

namespace quorvo::player {

/// The duration the views use without a player (never 0: it divides).
inline constexpr double noPlayerDuration = 0.01;
/// A forward skip past the end lands this far before it.
inline constexpr double endMargin = 0.5;

/// `current + by`, or half a second before the end when that passes it.
inline double forwardTarget(double current, double by, double duration) {
    const double target = current + by;
    return target > duration ? duration - endMargin : target;
}

/// "currentTimeChanged" with the engine as object.
inline void postCurrentTimeChanged() {
    platform::NotificationCenter::defaultCenter()->post(std::string(currentTimeChangedNotification),
                                                        AudioPlayerManager::shared().get());
}

}  // namespace quorvo::player
