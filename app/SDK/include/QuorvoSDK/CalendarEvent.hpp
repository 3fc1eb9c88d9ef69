#pragma once
// One meeting of the linked calendar as the backend serves it, with the
// meeting details the user may fill in (meeting id, password, dial-in
// number) and whether the meeting is to be recorded.
//
// JSON keys exactly as written: "created", "summary", "description", "end",
// "id", "start", "password", "meeting_id", "phone_number", "service",
// "record", "status". "end", "id", "start", "service" and "record" are
// required (absent or null fails); the others read absent when missing or
// null and are left out when written. A present key of another JSON type
// fails the decode. "start" and "end" are date-time texts kept as they came;
// `startDate` and `endDate` read them with the pattern
// "yyyy-MM-dd'T'HH:mm:SSZ" (device locale, calendar and time zone; "SS" is
// the fraction of the second, "Z" a zone such as +0000), on every call.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Coding.hpp"
#include "platform/foundation/Date.hpp"

namespace quorvo::sdk {

struct CalendarEvent {
    static constexpr std::string_view codingTypeName = "CalendarEvent";

    std::optional<std::string> created;
    std::optional<std::string> summary;
    std::optional<std::string> description;
    std::string end;
    std::string id;
    std::string start;
    std::optional<std::string> password;
    std::optional<std::string> meetingId;
    std::optional<std::string> phoneNumber;
    std::string service;
    bool record = false;
    std::optional<std::string> status;

    static constexpr std::string_view datePattern = "yyyy-MM-dd'T'HH:mm:SSZ";

    /// `start` read as a date; nothing when it does not parse.
    std::optional<platform::Date> startDate() const;
    /// `end` read the same way.
    std::optional<platform::Date> endDate() const;

    void encode(platform::Encoder& encoder) const;
    static CalendarEvent decode(platform::Decoder& decoder);

    friend bool operator==(const CalendarEvent&, const CalendarEvent&) = default;
};

}  // namespace quorvo::sdk
