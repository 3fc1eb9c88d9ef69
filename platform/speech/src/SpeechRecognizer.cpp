#include "platform/speech/SpeechRecognizer.hpp"

#include <atomic>

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/PermissionPrompts.hpp"

namespace platform::speech {
namespace {

std::atomic<AuthorizationStatus> status{AuthorizationStatus::authorized};
std::atomic<AuthorizationStatus> answer{AuthorizationStatus::authorized};

}  // namespace

AuthorizationStatus SpeechRecognizer::authorizationStatus() { return status.load(); }

void SpeechRecognizer::requestAuthorization(std::function<void(AuthorizationStatus)> handler) {
    // Undecided: the user answers the system alert (when the prompts are
    // interactive).
    if (status.load() == AuthorizationStatus::notDetermined &&
        PermissionPrompts::ask({"speech", "Allow Speech Recognition?",
                                "Speech data from this app will be sent to recognise your recordings.",
                                {{"Don\u2019t Allow", PermissionAnswer::deny}, {"OK", PermissionAnswer::allow}}},
                               [handler](PermissionAnswer answer) {
                                   const auto given = answer == PermissionAnswer::allow ? AuthorizationStatus::authorized
                                                                                        : AuthorizationStatus::denied;
                                   DispatchQueue::main().async([handler, given] {
                                       status.store(given);
                                       if (handler) handler(given);
                                   });
                               })) {
        return;
    }
    DispatchQueue::main().async([handler = std::move(handler)] {
        const auto given = answer.load();
        status.store(given);
        if (handler) handler(given);
    });
}

std::shared_ptr<SpeechRecognizer> SpeechRecognizer::make(const std::string& localeIdentifier) {
    if (!supportsLocale(localeIdentifier)) return nullptr;
    return std::make_shared<SpeechRecognizer>(localeIdentifier);
}

void SpeechRecognizer::recognitionTask(const std::filesystem::path& file, ResultHandler handler) const {
    DispatchQueue::global().async([file, locale = locale_, handler = std::move(handler)] {
        std::optional<RecognitionResult> result;
        std::optional<SpeechError> error;
        try {
            result = RecognitionResult{true, recognizeFile(file, locale)};
        } catch (const SpeechError& e) {
            error = e;
        }
        DispatchQueue::main().async([handler, result = std::move(result), error = std::move(error)] {
            if (handler) handler(result, error);
        });
    });
}

void setAuthorizationStatus(AuthorizationStatus s) { status.store(s); }
void setAuthorizationAnswer(AuthorizationStatus a) { answer.store(a); }

}  // namespace platform::speech
