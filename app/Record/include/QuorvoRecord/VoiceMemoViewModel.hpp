#pragma once
// The on-device voice memo: asks for the microphone, records AAC at 12 kHz
// mono into Documents/<UUID>.m4a, publishes the input level every 0.05 s
// for the live meter, and on save stores the memo as a local recording row
// (a voice recording in the local database, labelled with the given name or
// "label.untitled", owned by the signed-in account), from which the library
// lists it.
//
// Inputs and outputs (publish subjects, no replay):
//   onRecord         (elapsed seconds, name): the first starts, the next stops and saves
//   recordingState   started / saved / error
//   onLevelsUpdate   the level, 0.05 … 1
//   onSaved          a finish has been handled (after every finish, saved or not)
//
// `saved` is published only for a memo whose file is whole and whose row is
// stored; a failed audio session, recorder, write or database publishes
// `error` (then `onSaved`). A memo the user abandons is removed with its file
// (`abandonRecording`). A call coming in pauses the recording (the system
// does); when it ends and the system says the app may go on, the memo
// records on, unless the user had paused it for the save prompt. When the
// app ends (the user quits it, the system terminates it) mid-memo, the memo
// is kept as a save without a name keeps it, with the time it recorded; a
// memo the process was killed in is kept at the next launch
// (RecordingsService::recoverUnreferencedVoiceFiles). Main thread only; the microphone-permission answer
// arrives on another thread and hops to main.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/av/AudioRecorder.hpp"
#include "platform/av/AudioSession.hpp"
#include "platform/concurrency/Timer.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/Unit.hpp"

namespace quorvo::record {

enum class VoiceRecordingState { started, saved, error };

class VoiceMemoViewModel : public std::enable_shared_from_this<VoiceMemoViewModel> {
public:
    using Record = std::pair<double, std::optional<std::string>>;

    static constexpr double startDelay = 0.1;
    static constexpr double levelInterval = 0.05;
    static constexpr std::string_view sessionFailedLine = "error crating recordingSession";

    /// The recorder's settings: MPEG-4 AAC, 12,000 Hz, one channel, high quality.
    static platform::av::AudioRecorderSettings recorderSettings();
    /// The meter's level for an average power in dB: (p + 40) / 40, kept
    /// within 0.05 … 1 (−38 dB and below 0.05, −20 dB 0.5, 0 dB and above 1).
    static double level(float averagePower);

    /// Made through `make` (the subscription holds the model weakly).
    static std::shared_ptr<VoiceMemoViewModel> make();

    platform::rx::PublishSubject<Record> onRecord;
    platform::rx::PublishSubject<platform::rx::Unit> onSaved;
    platform::rx::PublishSubject<double> onLevelsUpdate;
    platform::rx::PublishSubject<VoiceRecordingState> recordingState;
    platform::av::AudioSession* recordingSession = nullptr;
    std::shared_ptr<platform::av::AudioRecorder> recorder;
    std::shared_ptr<platform::Timer> levelTimer;
    std::optional<std::string> recordingName;
    /// Why the last recording could not be kept when its file could not be
    /// written (a full disk gives the platform's "not enough space" error);
    /// none after a refused microphone or session, and while all is well.
    std::optional<platform::Error> failure;
    platform::rx::DisposeBag disposeBag;

    /// Documents/<new upper-case UUID>.m4a; sets `recordingName`.
    virtual std::string newRecordingURL();
    virtual void requestPermissionAndRecord();
    virtual void startRecording();
    virtual void finishRecording(bool success, std::optional<std::string> name, double duration);
    /// The level timer's tick.
    virtual void updateLevels();
    /// The user leaves without saving: the recorder stops, the timer ends and
    /// the memo's file is removed. Nothing is published.
    void abandonRecording();
    /// The screen's pause for the save prompt, and its resume when the user
    /// cancels it; nothing without a recorder.
    void pauseRecording();
    void resumeRecording();

    virtual ~VoiceMemoViewModel() = default;

private:
    void subscribeToRecord();
    void observeInterruptions();
    /// The app's end (willTerminate) keeps a memo being recorded as a save
    /// without a name does.
    void observeTermination();
    void keepOnTermination();
    void interruptionEnded(bool shouldResume);
    /// The user paused the recording (the save prompt is open).
    bool pausedByUser_ = false;
    /// The saved memo's row; false when the database is not open or the insert failed.
    bool storeMemo(const std::string& id, const std::optional<std::string>& name, double duration);
};

}  // namespace quorvo::record
