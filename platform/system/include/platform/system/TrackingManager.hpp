#pragma once
// App tracking authorisation (ATTrackingManager): the current status and the
// system prompt.
//
// The status is what tests (or the host) set, or the user's answer to the
// prompt, which the device keeps in the app's container for the next launch;
// a reset (the device erased) returns it to not determined. A status may carry a raw code the platform adds later
// (static_cast<TrackingAuthorizationStatus>(4)).
//
// `requestTrackingAuthorization` shows the prompt only while the status is
// not determined: the user then gives the next scripted answer (or the
// default answer, `denied` unless set), which becomes the status. Otherwise
// no prompt is shown and the completion gets the current status. As on the
// device the completion arrives on the shared concurrent executor, after the
// answer delay (virtual time, none by default).
//
//   TrackingManager::scriptPromptAnswer(TrackingAuthorizationStatus::authorized);
//   TrackingManager::requestTrackingAuthorization([](auto status) { ... });
//   world.runUntilIdle();
//   EXPECT_EQ(TrackingManager::promptsShown(), 1);
#include <functional>

#include "platform/system/TrackingAuthorizationStatus.hpp"

namespace platform::system {

class TrackingManager {
public:
    static TrackingAuthorizationStatus trackingAuthorizationStatus();
    static void setTrackingAuthorizationStatus(TrackingAuthorizationStatus status);

    static void requestTrackingAuthorization(std::function<void(TrackingAuthorizationStatus)> completion);

    /// Queues the answer of the next prompt (answers are used in order). A
    /// queued answer also answers when the system's prompts are interactive
    /// (the host); without one the user answers the alert
    /// (platform::PermissionPrompts).
    static void scriptPromptAnswer(TrackingAuthorizationStatus answer);
    /// The answer of prompts with nothing scripted.
    static void setDefaultPromptAnswer(TrackingAuthorizationStatus answer);
    /// How long the user takes to answer, in seconds of virtual time.
    static void setPromptAnswerDelay(double seconds);
    /// How many prompts were shown since the last reset.
    static int promptsShown();
};

}  // namespace platform::system
