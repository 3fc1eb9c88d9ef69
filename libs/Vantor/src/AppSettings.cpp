/*
 * Converts the settings to and from a keyed container with one boolean entry; both directions
 * share its key, so they stay in step.
 */
#include "Vantor/AppSettings.hpp"

namespace vantor {

void AppSettings::encode(platform::Encoder& encoder) const {
    auto container = encoder.container();
    container.encode(isLegalUpdateScreenEnabledKey, isLegalUpdateScreenEnabled_);
}

AppSettings AppSettings::decode(platform::Decoder& decoder) {
    auto container = decoder.container();
    return AppSettings(container.decode<bool>(isLegalUpdateScreenEnabledKey));
}

}  // namespace vantor
