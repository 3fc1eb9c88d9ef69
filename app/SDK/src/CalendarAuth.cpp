/*
 * Codes the calendar link state, whose single key "last_synced" is optional and kept as text, not
 * a date.
 */
#include "QuorvoSDK/CalendarAuth.hpp"

namespace quorvo::sdk {

void CalendarAuth::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("last_synced", lastSynced);
}

CalendarAuth CalendarAuth::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return {c.decodeIfPresent<std::string>("last_synced")};
}

}  // namespace quorvo::sdk
