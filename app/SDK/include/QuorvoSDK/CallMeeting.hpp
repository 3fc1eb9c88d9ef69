#pragma once
// The calendar meeting a call recorded: "id" and "summary", both optional.
// Two meetings are equal when their identifiers are (both absent counts as
// equal); the summary takes no part.
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Encoder;
class Decoder;
}  // namespace platform

namespace quorvo::sdk {

struct CallMeeting {
    static constexpr std::string_view codingTypeName = "CallMeeting";

    std::optional<std::string> id;
    std::optional<std::string> summary;

    static CallMeeting decode(platform::Decoder& decoder);
    void encode(platform::Encoder& encoder) const;

    friend bool operator==(const CallMeeting& a, const CallMeeting& b) { return a.id == b.id; }
};

}  // namespace quorvo::sdk
