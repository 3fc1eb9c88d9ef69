/*
 * Maps the calendar reply to and from the keys "auth" and "meeting_events"; when decoding, either
 * key may be absent and leaves its field unset.
 */
#include "QuorvoSDK/CalendarResponse.hpp"

namespace quorvo::sdk {

void CalendarResponse::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("auth", auth);
    c.encode("meeting_events", events);
}

CalendarResponse CalendarResponse::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return {c.decodeIfPresent<CalendarAuth>("auth"), c.decodeIfPresent<std::vector<CalendarEvent>>("meeting_events")};
}

}  // namespace quorvo::sdk
