// Publishes ARBLog and ARBLogSettings to the object runtime when the library
// is loaded.
#include <string>
#include <string_view>

#include "Arbolt_Log/ARBLog.hpp"
#include "Arbolt_Log/ARBLogSettings.hpp"
#include "platform/objc/Runtime.hpp"

namespace arbolt {
namespace {

namespace objc = platform::objc;

using objc::addMethod;

// Finds the settings object behind a message's receiver. A receiver that is not an ARBLogSettings
// falls back to the shared one, so the call still acts on a real switch.
ARBLogSettings& settingsOf(objc::Object& self) {
    auto* settings = dynamic_cast<ARBLogSettings*>(&self);
    return settings ? *settings : ARBLogSettings::sharedInstance();
}

void publishLog() {
    objc::Class log = objc::objc_lookUpOrAllocateClass("ARBLog");
    // Class methods are looked up on the metaclass, so the four log methods go there and are sent
    // to the class object itself.
    objc::Class logMeta = objc::object_getClass(log);
    addMethod<void(std::string_view)>(logMeta, "log:", [](objc::Object&, std::string_view m) { ARBLog::log(m); });
    addMethod<void(std::string_view)>(logMeta, "writeToLogFile:",
                                    [](objc::Object&, std::string_view l) { ARBLog::writeToLogFile(l); });
    addMethod<std::string()>(logMeta, "fullLog", [](objc::Object&) { return ARBLog::fullLog(); });
    addMethod<std::string()>(logMeta, "logPath", [](objc::Object&) { return ARBLog::logPath(); });

    objc::Class settings = objc::objc_lookUpOrAllocateClass("ARBLogSettings");
    objc::Class settingsMeta = objc::object_getClass(settings);
    // Hands out a pointer to the object that lives for the whole process; callers must not delete
    // it.
    addMethod<ARBLogSettings*()>(settingsMeta, "sharedInstance", [](objc::Object&) { return &ARBLogSettings::sharedInstance(); });
    addMethod<bool()>(settingsMeta, "isEnabled", [](objc::Object&) { return ARBLogSettings::sharedIsEnabled(); });
    addMethod<void(bool)>(settingsMeta, "setIsEnabled:", [](objc::Object&, bool on) { ARBLogSettings::setSharedIsEnabled(on); });
    // Same selectors as the class methods above, but added to the class, so they act on the
    // receiver.
    addMethod<bool()>(settings, "isEnabled",
                    [](objc::Object& self) { return settingsOf(self).isEnabled(); });
    addMethod<void(bool)>(settings, "setIsEnabled:",
                        [](objc::Object& self, bool on) { settingsOf(self).setIsEnabled(on); });
}

// Initialising this constant runs publishLog(); the comma operator drops its void result and
// yields true.
[[maybe_unused]] const bool publishedAtLoad = (publishLog(), true);

}  // namespace
}  // namespace arbolt
