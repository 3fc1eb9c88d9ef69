#pragma once
// The coding key under which encoded settings carry their JSON mirror.
#include <array>
#include <string_view>
#include <utility>

#include "platform/foundation/RawRepresentable.hpp"

namespace vantor {

enum class RawSettingsCodingKeys { rawSettings };

/// "__raw_settings__".
inline constexpr std::string_view rawSettingsKey = "__raw_settings__";

}  // namespace vantor

template <>
struct platform::RawRepresentable<vantor::RawSettingsCodingKeys> {
    static constexpr std::array<std::pair<vantor::RawSettingsCodingKeys, std::string_view>, 1> cases{
        {{vantor::RawSettingsCodingKeys::rawSettings, vantor::rawSettingsKey}}};
};
