/*
 * Reads and writes one transcription record as a keyed container and renders it as debug text.
 * Decoding starts from an empty record and fills it key by key, so a missing or null key just
 * leaves that field unset. Encoding uses the same five snake_case keys, which is what lets a
 * written record be read back.
 */
#include "QuorvoSDK/TranscriptionResult.hpp"

#include "DebugText.hpp"
#include "platform/foundation/Coding.hpp"

namespace quorvo::sdk {

TranscriptionResult TranscriptionResult::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    TranscriptionResult r;
    // A key changed here must change in encode too, or the field is silently read as empty.
    r.startTime = c.decodeIfPresent<double>("start_time");
    r.speaker = c.decodeIfPresent<std::int64_t>("speaker");
    r.speakerLabel = c.decodeIfPresent<std::string>("speaker_label");
    r.endTime = c.decodeIfPresent<double>("end_time");
    r.transcript = c.decodeIfPresent<std::string>("transcript");
    return r;
}

void TranscriptionResult::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("start_time", startTime);
    c.encode("speaker", speaker);
    c.encode("speaker_label", speakerLabel);
    c.encode("end_time", endTime);
    c.encode("transcript", transcript);
}

std::string TranscriptionResult::description() const {
    // The labels are the camelCase member names, not the JSON keys: start_time shows up as
    // startTime.
    return debugtext::record("QuorvoSDK.TranscriptionResult",
                             {{"startTime", debugtext::optional(startTime)},
                              {"speaker", debugtext::optional(speaker)},
                              {"speakerLabel", debugtext::optional(speakerLabel)},
                              {"endTime", debugtext::optional(endTime)},
                              {"transcript", debugtext::optional(transcript)}});
}

}  // namespace quorvo::sdk
