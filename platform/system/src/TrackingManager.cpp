#include "platform/system/TrackingManager.hpp"

#include "SystemState.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/core/PermissionPrompts.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/KeptPermission.hpp"

namespace platform::system {
namespace {

constexpr std::string_view keptKind = "ATTrackingManager";

constexpr KeptNames<TrackingAuthorizationStatus, 4> statusNames{{
    {TrackingAuthorizationStatus::notDetermined, "notDetermined"},
    {TrackingAuthorizationStatus::restricted, "restricted"},
    {TrackingAuthorizationStatus::denied, "denied"},
    {TrackingAuthorizationStatus::authorized, "authorized"},
}};

// A reset is a device erased: the kept answer goes too.
[[maybe_unused]] const bool forgetsOnReset = [] {
    registerResetHook("platform.system.tracking", [] { forgetKeptPermission(keptKind); });
    return true;
}();

/// The status of the current container (the state's lock held): the answer
/// the device kept for it, read again when the container changes.
TrackingAuthorizationStatus& statusLocked(detail::SystemState& s) {
    const auto file = keptPermissionFile(keptKind);
    if (!s.trackingLoaded || file != s.trackingFile) {
        s.trackingLoaded = true;
        s.trackingFile = file;
        s.trackingStatus = file.empty() ? TrackingAuthorizationStatus::notDetermined
                                        : readKeptStatus(file, statusNames, "ATTrackingManager")
                                              .value_or(TrackingAuthorizationStatus::notDetermined);
    }
    return s.trackingStatus;
}

/// The user's answer to the prompt, kept for the next launch.
void answer(TrackingAuthorizationStatus status) {
    detail::withSystemState([&](detail::SystemState& s) {
        statusLocked(s) = status;
        keepStatus(s.trackingFile, status, statusNames, "ATTrackingManager");
    });
}

}  // namespace

TrackingAuthorizationStatus TrackingManager::trackingAuthorizationStatus() {
    return detail::withSystemState([](detail::SystemState& s) { return statusLocked(s); });
}

void TrackingManager::setTrackingAuthorizationStatus(TrackingAuthorizationStatus status) {
    detail::withSystemState([&](detail::SystemState& s) { statusLocked(s) = status; });
}

void TrackingManager::requestTrackingAuthorization(std::function<void(TrackingAuthorizationStatus)> completion) {
    struct Outcome {
        TrackingAuthorizationStatus status;
        double delay;
        bool prompt;
        bool scripted;
    };
    const Outcome outcome = detail::withSystemState([](detail::SystemState& s) {
        if (statusLocked(s) != TrackingAuthorizationStatus::notDetermined) {
            return Outcome{s.trackingStatus, 0, false, false};
        }
        ++s.promptsShown;
        TrackingAuthorizationStatus answer = s.defaultPromptAnswer;
        const bool scripted = !s.promptAnswers.empty();
        if (scripted) {
            answer = s.promptAnswers.front();
            s.promptAnswers.pop_front();
        }
        return Outcome{answer, s.promptAnswerDelaySeconds, true, scripted};
    });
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
                                   DispatchQueue::global().async([close, status] { close(status); });
                               })) {
        return;
    }
    DispatchQueue::global().asyncAfter(DispatchTime::now() + outcome.delay,
                                       [close, status = outcome.status] { close(status); });
}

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
