#pragma once
// On-device transcription: a call's local audio file through the platform's
// speech recogniser, one call at a time from a first-in first-out queue.
// Words spoken without a pause of 1 s or more form one line of a completed
// transcript, which also keeps every word with its times. Every outcome is reported once through `onTranscription`,
// with the call: a transcript, or an error.
//
//  - permission refused: error "Speech permission error", nothing queued;
//  - no local audio file: the call is dropped without a report;
//  - no recogniser for the language: error "No speech recognizer for <code>",
//    and the queue moves on (it never stays busy);
//  - no speech in the file (code 203): a completed transcript without lines;
//  - any other recogniser error: that error.
// The next queued call starts 0.2 s after one is finished, on the main queue.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/TranscriptionObject.hpp"
#include "QuorvoTranscriptions/TranscriptionLanguage.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/speech/Recognition.hpp"

namespace quorvo::transcriptions {

class AppleTranscriptionService : public std::enable_shared_from_this<AppleTranscriptionService> {
public:
    static constexpr double pauseBetweenJobs = 0.2;
    static constexpr std::string_view permissionErrorMessage = "Speech permission error";

    using Outcome = std::function<void(const std::optional<sdk::Call>&, const std::shared_ptr<sdk::TranscriptionObject>&,
                                       const std::optional<platform::Error>&)>;
    using AudioFileLookup = std::function<std::optional<std::filesystem::path>(const sdk::Call&)>;

    explicit AppleTranscriptionService(AudioFileLookup audioFile);

    /// Queues the call (a call already queued is ignored) in `language`,
    /// which also becomes the language of calls still waiting.
    void transcribe(const sdk::Call& call, const TranscriptionLanguage& language);

    /// The completed transcript of the call made of the words: its lines,
    /// and every word with its start and end in `words` (the word search's).
    static std::shared_ptr<sdk::TranscriptionObject> makeTranscription(
        const sdk::Call& call, const std::vector<platform::speech::TranscriptionSegment>& segments);
    /// The recogniser's words as the transcript keeps them.
    static std::vector<sdk::TranscriptionObject::Word> timedWords(
        const std::vector<platform::speech::TranscriptionSegment>& segments);

    Outcome onTranscription;
    std::optional<TranscriptionLanguage> language;
    std::vector<sdk::Call> transcriptionsQueue;
    bool isTranscribing = false;

private:
    void processQueue(const sdk::Call& call);
    void start(const sdk::Call& call);
    void finishTranscribing(const sdk::Call& call);
    void publish(const sdk::Call& call, std::shared_ptr<sdk::TranscriptionObject> transcript,
                 std::optional<platform::Error> error);

    AudioFileLookup audioFile_;
};

}  // namespace quorvo::transcriptions
