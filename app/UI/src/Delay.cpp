/*
 * Runs a closure later on the main queue; an infinite delay drops it, and a zero delay still goes
 * through the queue instead of running inline.
 */
#include "QuorvoUI/Delay.hpp"

#include <cmath>

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"

namespace quorvo::ui {

void delay(double seconds, std::function<void()> closure) {
    if (std::isinf(seconds) && seconds > 0) return;
    // The negated test also catches NaN, which fails every comparison, along with negative values.
    if (!(seconds > 0)) seconds = 0;
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + seconds,
                                               [closure = std::move(closure)] { closure(); });
}

}  // namespace quorvo::ui
