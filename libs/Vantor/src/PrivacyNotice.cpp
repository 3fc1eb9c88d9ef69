/*
 * Stores the last acknowledged version under one key and reads it back from that same key,
 * treating it as optional on the way in.
 */
#include "Vantor/PrivacyNotice.hpp"

namespace vantor::VantorModels {

void PrivacyNotice::encode(platform::Encoder& encoder) const {
    auto container = encoder.container();
    container.encode(lastAcknowledgedVersionKey, lastAcknowledgedVersion_);
}

PrivacyNotice PrivacyNotice::decode(platform::Decoder& decoder) {
    auto container = decoder.container();
    return PrivacyNotice(container.decodeIfPresent<std::string>(lastAcknowledgedVersionKey));
}

}  // namespace vantor::VantorModels
