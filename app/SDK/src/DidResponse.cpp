/*
 * Reads and writes a keyed object with one string, "did", which must be present when decoding.
 */
#include "QuorvoSDK/DidResponse.hpp"

#include "platform/foundation/Coding.hpp"

namespace quorvo::sdk {

DidResponse DidResponse::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return {c.decode<std::string>("did")};
}

void DidResponse::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("did", did);
}

}  // namespace quorvo::sdk
