/*
 * Codes a calendar event and reads its start and end as dates on request. Both are stored as the
 * text received and parsed again at each call, so encoding writes back the same strings whatever
 * the device's time zone.
 */
#include "QuorvoSDK/CalendarEvent.hpp"

#include "platform/foundation/DateFormatter.hpp"

namespace quorvo::sdk {
namespace {

/// A new formatter of the device's locale, calendar and time zone each time.
std::optional<platform::Date> readDate(const std::string& text) {
    platform::DateFormatter formatter;
    formatter.setDateFormat(std::string(CalendarEvent::datePattern));
    // Text that does not fit the pattern gives no value rather than an error, so startDate and
    // endDate can be empty even though their keys are required.
    return formatter.date(text);
}

}  // namespace

std::optional<platform::Date> CalendarEvent::startDate() const { return readDate(start); }

std::optional<platform::Date> CalendarEvent::endDate() const { return readDate(end); }

void CalendarEvent::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("created", created);
    c.encode("summary", summary);
    c.encode("description", description);
    c.encode("end", end);
    c.encode("id", id);
    c.encode("start", start);
    c.encode("password", password);
    c.encode("meeting_id", meetingId);
    c.encode("phone_number", phoneNumber);
    c.encode("service", service);
    c.encode("record", record);
    c.encode("status", status);
}

// A missing end, id, start, service or record makes decoding fail; the other keys may be absent.
CalendarEvent CalendarEvent::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    // Braced initialisation decodes in field order, so the first bad key is
    // the one reported.
    return {c.decodeIfPresent<std::string>("created"),
            c.decodeIfPresent<std::string>("summary"),
            c.decodeIfPresent<std::string>("description"),
            c.decode<std::string>("end"),
            c.decode<std::string>("id"),
            c.decode<std::string>("start"),
            c.decodeIfPresent<std::string>("password"),
            c.decodeIfPresent<std::string>("meeting_id"),
            c.decodeIfPresent<std::string>("phone_number"),
            c.decode<std::string>("service"),
            c.decode<bool>("record"),
            c.decodeIfPresent<std::string>("status")};
}

}  // namespace quorvo::sdk
