#pragma once
// The four keys of the persisted client state, in member order; their texts
// are the member names as written.
#include <array>
#include <string_view>
#include <utility>

#include "platform/foundation/RawRepresentable.hpp"

namespace vantor {

enum class StateCodingKeys {
    backendEndpointOverride,
    appSettingsWithAsJSONValue,
    setupResponseWithoutAppSettings,
    secretMenuFavouriteExperiments,
};

}  // namespace vantor

template <>
struct platform::RawRepresentable<vantor::StateCodingKeys> {
    static constexpr std::array<std::pair<vantor::StateCodingKeys, std::string_view>, 4> cases{{
        {vantor::StateCodingKeys::backendEndpointOverride, "backendEndpointOverride"},
        {vantor::StateCodingKeys::appSettingsWithAsJSONValue, "appSettingsWithAsJSONValue"},
        {vantor::StateCodingKeys::setupResponseWithoutAppSettings, "setupResponseWithoutAppSettings"},
        {vantor::StateCodingKeys::secretMenuFavouriteExperiments, "secretMenuFavouriteExperiments"},
    }};
};
