#pragma once
// The reply of the dial-in endpoint: "did", the number to dial.
#include <string>
#include <string_view>

namespace platform {
class Encoder;
class Decoder;
}  // namespace platform

namespace quorvo::sdk {

struct DidResponse {
    static constexpr std::string_view codingTypeName = "DidResponse";

    std::string did;

    static DidResponse decode(platform::Decoder& decoder);
    void encode(platform::Encoder& encoder) const;
};

}  // namespace quorvo::sdk
