#pragma once
// The reply of an events fetch: the sync state ("auth") and the meeting
// events ("meeting_events"), each absent or null when the backend leaves
// it out.
#include <optional>
#include <string_view>
#include <vector>

#include "QuorvoSDK/CalendarAuth.hpp"
#include "QuorvoSDK/CalendarEvent.hpp"
#include "platform/foundation/Coding.hpp"

namespace quorvo::sdk {

struct CalendarResponse {
    static constexpr std::string_view codingTypeName = "CalendarResponse";

    std::optional<CalendarAuth> auth;
    std::optional<std::vector<CalendarEvent>> events;

    /// True when the backend has finished reading the calendar: "auth" with
    /// a "last_synced" time.
    bool isSynced() const { return auth && auth->lastSynced; }

    void encode(platform::Encoder& encoder) const;
    static CalendarResponse decode(platform::Decoder& decoder);

    friend bool operator==(const CalendarResponse&, const CalendarResponse&) = default;
};

}  // namespace quorvo::sdk
