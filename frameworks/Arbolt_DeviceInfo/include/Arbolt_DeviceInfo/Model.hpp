#pragma once
// The hardware models the device-facts framework can name, in their fixed
// order, each with its marketing name as raw value. Models compare and hash
// by raw value (all raw values are distinct, so by case).
#include <cstddef>
#include <optional>
#include <string_view>

namespace arbolt {

enum class Model {
    simulator,
    iPod1,
    iPod2,
    iPod3,
    iPod4,
    iPod5,
    iPad2,
    iPad3,
    iPad4,
    iPad5,
    iPad6,
    iPad7,
    iPad8,
    iPadAir,
    iPadAir2,
    iPadAir3,
    iPadAir4,
    iPadMini,
    iPadMini2,
    iPadMini3,
    iPadMini4,
    iPadMini5,
    iPadPro9_7,
    iPadPro10_5,
    iPadPro11,
    iPadPro12_9,
    iPadPro2_11,
    iPadPro2_12_9,
    iPadPro11_3,
    iPadPro3_12_9,
    iPadPro4_12_9,
    iPadPro12_5,
    iPhone4,
    iPhone4S,
    iPhone5,
    iPhone5S,
    iPhone5C,
    iPhone6,
    iPhone6Plus,
    iPhone6S,
    iPhone6SPlus,
    iPhoneSE,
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
    iPhoneSE2,
    iPhone12,
    iPhone12Mini,
    iPhone12Pro,
    iPhone12ProMax,
    iPhone13,
    iPhone13Mini,
    iPhone13Pro,
    iPhone13ProMax,
    AppleTV,
    AppleTV_4K,
    AppleTV_4K_2,
    unrecognized
};

inline constexpr std::size_t kModelCount = 66;

/// The marketing name.
std::string_view rawValue(Model model) noexcept;
/// The model whose raw value is exactly `raw` (case-sensitive), or none.
std::optional<Model> modelFromRawValue(std::string_view raw) noexcept;

}  // namespace arbolt
