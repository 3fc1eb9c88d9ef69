#pragma once
// One line of a transcript. JSON keys "start_time", "speaker",
// "speaker_label", "end_time", "transcript"; each is optional (missing or
// null reads as absent, a value of the wrong JSON type fails) and absent
// fields are left out when written.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Encoder;
class Decoder;
}  // namespace platform

namespace quorvo::sdk {

struct TranscriptionResult {
    static constexpr std::string_view codingTypeName = "TranscriptionResult";

    /// Seconds from the start of the recording.
    std::optional<double> startTime;
    /// Counted from 0.
    std::optional<std::int64_t> speaker;
    std::optional<std::string> speakerLabel;
    /// Seconds.
    std::optional<double> endTime;
    std::optional<std::string> transcript;

    static TranscriptionResult decode(platform::Decoder& decoder);
    void encode(platform::Encoder& encoder) const;

    /// `QuorvoSDK.TranscriptionResult(startTime: Optional(1.5), speaker: nil, ...)`.
    std::string description() const;

    friend bool operator==(const TranscriptionResult&, const TranscriptionResult&) = default;
};

}  // namespace quorvo::sdk
