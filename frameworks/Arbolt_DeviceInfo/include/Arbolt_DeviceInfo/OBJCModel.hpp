#pragma once
// The integer form of Model published to the object runtime. The codes
// follow the order of Model except for five tablet Pro models.
#include <optional>

#include "Arbolt_DeviceInfo/Model.hpp"

namespace arbolt {

enum class OBJCModel : int {
    simulator = 0,
    iPod1 = 1,
    iPod2 = 2,
    iPod3 = 3,
    iPod4 = 4,
    iPod5 = 5,
    iPad2 = 6,
    iPad3 = 7,
    iPad4 = 8,
    iPad5 = 9,
    iPad6 = 10,
    iPad7 = 11,
    iPad8 = 12,
    iPadAir = 13,
    iPadAir2 = 14,
    iPadAir3 = 15,
    iPadAir4 = 16,
    iPadMini = 17,
    iPadMini2 = 18,
    iPadMini3 = 19,
    iPadMini4 = 20,
    iPadMini5 = 21,
    iPadPro9_7 = 22,
    iPadPro10_5 = 23,
    iPadPro11 = 24,
    iPadPro12_9 = 25,
    iPadPro2_11 = 28,
    iPadPro2_12_9 = 26,
    iPadPro11_3 = 30,
    iPadPro3_12_9 = 27,
    iPadPro4_12_9 = 29,
    iPadPro12_5 = 31,
    iPhone4 = 32,
    iPhone4S = 33,
    iPhone5 = 34,
    iPhone5S = 35,
    iPhone5C = 36,
    iPhone6 = 37,
    iPhone6Plus = 38,
    iPhone6S = 39,
    iPhone6SPlus = 40,
    iPhoneSE = 41,
    iPhone7 = 42,
    iPhone7Plus = 43,
    iPhone8 = 44,
    iPhone8Plus = 45,
    iPhoneX = 46,
    iPhoneXS = 47,
    iPhoneXSMax = 48,
    iPhoneXR = 49,
    iPhone11 = 50,
    iPhone11Pro = 51,
    iPhone11ProMax = 52,
    iPhoneSE2 = 53,
    iPhone12 = 54,
    iPhone12Mini = 55,
    iPhone12Pro = 56,
    iPhone12ProMax = 57,
    iPhone13 = 58,
    iPhone13Mini = 59,
    iPhone13Pro = 60,
    iPhone13ProMax = 61,
    AppleTV = 62,
    AppleTV_4K = 63,
    AppleTV_4K_2 = 64,
    unrecognized = 65
};

/// The OBJCModel with that code; only 0 to 65 are codes.
std::optional<OBJCModel> objcModelFromRawValue(int code) noexcept;
constexpr int rawValue(OBJCModel model) noexcept { return static_cast<int>(model); }
/// The integer form of a model.
OBJCModel objcModel(Model model) noexcept;

}  // namespace arbolt
