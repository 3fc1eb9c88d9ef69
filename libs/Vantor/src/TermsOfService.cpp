/*
 * Reads and writes the accepted terms version under one key; a missing or null version decodes to
 * none and is not an error.
 */
#include "Vantor/TermsOfService.hpp"

namespace vantor::VantorModels {

void TermsOfService::encode(platform::Encoder& encoder) const {
    auto container = encoder.container();
    container.encode(lastAcceptedVersionKey, lastAcceptedVersion_);
}

TermsOfService TermsOfService::decode(platform::Decoder& decoder) {
    auto container = decoder.container();
    return TermsOfService(container.decodeIfPresent<std::string>(lastAcceptedVersionKey));
}

}  // namespace vantor::VantorModels
