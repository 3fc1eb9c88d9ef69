/*
 * Reads and writes a call category as a keyed object whose one key, "id", must be present when
 * decoding.
 */
#include "QuorvoSDK/CallCategory.hpp"

#include "platform/foundation/Coding.hpp"

namespace quorvo::sdk {

CallCategory CallCategory::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return {c.decode<std::string>("id")};
}

void CallCategory::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("id", id);
}

}  // namespace quorvo::sdk
