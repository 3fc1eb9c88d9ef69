#pragma once
// One page of calls: "calls" (required, the backend's order) and
// "next_cursor" (the cursor of the following page; absent on the last).
// One call that fails to decode fails the page.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoSDK/Call.hpp"

namespace quorvo::sdk {

struct CallResponse {
    static constexpr std::string_view codingTypeName = "CallResponse";

    std::vector<Call> calls;
    std::optional<std::string> nextCursor;

    static CallResponse decode(platform::Decoder& decoder);
    void encode(platform::Encoder& encoder) const;

    /// A page from an app API reply body (ISO 8601 date-times); throws the
    /// decoding error.
    static CallResponse fromJSON(std::string_view body);

    friend bool operator==(const CallResponse&, const CallResponse&) = default;
};

}  // namespace quorvo::sdk
