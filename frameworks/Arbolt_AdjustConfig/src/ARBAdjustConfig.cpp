/*
 * Keeps the attribution track id in two places that can drift apart: the SDK's session parameters,
 * which last for the process, and the standard user defaults, which survive it. Saving writes
 * both, reading consults only the defaults, and clearing touches only the defaults. A static
 * initialiser also publishes these functions to the object runtime, where each message forwards to
 * its C++ counterpart.
 */
#include "Arbolt_AdjustConfig/ARBAdjustConfig.hpp"

#include "platform/core/Console.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/services/Adjust.hpp"

namespace arbolt {

using platform::UserDefaults;
using platform::services::Adjust;

// The empty check comes before both writes, so a refused id leaves the attached parameter and the
// stored id as they were.
void ARBAdjustConfig::setupAndSave(std::string_view trackId) {
    if (trackId.empty()) {
        platform::console::print("Invalid TrackIDValue");
        return;
    }
    Adjust::addSessionCallbackParameter(std::string(kTrackIdParameter), std::string(trackId));
    auto defaults = UserDefaults::standard();
    defaults->set(platform::PropertyList(trackId), kTrackIdStorageKey);
    defaults->synchronize();
}

std::optional<std::string> ARBAdjustConfig::currentTrackId() {
    auto value = UserDefaults::standard()->object(kTrackIdStorageKey);
    // The key is shared, so its value may be missing or of another type; a stored number such as
    // 42 reads as no id.
    if (!value || !value->stringValue()) return std::nullopt;
    return *value->stringValue();
}

void ARBAdjustConfig::clearStorage() {
    auto defaults = UserDefaults::standard();
    defaults->removeObject(kTrackIdStorageKey);
    defaults->synchronize();
}

void ARBAdjustConfig::setupAdjust(std::string_view originalAppVersion) {
    Adjust::addSessionCallbackParameter(std::string(kOriginalAppVersionParameter), std::string(originalAppVersion));
}

namespace {

namespace objc = platform::objc;

void publish() {
    // Class methods live on the metaclass, hence object_getClass on the class itself; adding them
    // to the class would make them instance methods.
    objc::Class meta = objc::object_getClass(objc::objc_lookUpOrAllocateClass("ARBAdjustConfig"));
    using Text = std::optional<std::string>;
    objc::addMethod<std::string()>(meta, "defaultTrackID", [](objc::Object&) { return ARBAdjustConfig::defaultTrackID(); });
    objc::addMethod<void(std::string_view)>(meta, "setupAndSaveTrackId:",
                                            [](objc::Object&, std::string_view id) { ARBAdjustConfig::setupAndSave(id); });
    objc::addMethod<Text()>(meta, "currentTrackId", [](objc::Object&) { return ARBAdjustConfig::currentTrackId(); });
    objc::addMethod<void()>(meta, "clearStorage", [](objc::Object&) { ARBAdjustConfig::clearStorage(); });
    objc::addMethod<void(std::string_view)>(meta, "setupAdjustWithOriginalAppVersion:",
                                            [](objc::Object&, std::string_view v) { ARBAdjustConfig::setupAdjust(v); });
}

// publish() returns void, so the comma expression supplies the value that lets a namespace-scope
// constant run it during static initialisation.
[[maybe_unused]] const bool publishedAtLoad = (publish(), true);

}  // namespace
}  // namespace arbolt
