#pragma once
// Named device models and the hardware model identifiers that map to them.
#include <array>
#include <optional>
#include <string_view>

namespace brasko {

/// Device models; the raw value of a case is its name.
enum class PlatformName {
    notAvailable,
    iPhone2G,
    iPhone3G,
    iPhone3GS,
    iPhone4,
    iPhone4S,
    iPhone5,
    iPhone5C,
    iPhone5S,
    iPhone6,
    iPhone6Plus,
    iPhone6S,
    iPhone6SPlus,
    iPhone7,
    iPhone7Plus,
    iPhone8,
    iPhone8Plus,
    iPhoneX,
    iPhoneXS,
    iPhoneXSMax,
    iPhoneXR,
    iPhone11,
    iPhone11Pro,
    iPhone11ProMax,
    iPhone12Mini,
    iPhone12,
    iPhone12Pro,
    iPhone12ProMax,
    iPhone13Mini,
    iPhone13,
    iPhone13Pro,
    iPhone13ProMax,
    iPhone14,
    iPhone14Plus,
    iPhone14Pro,
    iPhone14ProMax,
    iPhoneSE,
    iPhoneSE2,
    iPhoneSE3,
    iPodTouch1G,
    iPodTouch2G,
    iPodTouch3G,
    iPodTouch4G,
    iPodTouch5G,
    iPodTouch6G,
    iPodTouch7G,
    iPad,
    iPad2,
    iPad3,
    iPad4,
    iPad5,
    iPad6,
    iPad7,
    iPad8,
    iPad9,
    iPadMini,
    iPadMiniRetina,
    iPadMini3,
    iPadMini4,
    iPadMini5,
    iPadMini6,
    iPadAir,
    iPadAir2,
    iPadAir3,
    iPadAir4,
    iPadAir5,
    iPadPro9Inch,
    iPadPro12Inch,
    iPadPro12Inch2,
    iPadPro10Inch,
    iPadPro11Inch,
    iPadPro12Inch3,
    iPadPro11Inch2,
    iPadPro12Inch4,
    iPadPro11Inch3,
    iPadPro12Inch5,
    simulator,
};

/// Every case, in declaration order.
extern const std::array<PlatformName, 77> allPlatformNames;

/// The case's name ("iPhone13").
std::string_view rawValue(PlatformName name);
/// The case of that name; nothing for any other text (exact, case-sensitive).
std::optional<PlatformName> platformNameFromRawValue(std::string_view raw);
/// The model for a hardware identifier ("iPhone14,5" -> iPhone13); matching
/// is exact and case-sensitive, and an identifier in no list gives
/// `notAvailable`.
PlatformName platformName(std::string_view modelIdentifier);

}  // namespace brasko
