/*
 * Reads and writes one URL under the key "url", leaving the conversion in both directions to the
 * urlfield helpers.
 */
#include "QuorvoSDK/ShareUrlResponse.hpp"

#include "URLField.hpp"

namespace quorvo::sdk {

ShareUrlResponse ShareUrlResponse::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return {urlfield::decode(c, "url")};
}

void ShareUrlResponse::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    urlfield::encode(c, "url", url);
}

}  // namespace quorvo::sdk
