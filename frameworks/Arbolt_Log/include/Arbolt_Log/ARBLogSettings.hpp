#pragma once
// The logger's switch: one shared settings object whose isEnabled starts
// false in every process and is never persisted. Published to the object
// runtime as class "ARBLogSettings" (class methods sharedInstance,
// isEnabled, setIsEnabled:; instance methods isEnabled, setIsEnabled:).
#include <atomic>

#include "platform/objc/Object.hpp"

namespace arbolt {

class ARBLogSettings : public platform::objc::Object {
public:
    /// The one settings object, created on the first call.
    static ARBLogSettings& sharedInstance();

    bool isEnabled() const noexcept { return isEnabled_.load(std::memory_order_relaxed); }
    void setIsEnabled(bool enabled) noexcept { isEnabled_.store(enabled, std::memory_order_relaxed); }

    /// The class-level isEnabled / setIsEnabled: of the shared instance.
    static bool sharedIsEnabled() { return sharedInstance().isEnabled(); }
    static void setSharedIsEnabled(bool enabled) { sharedInstance().setIsEnabled(enabled); }

private:
    ARBLogSettings();
    std::atomic<bool> isEnabled_{false};
};

}  // namespace arbolt
