/*
 * Turns a held transcript and its call into what a screen shows: rows of text with time stamps,
 * and a title. Both are worked out afresh on each call, so edits to the shared transcript appear
 * the next time transcripts() runs, while the call is the view model's own copy.
 */
#include "QuorvoPlayerScreens/TranscriptionsViewModel.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoPlayerScreens/TranscriptText.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace quorvo::transcriptions {

TranscriptionsViewModel::TranscriptionsViewModel(std::shared_ptr<sdk::TranscriptionObject> transcription, sdk::Call call)
    : transcription(std::move(transcription)), call(std::move(call)) {}

std::vector<TranscriptViewModelData> TranscriptionsViewModel::transcripts() const {
    std::vector<TranscriptViewModelData> lines;
    if (!transcription || !transcription->transcriptionData || !transcription->transcriptionData->transcriptions) {
        return lines;
    }
    const auto& results = *transcription->transcriptionData->transcriptions;
    lines.reserve(results.size());
    for (const auto& result : results) {
        // A result without a start time or text ends the list instead of being skipped: with
        // starts 0, none, 5 one row comes back.
        if (!result.startTime) break;
        std::string stamp = transcriptTimeStamp(*result.startTime);
        if (!result.transcript || result.transcript->empty()) break;
        const std::int64_t speaker = result.speaker.value_or(0);
        // An absent speaker is stored as 0 and compares unequal to 1, so the last field is false
        // for it.
        lines.push_back({std::move(stamp), platform::trimmingWhitespacesAndNewlines(*result.transcript), speaker,
                         result.speaker == 1});
    }
    return lines;
}

std::string TranscriptionsViewModel::title() const {
    return call.label && !call.label->empty() ? *call.label : ui::localized("label.untitled_recording");
}

}  // namespace quorvo::transcriptions
