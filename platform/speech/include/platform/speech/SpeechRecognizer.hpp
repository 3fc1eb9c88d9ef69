#pragma once
// The platform's speech recogniser (SFSpeechRecognizer and its URL request):
// authorisation, a recogniser per locale (none for a locale without a
// model), and a recognition task over an audio file whose reports arrive on
// the main queue. Recognition runs on a global queue with the pocketsphinx
// recogniser of Recognition.hpp; a task reports once: a final result with
// the words, or an error (code 203 when the file holds no speech).
//
// The authorisation is the device's: the answer is kept in the container
// (Library/SFSpeechRecognizer/authorization.json), so a later launch does not
// ask again, and a reset (an erased device) forgets it. A container with
// nothing kept starts authorised unless steered. Tests steer it:
// `setAuthorizationStatus` and the answer an undecided request gets when the
// prompts are scripted (`setAuthorizationAnswer`).
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/speech/Recognition.hpp"

namespace platform::speech {

enum class AuthorizationStatus { notDetermined, denied, restricted, authorized };

struct RecognitionResult {
    bool isFinal = false;
    /// The words of the best transcription.
    std::vector<TranscriptionSegment> segments;
};

class SpeechRecognizer {
public:
    using ResultHandler = std::function<void(const std::optional<RecognitionResult>&, const std::optional<SpeechError>&)>;

    static AuthorizationStatus authorizationStatus();
    /// Asks the user (the steered answer); the answer arrives on the main queue.
    static void requestAuthorization(std::function<void(AuthorizationStatus)> handler);

    /// The recogniser of the locale, or nullptr when there is none.
    static std::shared_ptr<SpeechRecognizer> make(const std::string& localeIdentifier);

    const std::string& localeIdentifier() const noexcept { return locale_; }

    /// Recognises the file off the main queue; `handler` runs on the main
    /// queue with the final result or the error.
    void recognitionTask(const std::filesystem::path& file, ResultHandler handler) const;

    explicit SpeechRecognizer(std::string locale) : locale_(std::move(locale)) {}

private:
    std::string locale_;
};

// Steering (tests and the host's settings).
void setAuthorizationStatus(AuthorizationStatus status);
void setAuthorizationAnswer(AuthorizationStatus answer);

}  // namespace platform::speech
