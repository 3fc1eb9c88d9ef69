// Publishes ARBDevice and the UIDevice members to the object runtime when
// the library is loaded, so that callers can reach them by message name.
#include "Arbolt_DeviceInfo/ARBDevice.hpp"
#include "Arbolt_DeviceInfo/UIDevice.hpp"
#include "RuntimePublication.hpp"

namespace arbolt {
namespace {

using detail::publishClassMethod;
using platform::Locale;
using Text = std::optional<std::string>;
namespace objc = platform::objc;

// The facts both classes answer under the same names.
template <class Facts>
void publishFacts(objc::Class cls) {
    // The lambdas defer the work: publishing computes no fact, and the getter runs when the
    // message arrives. The explicit signature is the one a sender names in msgSend, so changing a
    // return type here also changes what callers must ask for.
    publishClassMethod<Text()>(cls, "deviceType", [] { return Facts::deviceType(); });
    // Plain std::string, unlike its optional neighbours: this fact has no null answer.
    publishClassMethod<std::string()>(cls, "osName", [] { return Facts::osName(); });
    publishClassMethod<Text()>(cls, "osVersion", [] { return Facts::osVersion(); });
    publishClassMethod<Text()>(cls, "deviceName", [] { return Facts::deviceName(); });
    publishClassMethod<Text()>(cls, "hardwareName", [] { return Facts::hardwareName(); });
    publishClassMethod<Text()>(cls, "osBuild", [] { return Facts::osBuild(); });
    publishClassMethod<Text()>(cls, "bundleIdentifier", [] { return Facts::bundleIdentifier(); });
    publishClassMethod<Text()>(cls, "buildVersion", [] { return Facts::buildVersion(); });
    publishClassMethod<Text()>(cls, "appVersion", [] { return Facts::appVersion(); });
    publishClassMethod<Text()>(cls, "languageCode", [] { return Facts::languageCode(); });
    publishClassMethod<Text()>(cls, "countryCode", [] { return Facts::countryCode(); });
    publishClassMethod<Text()>(cls, "localeIdentifier", [] { return Facts::localeIdentifier(); });
    publishClassMethod<Locale()>(cls, "preferredLocale", [] { return Facts::preferredLocale(); });
    publishClassMethod<Text()>(cls, "preferredLocaleIdentifier", [] { return Facts::preferredLocaleIdentifier(); });
    publishClassMethod<Text()>(cls, "preferredLanguage", [] { return Facts::preferredLanguage(); });
    publishClassMethod<Text()>(cls, "timeZone", [] { return Facts::timeZone(); });
    publishClassMethod<Text()>(cls, "timeZoneIdentifier", [] { return Facts::timeZoneIdentifier(); });
    publishClassMethod<Text()>(cls, "originalAppVersion", [] { return Facts::originalAppVersion(); });
}

// Registers the facts common to both classes, then the one member that only ARBDevice publishes.
void publishARBDevice() {
    objc::Class cls = objc::objc_lookUpOrAllocateClass("ARBDevice");
    publishFacts<ARBDevice>(cls);
    // The selector has one colon per argument: the first string is the kernel value's name, the
    // second the text printed before the return code on failure.
    publishClassMethod<Text(std::string_view, std::string_view)>(
        cls, "readSysctlbByName:errorLog:",
        [](std::string_view name, std::string_view errorLog) { return ARBDevice::readSysctlbByName(name, errorLog); });
}

// Registers the common facts under UIDevice, then the members about identifiers, tracking,
// carrier, model and version comparison. A class obtained by look-up or allocation lets this work
// whether or not the runtime already holds a UIDevice.
void publishUIDevice() {
    objc::Class cls = objc::objc_lookUpOrAllocateClass("UIDevice");
    publishFacts<UIDevice>(cls);
    publishClassMethod<bool()>(cls, "isIPad", [] { return UIDevice::isIPad(); });
    publishClassMethod<std::string()>(cls, "idfa", [] { return UIDevice::idfa(); });
    publishClassMethod<Text()>(cls, "idfv", [] { return UIDevice::idfv(); });
    publishClassMethod<Text()>(cls, "deviceId", [] { return UIDevice::deviceId(); });
    publishClassMethod<bool()>(cls, "isAdvertisingTrackingEnabled", [] { return UIDevice::isAdvertisingTrackingEnabled(); });
    publishClassMethod<std::string()>(cls, "appTrackingAuthorizationStatus",
                                      [] { return UIDevice::appTrackingAuthorizationStatus(); });
    publishClassMethod<Text()>(cls, "carrierName", [] { return UIDevice::carrierName(); });
    publishClassMethod<Text()>(cls, "carrierISO", [] { return UIDevice::carrierISO(); });
    // Sends the OBJCModel code as a plain int, not the position in Model: "iPad Pro 2 11\"" is at
    // position 26 but answers 28.
    publishClassMethod<int()>(cls, "type", [] { return rawValue(UIDevice::objcType()); });
    publishClassMethod<std::string()>(cls, "modelName", [] { return UIDevice::modelName(); });
    publishClassMethod<bool()>(cls, "isSmall", [] { return UIDevice::isSmall(); });
    using Compare = bool(std::string_view);
    // The comparison selectors differ in wording from the C++ methods behind them. Senders find a
    // method by this exact text, so "systemVersionGreaterWithThan:" has to stay as spelled even if
    // the C++ name changes.
    publishClassMethod<Compare>(cls, "systemVersionEqualTo:", [](std::string_view v) { return UIDevice::systemVersionEqual(v); });
    publishClassMethod<Compare>(cls, "systemVersionGreaterWithThan:",
                                [](std::string_view v) { return UIDevice::systemVersionGreater(v); });
    publishClassMethod<Compare>(cls, "systemVersionGreaterThanOrEqualTo:",
                                [](std::string_view v) { return UIDevice::systemVersionGreaterThanOrEqual(v); });
    publishClassMethod<Compare>(cls, "systemVersionLessWithThan:", [](std::string_view v) { return UIDevice::systemVersionLess(v); });
    publishClassMethod<Compare>(cls, "systemVersionLessThanOrEqualTo:",
                                [](std::string_view v) { return UIDevice::systemVersionLessThanOrEqual(v); });
}

// Initializing this constant is what runs the publication at load time. The comma operator calls
// publishARBDevice, then publishUIDevice, and yields true; the value itself is not read, hence the
// attribute. Removing the constant would leave both classes without these methods.
[[maybe_unused]] const bool publishedAtLoad = (publishARBDevice(), publishUIDevice(), true);

}  // namespace
}  // namespace arbolt
