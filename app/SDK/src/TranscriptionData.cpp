#include "QuorvoSDK/TranscriptionData.hpp"

#include "DebugText.hpp"
#include "platform/foundation/Coding.hpp"

namespace quorvo::sdk {

TranscriptionData TranscriptionData::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    TranscriptionData d;
    d.transcriptions = c.decode<std::vector<TranscriptionResult>>("transcription");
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
