/*
 * Holds one optional text under the key "body". An unset text is left out when encoding, a missing
 * key is accepted when decoding, and ModelDescription builds the printed form.
 */
#include "QuorvoSDK/DocumentObject.hpp"

#include "QuorvoSDK/ModelDescription.hpp"

namespace quorvo::sdk {

void DocumentObject::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encodeIfPresent("body", body);
}

DocumentObject DocumentObject::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return DocumentObject(c.decodeIfPresent<std::string>("body"));
}

std::string DocumentObject::description() const {
    return ModelDescription("QuorvoSDK.DocumentObject").field("body", body).text();
}

}  // namespace quorvo::sdk
