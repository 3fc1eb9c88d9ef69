#pragma once
// The transcript of one call. JSON keys "transcription_id", "call_id",
// "date_created" (the text as sent, never parsed) and "transcription" (the
// list of lines). Decoding reads "transcription" first, then the three
// texts; all four keys are required. A "transcription" value of the wrong
// JSON type (an object, a string, a line whose start time is a string)
// leaves `transcriptions` absent and decoding goes on; a missing or null
// "transcription" fails. Absent fields are left out when written.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoSDK/TranscriptionResult.hpp"

namespace quorvo::sdk {

struct TranscriptionData {
    static constexpr std::string_view codingTypeName = "TranscriptionData";

    std::optional<std::string> transcriptionID;
    std::optional<std::string> callID;
    std::optional<std::string> dateCreated;
    std::optional<std::vector<TranscriptionResult>> transcriptions;

    static TranscriptionData decode(platform::Decoder& decoder);
    void encode(platform::Encoder& encoder) const;

    /// `QuorvoSDK.TranscriptionData(transcriptionID: ..., transcriptions: Optional([...]))`.
    std::string description() const;

    friend bool operator==(const TranscriptionData&, const TranscriptionData&) = default;
};

}  // namespace quorvo::sdk
