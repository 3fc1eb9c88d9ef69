#pragma once
// What comes between the user's "record a call" and the call to the
// recording line: for users placed in China (`isChineseCarrier`) the first
// three times the conference-activation guide, for everybody the first three
// times the merge reminder, after that the recording starts at once. It also
// relays the choice screen's requests for the voice-memo recorder and for
// automatic call recording. It draws nothing: the record coordinator
// presents the screens and dials.
//
//   RecordViewModel model;
//   model.recordingStep.subscribe([](RecordViewModel::RecordingStep step) { ... }).disposed(bag);
//   model.recordTapped();   // exactly one step, synchronously
//
// Counters live in the standard user defaults (shared with the main
// screen): "MainViewController.ConferenceActivation" and
// "MainViewController.MergeReminderCountKey"; they only grow.
// Threading: main queue; every stream emits within the call.
#include <array>
#include <string_view>
#include <utility>

#include "platform/foundation/RawRepresentable.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/Unit.hpp"

namespace quorvo::record {

class RecordViewModel {
public:
    enum class RecordingStep { conferenceActivation, mergeReminder, startRecording };

    static constexpr std::string_view conferenceActivationCountKey = "MainViewController.ConferenceActivation";
    static constexpr std::string_view mergeReminderCountKey = "MainViewController.MergeReminderCountKey";
    /// Each guide is shown while its stored count is at most this.
    static constexpr long timesShown = 2;

    /// The next step of a recording start (no replay).
    platform::rx::PublishSubject<RecordingStep> recordingStep;
    /// The choice screen asks for the voice-memo recorder.
    platform::rx::PublishSubject<platform::rx::Unit> onShowVoiceRecording;
    /// The user asked for automatic call recording.
    platform::rx::PublishSubject<platform::rx::Unit> onShowAutomaticRecording;

    /// Emits exactly one step (see the opening comment).
    void recordTapped();
    void automaticRecordingTapped();
};

}  // namespace quorvo::record

template <>
struct platform::RawRepresentable<quorvo::record::RecordViewModel::RecordingStep> {
    using Step = quorvo::record::RecordViewModel::RecordingStep;
    static constexpr std::array<std::pair<Step, std::string_view>, 3> cases{{
        {Step::conferenceActivation, "conferenceActivation"},
        {Step::mergeReminder, "mergeReminder"},
        {Step::startRecording, "startRecording"},
    }};
};
