#include "platform/system/TrackingManager.hpp"

#include "SystemState.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"

namespace platform::system {

TrackingAuthorizationStatus TrackingManager::trackingAuthorizationStatus() {
    return detail::withSystemState([](detail::SystemState& s) { return s.trackingStatus; });
}

void TrackingManager::setTrackingAuthorizationStatus(TrackingAuthorizationStatus status) {
    detail::withSystemState([&](detail::SystemState& s) { s.trackingStatus = status; });
}

void TrackingManager::requestTrackingAuthorization(std::function<void(TrackingAuthorizationStatus)> completion) {
    struct Outcome {
        TrackingAuthorizationStatus status;
        double delay;
    };
    const Outcome outcome = detail::withSystemState([](detail::SystemState& s) {
        if (s.trackingStatus != TrackingAuthorizationStatus::notDetermined) return Outcome{s.trackingStatus, 0};
        ++s.promptsShown;
        TrackingAuthorizationStatus answer = s.defaultPromptAnswer;
        if (!s.promptAnswers.empty()) {
            answer = s.promptAnswers.front();
            s.promptAnswers.pop_front();
        }
        return Outcome{answer, s.promptAnswerDelaySeconds};
    });
    DispatchQueue::global().asyncAfter(DispatchTime::now() + outcome.delay,
                                       [completion = std::move(completion), outcome] {
                                           // The user's answer takes effect when the prompt closes.
                                           setTrackingAuthorizationStatus(outcome.status);
                                           if (completion) completion(outcome.status);
                                       });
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
