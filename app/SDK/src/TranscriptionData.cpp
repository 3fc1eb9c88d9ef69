/*
 * Converts a transcription, with its ids, creation date and list of lines, to and from keyed form,
 * and renders it as debug text. Decoding is strict except in one case: a list of the wrong type is
 * dropped and the rest of the record is kept.
 */
#include "QuorvoSDK/TranscriptionData.hpp"

#include "DebugText.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/DecodingError.hpp"

namespace quorvo::sdk {

TranscriptionData TranscriptionData::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    TranscriptionData d;
    // A line list of the wrong JSON type (anywhere inside) leaves the list
    // absent; a missing or null list fails like any other error.
    try {
        d.transcriptions = c.decode<std::vector<TranscriptionResult>>("transcription");
    } catch (const platform::DecodingError& error) {
        // With "transcription" set to a plain string the list stays absent and decoding goes on;
        // with the key missing the error is rethrown and the whole decode fails.
        if (error.kind() != platform::DecodingError::Kind::typeMismatch) throw;
    }
    // These three keys are required: a missing, null or wrongly typed value throws to the caller.
    d.transcriptionID = c.decode<std::string>("transcription_id");
    d.callID = c.decode<std::string>("call_id");
    d.dateCreated = c.decode<std::string>("date_created");
    return d;
}

void TranscriptionData::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("transcription_id", transcriptionID);
    c.encode("call_id", callID);
    c.encode("date_created", dateCreated);
    c.encode("transcription", transcriptions);
}

std::string TranscriptionData::description() const {
    // An absent list prints as nil, while an empty one prints inside "Optional(...)", so the two
    // can be told apart.
    std::string lines = "nil";
    if (transcriptions) {
        std::vector<std::string> items;
        for (const auto& r : *transcriptions) items.push_back(r.description());
        lines = "Optional(" + debugtext::list(items) + ")";
    }
    return debugtext::record("QuorvoSDK.TranscriptionData", {{"transcriptionID", debugtext::optional(transcriptionID)},
                                                            {"callID", debugtext::optional(callID)},
                                                            {"dateCreated", debugtext::optional(dateCreated)},
                                                            {"transcriptions", lines}});
}

}  // namespace quorvo::sdk
