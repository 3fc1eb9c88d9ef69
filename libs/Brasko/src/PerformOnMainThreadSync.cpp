#include "Brasko/PerformOnMainThreadSync.hpp"

#include "platform/concurrency/Thread.hpp"

namespace brasko {

void performOnMainThreadSync(const std::function<void()>& work) {
    // At once on the main thread; elsewhere through DispatchQueue.main.sync.
    platform::performOnMainSync([&work] { work(); });
}

}  // namespace brasko
