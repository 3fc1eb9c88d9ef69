#pragma once
// Where the application settings of a setup response came from, as the
// request and extraction debug events report it under
// "app_settings_extraction_type": the cached state, the setup answer alone,
// both downloaded settings documents, only the default one, or only the
// overrides one. Made from its raw value with platform::fromRawValue (any
// other text, another case of letters included, gives none).
#include <array>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/foundation/RawRepresentable.hpp"

namespace vantor {

enum class AppSettingsExtractionType {
    cache,
    setupResponseOnly,
    defaultAndOverridesURLs,
    defaultURLOnly,
    overridesURLOnly,
};

}  // namespace vantor

template <>
struct platform::RawRepresentable<vantor::AppSettingsExtractionType> {
    static constexpr std::array<std::pair<vantor::AppSettingsExtractionType, std::string_view>, 5> cases{{
        {vantor::AppSettingsExtractionType::cache, "cache"},
        {vantor::AppSettingsExtractionType::setupResponseOnly, "setup_response_only"},
        {vantor::AppSettingsExtractionType::defaultAndOverridesURLs, "default_and_overrides_urls"},
        {vantor::AppSettingsExtractionType::defaultURLOnly, "default_url_only"},
        {vantor::AppSettingsExtractionType::overridesURLOnly, "overrides_url_only"},
    }};
};
