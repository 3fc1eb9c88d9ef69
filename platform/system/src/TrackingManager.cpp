/*
 * Simulates the tracking permission prompt and holds the user's decision. A request first settles
 * under the state lock whether a prompt is due and which answer it would get, then delivers the
 * result later on the global queue. A queued answer comes first, then an interactive alert if one
 * can be shown, then the default answer. The status stays undetermined until the prompt closes,
 * and it is stored before the completion runs.
 */
#include "platform/system/TrackingManager.hpp"

#include "SystemState.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/core/PermissionPrompts.hpp"
#include "platform/core/ResetHooks.hpp"

namespace platform::system {
namespace {

// A reset is a device erased: the kept answer goes too.
[[maybe_unused]] const bool forgetsOnReset = [] {
    // Registered while static objects are being initialized, so no call has to switch it on.
    registerResetHook("platform.system.tracking",
                      [] { detail::withSystemState([](detail::SystemState& s) { s.trackingStatus.forget(); }); });
    return true;
}();

/// The user's answer to the prompt, kept for the next launch.
void answer(TrackingAuthorizationStatus status) {
    detail::withSystemState([&](detail::SystemState& s) { s.trackingStatus.keep(status); });
}

}  // namespace

TrackingAuthorizationStatus TrackingManager::trackingAuthorizationStatus() {
    return detail::withSystemState([](detail::SystemState& s) { return s.trackingStatus.current(); });
}

// Writes through current() instead of keep(), unlike an answer given to the prompt.
void TrackingManager::setTrackingAuthorizationStatus(TrackingAuthorizationStatus status) {
    detail::withSystemState([&](detail::SystemState& s) { s.trackingStatus.current() = status; });
}

void TrackingManager::requestTrackingAuthorization(std::function<void(TrackingAuthorizationStatus)> completion) {
    struct Outcome {
        TrackingAuthorizationStatus status;
        double delay;
        bool prompt;
        bool scripted;
    };
    // Status check, counter and queue change under one lock, so two simultaneous requests cannot
    // take the same scripted answer. Only plain values leave the lock, and the prompt and the
    // completion run outside it.
    const Outcome outcome = detail::withSystemState([](detail::SystemState& s) {
        if (s.trackingStatus.current() != TrackingAuthorizationStatus::notDetermined) {
            return Outcome{s.trackingStatus.current(), 0, false, false};
        }
        // Counted when the prompt is due, before it has been answered.
        ++s.promptsShown;
        TrackingAuthorizationStatus answer = s.defaultPromptAnswer;
        const bool scripted = !s.promptAnswers.empty();
        if (scripted) {
            answer = s.promptAnswers.front();
            s.promptAnswers.pop_front();
        }
        return Outcome{answer, s.promptAnswerDelaySeconds, true, scripted};
    });
    // Holds its own copy of the completion because it runs after this method has returned. An
    // already determined status passes through here too and is kept again.
    auto close = [completion](TrackingAuthorizationStatus status) {
        // The user's answer takes effect when the prompt closes.
        answer(status);
        if (completion) completion(status);
    };
    // Without a queued answer the user answers the system alert (when the
    // prompts are interactive).
    if (outcome.prompt && !outcome.scripted &&
        PermissionPrompts::ask({"tracking", "Allow this app to track your activity across other companies\u2019 apps and websites?",
                                "", {{"Ask App Not to Track", PermissionAnswer::deny}, {"Allow", PermissionAnswer::allow}}},
                               [close](PermissionAnswer answer) {
                                   const auto status = answer == PermissionAnswer::allow
                                                           ? TrackingAuthorizationStatus::authorized
                                                           : TrackingAuthorizationStatus::denied;
                                   // Moves to the global queue so that the completion runs there,
                                   // as it does for scripted and default answers. The scripted
                                   // delay plays no part on this path.
                                   DispatchQueue::global().async([close, status] { close(status); });
                               })) {
        return;
    }
    // Reached for a determined status, a scripted answer, or a prompt that ask() did not take on.
    // A determined status has delay 0 but still arrives asynchronously, so callers see one
    // behaviour.
    DispatchQueue::global().asyncAfter(DispatchTime::now() + outcome.delay,
                                       [close, status = outcome.status] { close(status); });
}

// Answers are used first in, first out, one for each prompt shown. A request with a determined
// status leaves the queue untouched.
void TrackingManager::scriptPromptAnswer(TrackingAuthorizationStatus answer) {
    detail::withSystemState([&](detail::SystemState& s) { s.promptAnswers.push_back(answer); });
}

void TrackingManager::setDefaultPromptAnswer(TrackingAuthorizationStatus answer) {
    detail::withSystemState([&](detail::SystemState& s) { s.defaultPromptAnswer = answer; });
}

void TrackingManager::setPromptAnswerDelay(double seconds) {
    detail::withSystemState([&](detail::SystemState& s) { s.promptAnswerDelaySeconds = seconds; });
}

int TrackingManager::promptsShown() {
    return detail::withSystemState([](detail::SystemState& s) { return s.promptsShown; });
}

}  // namespace platform::system
