#pragma once
// One of the user's lists of recordings that holds a call: "id", required.
#include <string>
#include <string_view>

namespace platform {
class Encoder;
class Decoder;
}  // namespace platform

namespace quorvo::sdk {

struct CallCategory {
    static constexpr std::string_view codingTypeName = "CallCategory";

    std::string id;

    static CallCategory decode(platform::Decoder& decoder);
    void encode(platform::Encoder& encoder) const;

    friend bool operator==(const CallCategory& a, const CallCategory& b) { return a.id == b.id; }
};

}  // namespace quorvo::sdk
