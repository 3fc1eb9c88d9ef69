#include "Arbolt_Log/ARBLogSettings.hpp"

#include "platform/core/ResetHooks.hpp"
#include "platform/objc/Runtime.hpp"

namespace arbolt {

ARBLogSettings::ARBLogSettings() : platform::objc::Object(platform::objc::objc_lookUpOrAllocateClass("ARBLogSettings")) {}

ARBLogSettings& ARBLogSettings::sharedInstance() {
    static ARBLogSettings* shared = [] {
        auto* settings = new ARBLogSettings();  // lives for the process
        // The switch lives only for the process: a fresh world starts it off.
        platform::registerResetHook("arbolt.logSettings", [settings] { settings->setIsEnabled(false); });
        return settings;
    }();
    return *shared;
}

}  // namespace arbolt
