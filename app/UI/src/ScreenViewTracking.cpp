/*
 * Holds the one screen view tracker that the program shares, behind a mutex. A RecordedScreenViews
 * is made on first use unless setShared has put another in place, and the reset hook drops
 * whichever is held.
 */
#include "QuorvoUI/ScreenViewTracking.hpp"

#include <mutex>

#include "QuorvoUI/RecordedScreenViews.hpp"
#include "platform/core/ResetHooks.hpp"

namespace quorvo::ui {
namespace {

struct SharedTracker {
    std::mutex mutex;
    std::shared_ptr<ScreenViewTracking> tracker;
};

SharedTracker& sharedTracker() {
    static SharedTracker s;
    // The static initializer runs once, so the hook is registered a single time however often this
    // is called.
    static const bool registered = [] {
        platform::registerResetHook("quorvo.ui.screenViewTracking", [] {
            std::lock_guard lock(s.mutex);
            s.tracker.reset();
        });
        return true;
    }();
    (void)registered;
    return s;
}

}  // namespace

std::shared_ptr<ScreenViewTracking> ScreenViewTracking::shared() {
    auto& s = sharedTracker();
    std::lock_guard lock(s.mutex);
    if (!s.tracker) s.tracker = std::make_shared<RecordedScreenViews>();
    return s.tracker;
}

void ScreenViewTracking::setShared(std::shared_ptr<ScreenViewTracking> tracker) {
    auto& s = sharedTracker();
    std::lock_guard lock(s.mutex);
    s.tracker = std::move(tracker);
}

}  // namespace quorvo::ui
