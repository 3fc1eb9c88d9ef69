/*
 * Recognises call audio on the device, one job at a time, and hands outcomes to `onTranscription`.
 * A request passes the permission check on the main queue, joins `transcriptionsQueue`, and starts
 * at once unless `isTranscribing` says another job is running. When a job ends, its call leaves
 * the queue and, after a pause, the call then at the front is started. The service must be owned
 * by a shared_ptr: its scheduled work and recogniser replies hold it weakly, so releasing it drops
 * whatever is still under way.
 */
#include "QuorvoTranscriptions/AppleTranscriptionService.hpp"

#include <algorithm>

#include "QuorvoSDK/ApiError.hpp"
#include "QuorvoTranscriptions/TranscriptionsService.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/foundation/JSONNode.hpp"
#include "platform/speech/SpeechRecognizer.hpp"

namespace quorvo::transcriptions {
namespace {

using platform::speech::AuthorizationStatus;
using platform::speech::SpeechRecognizer;

/// The recogniser's error as an error of its domain, with its code.
platform::Error recognizerError(const platform::speech::SpeechError& error) {
    platform::Error::UserInfo info;
    info.emplace(std::string(platform::NSLocalizedDescriptionKey), platform::JSONNode(std::string(error.what())));
    return platform::Error("kAFAssistantErrorDomain", error.code(), std::move(info));
}

/// The ApiError `failure` with its message, kept as a plain error so that
/// its description survives a copy.
platform::Error failure(std::string message) {
    const sdk::ApiError error = sdk::ApiError::failure(message);
    platform::Error::UserInfo info;
    info.emplace(std::string(platform::NSLocalizedDescriptionKey), platform::JSONNode(error.localizedDescription()));
    return platform::Error(error.domain(), error.code(), std::move(info));
}

/// Answers whether recognition is allowed, asking the user when undecided.
void checkAuthorization(std::function<void(bool)> done) {
    // Each branch answers `done` once: at once when the status is settled, or when the user
    // replies. Denied and restricted are treated alike, so the caller only learns yes or no.
    switch (SpeechRecognizer::authorizationStatus()) {
    case AuthorizationStatus::authorized:
        return done(true);
    case AuthorizationStatus::denied:
    case AuthorizationStatus::restricted:
        return done(false);
    case AuthorizationStatus::notDetermined:
        SpeechRecognizer::requestAuthorization(
            [done = std::move(done)](AuthorizationStatus answer) { done(answer == AuthorizationStatus::authorized); });
    }
}

}  // namespace

AppleTranscriptionService::AppleTranscriptionService(AudioFileLookup audioFile) : audioFile_(std::move(audioFile)) {}

void AppleTranscriptionService::transcribe(const sdk::Call& call, const TranscriptionLanguage& language) {
    this->language = language;
    std::weak_ptr<AppleTranscriptionService> weak = weak_from_this();
    // Going through the main queue means that a caller on that queue has returned from this method
    // before any outcome is published, even an immediate refusal.
    platform::DispatchQueue::main().async([weak, call] {
        checkAuthorization([weak, call](bool allowed) {
            auto self = weak.lock();
            if (!self) return;
            if (allowed) return self->processQueue(call);
            // A refused call has not been queued yet, so there is nothing to clean up and no next
            // job to start.
            self->publish(call, nullptr,
                          failure(std::string(permissionErrorMessage)));
        });
    });
}

void AppleTranscriptionService::processQueue(const sdk::Call& call) {
    // The running call stays in the queue until it finishes, so this check ignores a repeated
    // request for a running call as well as for a waiting one.
    if (std::find(transcriptionsQueue.begin(), transcriptionsQueue.end(), call) != transcriptionsQueue.end()) return;
    transcriptionsQueue.push_back(call);
    // The call just waits here; the item scheduled by `finishTranscribing` picks it up later.
    if (isTranscribing) return;
    start(call);
}

// Expects `call` to be in the queue already and leaves it there, so that `processQueue` can spot
// duplicates while it runs. Each way out must lead to `finishTranscribing`, or the queue would
// stand still.
void AppleTranscriptionService::start(const sdk::Call& call) {
    auto file = audioFile_ ? audioFile_(call) : std::nullopt;
    // With no lookup or no audio file the job ends here. Finishing it removes the call, which
    // would otherwise stay at the front and be picked again.
    if (!file) return finishTranscribing(call);
    isTranscribing = true;
    const std::string code = language ? language->langCode : std::string("en-US");
    auto recognizer = SpeechRecognizer::make(code);
    if (!recognizer) {
        // Nothing can recognise this language: say so and move on.
        finishTranscribing(call);
        return publish(call, nullptr, failure("No speech recognizer for " + code));
    }
    std::weak_ptr<AppleTranscriptionService> weak = weak_from_this();
    // The reply handler can run several times for one job. A partial result without an error does
    // nothing, so partial, partial, final gives one published transcript and one finish.
    recognizer->recognitionTask(*file, [weak, call](const std::optional<platform::speech::RecognitionResult>& result,
                                                    const std::optional<platform::speech::SpeechError>& error) {
        auto self = weak.lock();
        if (!self) return;
        if (error) {
            // Silence is not treated as a failure: it yields a completed transcript built from no
            // segments.
            if (error->code() == platform::speech::SpeechError::noSpeechCode) {
                self->publish(call, makeTranscription(call, {}), std::nullopt);
            } else {
                self->publish(call, nullptr, recognizerError(*error));
            }
        }
        if (result && result->isFinal) self->publish(call, makeTranscription(call, result->segments), std::nullopt);
        // A reply with neither result nor error also ends the job, since otherwise
        // `isTranscribing` would stay set and the waiting calls would never start.
        if (error || !result || result->isFinal) self->finishTranscribing(call);
    });
}

void AppleTranscriptionService::finishTranscribing(const sdk::Call& call) {
    isTranscribing = false;
    // The call is looked up rather than taken from the front, because `processQueue` can start a
    // newly added call while older ones wait behind the pause.
    if (auto it = std::find(transcriptionsQueue.begin(), transcriptionsQueue.end(), call);
        it != transcriptionsQueue.end()) {
        transcriptionsQueue.erase(it);
    }
    std::weak_ptr<AppleTranscriptionService> weak = weak_from_this();
    // The state is checked again after the pause: a call arriving meanwhile may have started
    // already, and a second start would run two jobs together. With an empty queue the item does
    // nothing.
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + pauseBetweenJobs, [weak] {
        auto self = weak.lock();
        if (!self || self->isTranscribing || self->transcriptionsQueue.empty()) return;
        self->start(self->transcriptionsQueue.front());
    });
}

void AppleTranscriptionService::publish(const sdk::Call& call, std::shared_ptr<sdk::TranscriptionObject> transcript,
                                        std::optional<platform::Error> error) {
    if (onTranscription) onTranscription(call, transcript, error);
}

std::vector<sdk::TranscriptionObject::Word> AppleTranscriptionService::timedWords(
    const std::vector<platform::speech::TranscriptionSegment>& segments) {
    std::vector<sdk::TranscriptionObject::Word> words;
    words.reserve(segments.size());
    for (const auto& segment : segments) {
        // The braces fill `Word` by position: start, end, duration, text. The end is derived, so a
        // segment at 1.5 s lasting 0.4 s gives 1.5, 1.9, 0.4.
        words.push_back({segment.timestamp, segment.timestamp + segment.duration, segment.duration, segment.substring});
    }
    return words;
}

// Builds the record in two forms from the same segments: phrases become the lines with their start
// and end times, and each segment becomes one timed word. The status is completed even when there
// are no segments.
std::shared_ptr<sdk::TranscriptionObject> AppleTranscriptionService::makeTranscription(
    const sdk::Call& call, const std::vector<platform::speech::TranscriptionSegment>& segments) {
    std::vector<sdk::TranscriptionResult> lines;
    for (auto& phrase : platform::speech::groupIntoPhrases(segments)) {
        sdk::TranscriptionResult line;
        line.startTime = phrase.start;
        line.endTime = phrase.end;
        line.transcript = std::move(phrase.text);
        lines.push_back(std::move(line));
    }
    auto transcript = std::make_shared<sdk::TranscriptionObject>();
    // The call's id serves as record id, transcription id and call id alike, as no server has
    // issued one for this transcript.
    transcript->uuid = call.id;
    transcript->status = sdk::TranscriptionStatus::completed;
    sdk::TranscriptionData data;
    data.transcriptionID = call.id;
    data.callID = call.id;
    data.dateCreated = std::string();
    data.transcriptions = std::move(lines);
    transcript->transcriptionData = std::move(data);
    transcript->words = timedWords(segments);
    return transcript;
}

}  // namespace quorvo::transcriptions
