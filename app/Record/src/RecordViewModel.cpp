/*
 * Decides which step follows a tap on record, using counters kept in the user defaults, and
 * announces it on a stream.
 */
#include "QuorvoRecord/RecordViewModel.hpp"

#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace quorvo::record {

void RecordViewModel::recordTapped() {
    auto defaults = platform::UserDefaults::standard();
    const auto conference = defaults->integer(conferenceActivationCountKey);
    // Counts from 0 up to and including timesShown show the guide. It takes precedence, and
    // returning here leaves the merge count untouched.
    if (conference <= timesShown && managers::isChineseCarrier()) {
        defaults->set(platform::PropertyList(conference + 1), conferenceActivationCountKey);
        recordingStep.onNext(RecordingStep::conferenceActivation);
        return;
    }
    const auto merge = defaults->integer(mergeReminderCountKey);
    if (merge > timesShown) {
        recordingStep.onNext(RecordingStep::startRecording);
        return;
    }
    defaults->set(platform::PropertyList(merge + 1), mergeReminderCountKey);
    // Uses the count from before the increment, so 0 means the first reminder.
    if (merge == 0) managers::AnalyticsManager::shared()->trackEvent(managers::AnalyticsEvent::firstRecording);
    recordingStep.onNext(RecordingStep::mergeReminder);
}

void RecordViewModel::automaticRecordingTapped() { onShowAutomaticRecording.onNext(platform::rx::Unit{}); }

}  // namespace quorvo::record
