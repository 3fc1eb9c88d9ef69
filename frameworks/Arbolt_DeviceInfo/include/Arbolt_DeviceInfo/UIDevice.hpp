#pragma once
// The device-facts framework's members of the platform's UIDevice class
// (group UIDevice(Arbolt_DeviceInfo)): identifiers, tracking status,
// carrier, tablet flag, system-version comparisons, hardware model, and the
// facts of ARBDevice under the same names (sharing their one-time
// computation). Class-level members are also published to the object
// runtime as class methods of "UIDevice".
#include <optional>
#include <string>
#include <string_view>

#include "Arbolt_DeviceInfo/ARBDevice.hpp"
#include "Arbolt_DeviceInfo/Model.hpp"
#include "Arbolt_DeviceInfo/OBJCModel.hpp"
#include "platform/system/Device.hpp"

namespace arbolt {

class UIDevice {
public:
    using Text = std::optional<std::string>;
    using Device = platform::system::Device;

    // Identifiers and tracking.

    /// The user-interface idiom is the tablet idiom; computed once.
    static bool isIPad();
    /// The advertising identifier as UUID text; never null.
    static std::string idfa();
    /// The vendor identifier as UUID text, or null when the device has none.
    static Text idfv();
    /// The stored device id of suite "com.arbolt.device.info.storage", key
    /// "device_id"; on first use the advertising identifier when tracking is
    /// allowed, else the vendor identifier, stored for good. Null (for the
    /// process) when the vendor identifier is needed and there is none.
    /// Computed once.
    static Text deviceId();
    static bool isAdvertisingTrackingEnabled();
    /// "not_determined", "restricted", "denied", "authorized" or "unknown".
    static std::string appTrackingAuthorizationStatus();

    // Carrier, read anew on every call.

    static Text carrierName();
    static Text carrierISO();

    // System-version comparisons: the device's version on the left, compared
    // numerically (digit runs by value). The one-argument forms apply the
    // device forms to the current device.

    static bool systemVersionEqual(const Device& device, std::string_view version);
    static bool systemVersionGreater(const Device& device, std::string_view version);
    static bool systemVersionGreaterThanOrEqual(const Device& device, std::string_view version);
    static bool systemVersionLess(const Device& device, std::string_view version);
    static bool systemVersionLessThanOrEqual(const Device& device, std::string_view version);
    static bool systemVersionEqual(std::string_view version);
    static bool systemVersionGreater(std::string_view version);
    static bool systemVersionGreaterThanOrEqual(std::string_view version);
    static bool systemVersionLess(std::string_view version);
    static bool systemVersionLessThanOrEqual(std::string_view version);

    // Hardware model.

    /// The model of this device, computed once.
    static Model type();
    /// The model of this device, computed afresh (same result).
    static Model type(const Device& device);
    /// The integer code of type(), computed once (published as "type").
    static OBJCModel objcType();
    static OBJCModel objcType(const Device&) { return objcType(); }
    /// The marketing name of type(), computed once.
    static std::string modelName();
    static std::string modelName(const Device&) { return modelName(); }
    /// One of the small phones (4, 4S, 5, 5C, 5S, first SE); computed once.
    static bool isSmall();

    // The facts of ARBDevice.

    static Text deviceType() { return ARBDevice::deviceType(); }
    static std::string osName() { return ARBDevice::osName(); }
    static Text osVersion() { return ARBDevice::osVersion(); }
    static Text deviceName() { return ARBDevice::deviceName(); }
    static Text hardwareName() { return ARBDevice::hardwareName(); }
    static Text osBuild() { return ARBDevice::osBuild(); }
    static Text bundleIdentifier() { return ARBDevice::bundleIdentifier(); }
    static Text buildVersion() { return ARBDevice::buildVersion(); }
    static Text appVersion() { return ARBDevice::appVersion(); }
    static Text languageCode() { return ARBDevice::languageCode(); }
    static Text countryCode() { return ARBDevice::countryCode(); }
    static Text localeIdentifier() { return ARBDevice::localeIdentifier(); }
    static platform::Locale preferredLocale() { return ARBDevice::preferredLocale(); }
    static Text preferredLocaleIdentifier() { return ARBDevice::preferredLocaleIdentifier(); }
    static Text preferredLanguage() { return ARBDevice::preferredLanguage(); }
    static Text timeZone() { return ARBDevice::timeZone(); }
    static Text timeZoneIdentifier() { return ARBDevice::timeZoneIdentifier(); }
    static Text originalAppVersion() { return ARBDevice::originalAppVersion(); }

    UIDevice() = delete;
};

}  // namespace arbolt
