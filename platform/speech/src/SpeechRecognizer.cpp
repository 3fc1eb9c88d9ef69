/*
 * Answers for the speech permission and runs recognition away from the main queue. One
 * process-wide record, guarded by its mutex, holds the kept status and the steered answer; a
 * request shows a prompt, or else settles the status from that record, and its handler is called
 * from the main queue. A recognition task decodes on a global queue and carries either the words
 * or the error back to the main queue. Recognition does not consult the authorisation.
 */
#include "platform/speech/SpeechRecognizer.hpp"

#include <array>
#include <filesystem>
#include <mutex>

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/PermissionPrompts.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/KeptPermission.hpp"

namespace platform::speech {
namespace {

// These names are what the kept record is read by: one that is not in the table reads as
// undecided, so renaming an entry would lose answers already kept under the old name.
constexpr KeptNames<AuthorizationStatus, 4> statusNames{{
    {AuthorizationStatus::notDetermined, "notDetermined"},
    {AuthorizationStatus::denied, "denied"},
    {AuthorizationStatus::restricted, "restricted"},
    {AuthorizationStatus::authorized, "authorized"},
}};

constexpr AuthorizationStatus unsteered = AuthorizationStatus::authorized;

// The device keeps the user's answer in the container, so that the next
// launch does not ask again; a container with nothing kept starts with the
// steered status.
struct Authorization {
    // Guards both the status and the answer. It is not recursive, so code that holds it must not
    // call the methods below.
    std::mutex mutex;
    // With nothing kept the status is the third argument, authorized; a record that cannot be
    // understood gives the last, notDetermined.
    KeptStatus<AuthorizationStatus, 4> status{"SFSpeechRecognizer", statusNames, unsteered,
                                              AuthorizationStatus::notDetermined};
    AuthorizationStatus answer = unsteered;

    void set(AuthorizationStatus given) {
        std::lock_guard lock(mutex);
        status.keep(given);
    }
    AuthorizationStatus current() {
        std::lock_guard lock(mutex);
        return status.current();
    }
    /// A reset is a device erased: the kept answer goes too.
    void reset() {
        std::lock_guard lock(mutex);
        status.forget();
        answer = unsteered;
    }
};

Authorization& authorization() {
    // Never freed, so the pointer the reset hook captured stays valid until the process ends.
    static Authorization* made = [] {
        auto* value = new Authorization();
        registerResetHook("platform.speech.SpeechRecognizer", [value] { value->reset(); });
        return value;
    }();
    return *made;
}

}  // namespace

AuthorizationStatus SpeechRecognizer::authorizationStatus() { return authorization().current(); }

void SpeechRecognizer::requestAuthorization(std::function<void(AuthorizationStatus)> handler) {
    // Undecided: the user answers the system alert (when the prompts are
    // interactive).
    if (authorization().current() == AuthorizationStatus::notDetermined &&
        PermissionPrompts::ask({"speech", "Allow Speech Recognition?",
                                "Speech data from this app will be sent to recognise your recordings.",
                                {{"Don\u2019t Allow", PermissionAnswer::deny}, {"OK", PermissionAnswer::allow}}},
                               [handler](PermissionAnswer answer) {
                                   const auto given = answer == PermissionAnswer::allow ? AuthorizationStatus::authorized
                                                                                        : AuthorizationStatus::denied;
                                   // The status is set in the same block as the handler call and
                                   // before it, so a handler that asks for the status sees the
                                   // answer it was given.
                                   DispatchQueue::main().async([handler, given] {
                                       authorization().set(given);
                                       if (handler) handler(given);
                                   });
                               })) {
        return;
    }
    // Decided: the kept answer, without asking. Undecided and scripted: the
    // steered answer.
    DispatchQueue::main().async([handler = std::move(handler)] {
        // Read when the block runs, not when the request was made: of two undecided requests
        // queued together, the first settles the status and the second finds it decided.
        auto given = authorization().current();
        if (given == AuthorizationStatus::notDetermined) {
            {
                // The lock ends with this inner scope because set() takes the same mutex; holding
                // it across that call would deadlock.
                std::lock_guard lock(authorization().mutex);
                given = authorization().answer;
            }
            authorization().set(given);
        }
        if (handler) handler(given);
    });
}

std::shared_ptr<SpeechRecognizer> SpeechRecognizer::make(const std::string& localeIdentifier) {
    if (!supportsLocale(localeIdentifier)) return nullptr;
    return std::make_shared<SpeechRecognizer>(localeIdentifier);
}

void SpeechRecognizer::recognitionTask(const std::filesystem::path& file, ResultHandler handler) const {
    // The file and locale are copied into the block, so the recogniser may be released while its
    // task is still running.
    DispatchQueue::global().async([file, locale = locale_, handler = std::move(handler)] {
        // When the handler is called, exactly one of these two holds a value.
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

void setAuthorizationStatus(AuthorizationStatus s) { authorization().set(s); }
void setAuthorizationAnswer(AuthorizationStatus a) {
    std::lock_guard lock(authorization().mutex);
    authorization().answer = a;
}

}  // namespace platform::speech
