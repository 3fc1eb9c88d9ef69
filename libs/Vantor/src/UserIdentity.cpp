/*
 * Stores a user identity as a keyed container that holds just its token, and rebuilds it from the
 * same key.
 */
#include "Vantor/UserIdentity.hpp"

namespace vantor::VantorModels {

void UserIdentity::encode(platform::Encoder& encoder) const {
    auto container = encoder.container();
    container.encode(tokenKey, token_);
}

UserIdentity UserIdentity::decode(platform::Decoder& decoder) {
    auto container = decoder.container();
    return UserIdentity(container.decode<std::string>(tokenKey));
}

}  // namespace vantor::VantorModels
