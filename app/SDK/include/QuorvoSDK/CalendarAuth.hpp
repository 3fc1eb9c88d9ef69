#pragma once
// The calendar sync state the backend reports with the meeting events: when
// it last finished reading the linked calendar. No time means the reading
// is still running.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Coding.hpp"

namespace quorvo::sdk {

struct CalendarAuth {
    static constexpr std::string_view codingTypeName = "CalendarAuth";

    /// JSON "last_synced"; absent or null while the sync runs.
    std::optional<std::string> lastSynced;

    void encode(platform::Encoder& encoder) const;
    static CalendarAuth decode(platform::Decoder& decoder);

    friend bool operator==(const CalendarAuth&, const CalendarAuth&) = default;
};

}  // namespace quorvo::sdk
