#pragma once
// Runs a closure on the main thread and returns once it has run: at once
// when the caller is already on the main thread, otherwise submitted
// synchronously to the main dispatch queue. The closure does not outlive the
// call; an exception it throws reaches the caller. It must not be called
// from a thread the main thread is itself waiting for.
#include <functional>

namespace brasko {

void performOnMainThreadSync(const std::function<void()>& work);

}  // namespace brasko
