/*
 * Works out an animation's full running time; for example duration 2, autoreverses, repeatCount 3
 * and speed 2 give 2 * 2 * 3 / 2 = 6.
 */
#include "platform/uikit/Animation.hpp"

#include <cmath>

namespace platform::ui {

double Animation::totalDuration() const {
    if (std::isinf(repeatCount)) return std::numeric_limits<double>::infinity();
    const double one = (duration > 0 ? duration : 0.25) * (autoreverses ? 2 : 1);
    double total = one * (repeatCount > 0 ? double(repeatCount) : 1.0);
    if (repeatDuration > 0) total = repeatDuration;
    return total / (speed > 0 ? speed : 1);
}

}  // namespace platform::ui
