#pragma once
// One call as the statistics reply of the app API reports it. Wire keys, in
// coding order: "id", "created", "duration", "meeting_id", "user_label",
// "transcription_id"; the last three are optional (absent or null reads as
// none, and they are left out when written). `created` is written and read
// with the coder's own date setting; the statistics reply reads it with
// `statisticsDateDecoding()`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Coding.hpp"
#include "platform/foundation/Date.hpp"

namespace quorvo::sdk {

struct AnalyticsCall {
    static constexpr std::string_view codingTypeName = "AnalyticsCall";

    std::string id;
    /// When the call was recorded.
    platform::Date created;
    /// Set when the recording is a meeting recording.
    std::optional<std::string> meetingId;
    /// The user's label; a call without one is shown as untitled.
    std::optional<std::string> label;
    /// Set once the call has been transcribed.
    std::optional<std::string> transcriptionId;
    /// Length of the recording in seconds.
    double duration = 0;

    bool isTranscribed() const noexcept { return transcriptionId.has_value(); }
    bool isMeeting() const noexcept { return meetingId.has_value(); }

    void encode(platform::Encoder& encoder) const;
    static AnalyticsCall decode(platform::Decoder& decoder);

    friend bool operator==(const AnalyticsCall&, const AnalyticsCall&) = default;
};

/// Whole seconds of a duration or a sum of durations: the fraction dropped,
/// clamped to the 64-bit range (nothing real comes near it), 0 for one that
/// is no number.
std::int64_t wholeSeconds(double seconds);

/// How the statistics reply writes `created`: "yyyy-MM-dd'T'HH:mm:ss.SSSXXXXX"
/// (milliseconds, and "Z" or a "+01:00" offset), else
/// "yyyy-MM-dd'T'HH:mm:ss'Z'". Anything else fails as data corrupted with
/// "Invalid date: " and the text. One shared reading, made on first use.
const platform::DateDecodingStrategy& statisticsDateDecoding();

/// The instant of a statistics date text, or nothing when it has neither
/// accepted form.
std::optional<platform::Date> parseStatisticsDate(std::string_view text);

}  // namespace quorvo::sdk
