#pragma once
// The body of the statistics reply: {"stats": [call, ...]}. "stats" is
// required; other members are ignored; the calls keep the array's order.
#include <string_view>
#include <vector>

#include "QuorvoSDK/AnalyticsCall.hpp"
#include "platform/foundation/Coding.hpp"

namespace quorvo::sdk {

struct AnalyticsData {
    static constexpr std::string_view codingTypeName = "AnalyticsData";

    std::vector<AnalyticsCall> stats;

    void encode(platform::Encoder& encoder) const;
    static AnalyticsData decode(platform::Decoder& decoder);

    friend bool operator==(const AnalyticsData&, const AnalyticsData&) = default;
};

}  // namespace quorvo::sdk
