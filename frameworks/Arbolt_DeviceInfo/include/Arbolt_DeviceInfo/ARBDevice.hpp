#pragma once
// The fact sheet of the device and the app: which device, system, app
// build, language, region and time zone this is, and which app version the
// user first obtained from the store. Every fact except originalAppVersion
// and the sysctl reader is computed once, on first read, even under
// concurrent first reads, and kept for the process (a change of locale,
// time zone or language while the process runs is not seen). Each member is
// also published to the object runtime as a class method of class
// "ARBDevice" under the same name.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Locale.hpp"

namespace arbolt {

class ARBDevice {
public:
    using Text = std::optional<std::string>;

    /// The device's model name ("iPhone", "iPad", ...) with every blank removed.
    static Text deviceType();
    /// Always "iOS".
    static std::string osName();
    static Text osVersion();
    /// The machine identifier (sysctl "hw.machine"), for example "iPhone14,2".
    static Text deviceName();
    /// The board model (sysctl "hw.model").
    static Text hardwareName();
    /// The system build (sysctl "kern.osversion").
    static Text osBuild();

    static Text bundleIdentifier();
    /// The main bundle's "CFBundleVersion" when it is a text.
    static Text buildVersion();
    /// The main bundle's "CFBundleShortVersionString" when it is a text.
    static Text appVersion();

    static Text languageCode();
    /// The current locale's region ("US").
    static Text countryCode();
    static Text localeIdentifier();
    /// The locale of the first preferred language, else the current locale.
    static platform::Locale preferredLocale();
    static Text preferredLocaleIdentifier();
    /// The preferred locale's language and script codes joined with "-"
    /// ("zh-Hans", "en"); the empty text when it has neither.
    static Text preferredLanguage();
    /// The time zone's abbreviation at the moment of the first read ("GMT+2").
    static Text timeZone();
    static Text timeZoneIdentifier();

    /// The original application version of the store receipt, read anew on
    /// every call; null without a readable, valid receipt.
    static Text originalAppVersion();

    /// Reads a named kernel value as text, on every call. On failure prints
    /// `errorLog`, a blank and the call's return code, and answers null.
    static Text readSysctlbByName(std::string_view name, std::string_view errorLog);

    ARBDevice() = delete;
};

}  // namespace arbolt
