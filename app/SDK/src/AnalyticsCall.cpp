/*
 * Converts one call record to and from its coded form and supplies the date and duration rules
 * that call statistics need. The date strategy is meant to be set on a JSON decoder before records
 * are decoded, since "created" is read as a date through it. Durations stay fractional in the
 * record and are cut to whole seconds only by wholeSeconds.
 */
#include "QuorvoSDK/AnalyticsCall.hpp"

#include <cmath>
#include <limits>
#include <memory>

#include "platform/foundation/Calendar.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/DecodingError.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/TimeZone.hpp"

namespace quorvo::sdk {

namespace {

/// A parser of one statistics date form: ISO 8601 calendar, "en_US_POSIX",
/// UTC. Made on first use and shared.
const platform::DateFormatter& statisticsFormatter(bool withMilliseconds) {
    static const auto make = [](const char* pattern) {
        platform::DateFormatter formatter;
        formatter.setCalendar(platform::Calendar(platform::Calendar::Identifier::iso8601));
        formatter.setLocale(platform::Locale("en_US_POSIX"));
        formatter.setTimeZone(*platform::TimeZone::withSecondsFromGMT(0));
        formatter.setDateFormat(pattern);
        return formatter;
    };
    static const platform::DateFormatter precise = make("yyyy-MM-dd'T'HH:mm:ss.SSSXXXXX");
    // The Z is quoted and so matched as a plain letter; the zone then comes from the formatter,
    // which is why UTC has to be set above.
    static const platform::DateFormatter plain = make("yyyy-MM-dd'T'HH:mm:ss'Z'");
    return withMilliseconds ? precise : plain;
}

}  // namespace

// Tries the form with milliseconds and an offset first, then the plain one: "2024-05-01T10:00:00Z"
// has no fraction and is read by the second.
std::optional<platform::Date> parseStatisticsDate(std::string_view text) {
    if (auto date = statisticsFormatter(true).date(text)) return date;
    return statisticsFormatter(false).date(text);
}

const platform::DateDecodingStrategy& statisticsDateDecoding() {
    static const auto strategy = platform::DateDecodingStrategy::custom([](platform::Decoder& decoder) {
        const auto text = decoder.singleValueContainer().decode<std::string>();
        if (auto date = parseStatisticsDate(text)) return *date;
        throw platform::DecodingError::dataCorrupted({decoder.codingPath(), "Invalid date: " + text, nullptr});
    });
    return strategy;
}

void AnalyticsCall::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("id", id);
    c.encode("created", created);
    c.encode("duration", duration);
    c.encode("meeting_id", meetingId);
    c.encode("user_label", label);
    c.encode("transcription_id", transcriptionId);
}

// Reading stops at the first required key that fails, in the order id, created, duration; the
// other three may be absent.
AnalyticsCall AnalyticsCall::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    AnalyticsCall call;
    call.id = c.decode<std::string>("id");
    call.created = c.decode<platform::Date>("created");
    call.duration = c.decode<double>("duration");
    call.meetingId = c.decodeIfPresent<std::string>("meeting_id");
    call.label = c.decodeIfPresent<std::string>("user_label");
    call.transcriptionId = c.decodeIfPresent<std::string>("transcription_id");
    return call;
}

// Drops the fraction toward zero, so 59.9 gives 59. Casting NaN or an out-of-range double would be
// undefined behaviour, hence the checks before it.
std::int64_t wholeSeconds(double seconds) {
    if (std::isnan(seconds)) return 0;
    // 2^63 is exact as a double while the largest int64 is not, so the upper test uses >= against
    // it.
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (seconds >= limit) return std::numeric_limits<std::int64_t>::max();
    if (seconds <= -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(seconds);
}

}  // namespace quorvo::sdk
