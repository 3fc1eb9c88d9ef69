/*
 * Codes the two notification flags under the same keys in both directions. Neither is treated as
 * optional, so decoding supplies no default of its own for a flag that is missing.
 */
#include "Vantor/LegalNotifications.hpp"

namespace vantor::VantorModels {

void LegalNotifications::encode(platform::Encoder& encoder) const {
    auto container = encoder.container();
    container.encode(shouldNotifyPrivacyPolicyKey, shouldNotifyPrivacyPolicy_);
    container.encode(shouldNotifyTermsOfServiceKey, shouldNotifyTermsOfService_);
}

LegalNotifications LegalNotifications::decode(platform::Decoder& decoder) {
    auto container = decoder.container();
    return LegalNotifications{container.decode<bool>(shouldNotifyPrivacyPolicyKey),
                              container.decode<bool>(shouldNotifyTermsOfServiceKey)};
}

}  // namespace vantor::VantorModels
