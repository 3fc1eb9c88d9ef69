#pragma once
// The app's audio session (AVAudioSession.sharedInstance()): its category,
// activation and the device's output volume, which observers follow as the
// platform's key-value observation does (each change, with the new value,
// on the thread that made it).
//
// Steering (tests and the host): failNext() makes the next calls of an
// operation throw a given error (the "no audio" code -39, for example);
// setOutputVolume() is the person pressing the volume buttons; the record
// permission's status and the answer the next prompt gets are set with
// setRecordPermission() and setRecordPermissionAnswer(). The volume
// lives in the device profile. beginInterruption() is another party taking
// the audio (a phone call coming in, an alarm): as on the device, the
// session goes inactive, every player playing and recorder recording pauses
// where it is, and interruptionNotification (type began) is posted on the
// default centre; until endInterruption() a player does not play nor a
// recorder record. endInterruption() posts the notification (type ended,
// with the should-resume option when the other party says so); nothing
// resumes by itself. A call of the phone (system/Telephony.hpp) interrupts
// the session while it is connected, and its end ends the interruption with
// should-resume. A reset (new world) restores the defaults and drops faults,
// observers and an interruption.
//
//   auto& session = platform::av::AudioSession::sharedInstance();
//   session.setCategory(AudioSessionCategory::playback);   // throws platform::Error
//   session.setActive(true);
//   auto token = session.observeOutputVolume([](float v) { ... });
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/foundation/Error.hpp"

namespace platform::av {

enum class AudioSessionCategory { ambient, soloAmbient, playback, record, playAndRecord };

/// The microphone permission (AVAudioSession.RecordPermission).
enum class RecordPermission { undetermined, denied, granted };

/// The code of the session error "cannot play: no audio in this context".
inline constexpr long audioSessionErrorCodeNoAudio = -39;

/// `AVAudioSession.interruptionNotification` (object: none) and its
/// user-info keys: the type (an unsigned, AudioSessionInterruptionType) and,
/// when it ended, the options (an unsigned, interruptionOptionShouldResume).
inline constexpr std::string_view interruptionNotification = "AVAudioSessionInterruptionNotification";
inline constexpr std::string_view interruptionTypeKey = "AVAudioSessionInterruptionTypeKey";
inline constexpr std::string_view interruptionOptionKey = "AVAudioSessionInterruptionOptionKey";
enum class AudioSessionInterruptionType : unsigned { ended = 0, began = 1 };
inline constexpr unsigned interruptionOptionShouldResume = 1;

class AudioSession {
public:
    enum class Operation { setCategory, setActive };
    /// Keeps an observation alive; dropping it ends the observation.
    using Observation = std::shared_ptr<void>;

    static AudioSession& sharedInstance();

    void setCategory(AudioSessionCategory category);
    AudioSessionCategory category() const;
    void setActive(bool active);
    bool isActive() const;

    /// 0…1.
    float outputVolume() const;
    [[nodiscard]] Observation observeOutputVolume(std::function<void(float)> onChange);

    RecordPermission recordPermission() const;
    /// Undetermined: the user answers the prompt (the scripted answer, granted
    /// unless set; with no answer set and the system's prompts interactive,
    /// the user's answer to the "microphone" alert) and that becomes the status; otherwise the status answers
    /// at once. The response arrives on the shared pool, never on the caller's
    /// thread, as the device delivers it.
    void requestRecordPermission(std::function<void(bool granted)> response);

    // Steering.
    void setRecordPermission(RecordPermission permission);
    /// What the user answers the next prompts.
    void setRecordPermissionAnswer(bool granted);
    /// The next `times` calls of `operation` throw `error` (times < 0: all).
    void failNext(Operation operation, Error error, int times = 1);
    /// Sets the volume (clamped to 0…1) and tells the observers when it changed.
    void setOutputVolume(float volume);
    /// Another party takes the audio (see above); false when it already had it.
    bool beginInterruption();
    /// It gives the audio back; false when nothing was interrupted.
    bool endInterruption(bool shouldResume);
    bool isInterrupted() const;

    /// For this layer's players and recorders: `pause` runs (on the thread
    /// that began the interruption) when an interruption begins.
    [[nodiscard]] Observation observeInterruptionBegan(std::function<void()> pause);

    struct State;

private:
    AudioSession();
    std::shared_ptr<State> state_;
};

}  // namespace platform::av
