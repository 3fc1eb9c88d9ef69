/*
 * Codes the statistics reply, an object whose required "stats" key holds the list of call records.
 */
#include "QuorvoSDK/AnalyticsData.hpp"

namespace quorvo::sdk {

void AnalyticsData::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("stats", stats);
}

AnalyticsData AnalyticsData::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return {c.decode<std::vector<AnalyticsCall>>("stats")};
}

}  // namespace quorvo::sdk
