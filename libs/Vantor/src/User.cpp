/*
 * Stores a user as an id, a privacy notice and terms of service in a keyed container, and rebuilds
 * it from the same three keys, so both directions must change together.
 */
#include "Vantor/User.hpp"

namespace vantor::VantorModels {

void User::encode(platform::Encoder& encoder) const {
    auto container = encoder.container();
    container.encode(idKey, id_);
    container.encode(privacyNoticeKey, privacyNotice_);
    container.encode(termsOfServiceKey, termsOfService_);
}

User User::decode(platform::Decoder& decoder) {
    auto container = decoder.container();
    return User{container.decode<std::string>(idKey), container.decode<PrivacyNotice>(privacyNoticeKey),
                container.decode<TermsOfService>(termsOfServiceKey)};
}

}  // namespace vantor::VantorModels
