#pragma once
// The transcript screen's model: the transcript (the very object the
// transcriptions manager caches, so edits reach the cache) and its call, the
// lines shown and the title.
//
// Lines follow the transcript's results in order and stop at the first one
// without a start time or without text, so line i is always result i. Main
// thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/TranscriptionObject.hpp"

namespace quorvo::transcriptions {

/// One line on screen.
struct TranscriptViewModelData {
    std::string timeStamp;
    std::string transcript;
    std::int64_t speakerNumber = 0;
    bool isMine = false;

    friend bool operator==(const TranscriptViewModelData&, const TranscriptViewModelData&) = default;
};

/// The transcript screen's two states.
enum class ScreenState { view, edit };

class TranscriptionsViewModel {
public:
    TranscriptionsViewModel(std::shared_ptr<sdk::TranscriptionObject> transcription, sdk::Call call);

    std::shared_ptr<sdk::TranscriptionObject> transcription;
    sdk::Call call;

    std::vector<TranscriptViewModelData> transcripts() const;
    /// The call's label, or the localised untitled text.
    std::string title() const;
};

}  // namespace quorvo::transcriptions
