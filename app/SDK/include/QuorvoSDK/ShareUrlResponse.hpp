#pragma once
// The reply of the share endpoint: "url", a string that must parse as a URL.
#include <string_view>

#include "platform/foundation/URL.hpp"

namespace platform {
class Encoder;
class Decoder;
}  // namespace platform

namespace quorvo::sdk {

struct ShareUrlResponse {
    static constexpr std::string_view codingTypeName = "ShareUrlResponse";

    platform::URL url;

    static ShareUrlResponse decode(platform::Decoder& decoder);
    void encode(platform::Encoder& encoder) const;
};

}  // namespace quorvo::sdk
