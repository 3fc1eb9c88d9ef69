#include "QuorvoRecord/RecordViewModel.hpp"

#include <cstdint>

#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace quorvo::record {

namespace {

void store(std::int64_t value, std::string_view key) {
    platform::UserDefaults::standard()->set(platform::PropertyList(value), key);
}

}  // namespace

std::string_view RecordViewModel::rawValue(RecordingStep step) {
    switch (step) {
        case RecordingStep::conferenceActivation: return "conferenceActivation";
        case RecordingStep::mergeReminder: return "mergeReminder";
        case RecordingStep::startRecording: return "startRecording";
    }
    return {};
}

std::optional<RecordViewModel::RecordingStep> RecordViewModel::recordingStepFromRaw(std::string_view raw) {
    for (auto step : {RecordingStep::conferenceActivation, RecordingStep::mergeReminder, RecordingStep::startRecording}) {
        if (rawValue(step) == raw) return step;
    }
    return std::nullopt;
}

void RecordViewModel::recordTapped() { recordingStep.onNext(nextRecordingStep()); }

void RecordViewModel::automaticRecordingTapped() { onShowAutomaticRecording.onNext({}); }

RecordViewModel::RecordingStep RecordViewModel::nextRecordingStep() {
    const auto count = platform::UserDefaults::standard()->integer(conferenceActivationCountKey);
    if (count > 2 || !managers::isChineseCarrier()) return mergeReminderStep();
    store(count + 1, conferenceActivationCountKey);
    return RecordingStep::conferenceActivation;
}

RecordViewModel::RecordingStep RecordViewModel::mergeReminderStep() {
    const auto count = platform::UserDefaults::standard()->integer(mergeReminderCountKey);
    if (count > 2) return RecordingStep::startRecording;
    store(count + 1, mergeReminderCountKey);
    if (count == 0) managers::AnalyticsManager::shared()->trackEvent(managers::AnalyticsEvent::firstRecording);
    return RecordingStep::mergeReminder;
}

}  // namespace quorvo::record
