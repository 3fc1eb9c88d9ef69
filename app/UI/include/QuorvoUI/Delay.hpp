#pragma once
// Short pauses before a step, on the main queue.
#include <functional>

namespace quorvo::ui {

/// Runs the closure once on the main queue when `seconds` have passed on the
/// platform clock, whatever thread calls it. It never runs inside the call:
/// 0 (and a negative or NaN delay) runs it on a later turn of the main loop;
/// an infinite delay never runs it.
void delay(double seconds, std::function<void()> closure);

}  // namespace quorvo::ui
