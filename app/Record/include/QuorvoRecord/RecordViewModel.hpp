#pragma once
// The record tab's view model: what comes between "record a call" and the
// dial of the recording line. Where the carrier needs it, the first three
// times, the conference-activation guide; then, the first three times, the
// merge reminder; after that the recording starts at once. The two counters
// live in standard user defaults under the main screen's keys, so both entry
// points count together. It also relays the choice screen's requests for the
// voice memo and the automatic-recording dialer. Main thread only; every
// output is emitted synchronously within the call that causes it.
//
//   auto model = std::make_shared<RecordViewModel>();
//   model->recordingStep.subscribe([](RecordViewModel::RecordingStep step) { ... });
//   model->recordTapped();
#include <optional>
#include <string_view>

#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/Unit.hpp"

namespace quorvo::record {

class RecordViewModel {
public:
    enum class RecordingStep { conferenceActivation, mergeReminder, startRecording };
    /// "conferenceActivation", "mergeReminder", "startRecording".
    static std::string_view rawValue(RecordingStep step);
    static std::optional<RecordingStep> recordingStepFromRaw(std::string_view raw);

    static constexpr std::string_view conferenceActivationCountKey = "MainViewController.ConferenceActivation";
    static constexpr std::string_view mergeReminderCountKey = "MainViewController.MergeReminderCountKey";

    platform::rx::PublishSubject<RecordingStep> recordingStep;
    platform::rx::PublishSubject<platform::rx::Unit> onShowVoiceRecording;
    platform::rx::PublishSubject<platform::rx::Unit> onShowAutomaticRecording;

    /// The call choice: emits exactly one step.
    void recordTapped();
    /// The automatic-recording choice: emits `onShowAutomaticRecording`.
    void automaticRecordingTapped();

    /// The step a record tap leads to, counting it: the guide while its
    /// count is at most 2 on a carrier that needs it, else the merge step.
    static RecordingStep nextRecordingStep();
    /// The reminder while its count is at most 2 (the first reports
    /// "event_first_recording_initiated"), else the start.
    static RecordingStep mergeReminderStep();
};

}  // namespace quorvo::record
