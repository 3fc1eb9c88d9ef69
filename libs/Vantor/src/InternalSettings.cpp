/*
 * Decodes the same input twice, into typed special settings and a raw JSON mirror, and encodes the
 * typed fields first, then the mirror under rawSettingsKey in the same encoder.
 */
#include "Vantor/InternalSettings.hpp"

#include "Vantor/SettingsMirror.hpp"

namespace vantor {

InternalSettings InternalSettings::decode(platform::Decoder& decoder) {
    VantorModels::SpecialSettings specialSettings = VantorModels::SpecialSettings::decode(decoder);
    brasko::JSONValue mirror = detail::readSettingsMirror(decoder);
    return InternalSettings(std::move(specialSettings), std::move(mirror));
}

void InternalSettings::encode(platform::Encoder& encoder) const {
    specialSettings_.encode(encoder);
    auto container = encoder.container();
    container.encode(rawSettingsKey, asJSONValue_);
}

}  // namespace vantor
