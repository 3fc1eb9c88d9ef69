/*
 * Holds the program's shared audio session: its category and active flag, the microphone
 * permission, interruptions, and the callbacks that react to volume changes and interruptions. The
 * data sits in one State behind one mutex, except the output volume, which lives in the device
 * profile. Calls that run callbacks copy them under the mutex and invoke them after releasing it,
 * because a callback may come back into the session. Phone calls drive the interruption pair, and
 * tests or tools can script faults and permission answers that the ordinary calls then meet.
 */
#include "platform/av/AudioSession.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <vector>

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/core/PermissionPrompts.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/system/Telephony.hpp"
#include "platform/foundation/KeptPermission.hpp"

namespace platform::av {
namespace {

// The 3 here and the 3 in State::recordPermission go together: a new permission value needs a row
// here and both counts raised.
constexpr KeptNames<RecordPermission, 3> permissionNames{{
    {RecordPermission::undetermined, "undetermined"},
    {RecordPermission::granted, "granted"},
    {RecordPermission::denied, "denied"},
}};

}  // namespace

// Shared by pointer, so that the reset hook, pending permission answers and observation handles
// refer to the state and not to the session object. The mutex is not recursive: a method that
// locks it must not be called with it held.
struct AudioSession::State {
    struct Fault {
        Error error;
        // Failures still to give. A negative count is never decremented, so that fault lasts until
        // failNext() with 0 or a reset removes it.
        int remaining;
    };
    std::mutex mutex;
    AudioSessionCategory category = AudioSessionCategory::soloAmbient;
    bool active = false;
    std::map<Operation, Fault> faults;
    // Shared by both callback maps and left alone by reset(), so a handle from before a reset
    // cannot erase a callback registered after it.
    std::uint64_t nextObserver = 0;
    // Held by shared_ptr so that a callback copied out for a call stays alive even if its handle
    // is dropped meanwhile.
    std::map<std::uint64_t, std::shared_ptr<std::function<void(float)>>> observers;
    std::map<std::uint64_t, std::shared_ptr<std::function<void()>>> pausers;
    bool interrupted = false;
    /// The device keeps the user's answer in the container, so that the next
    /// launch does not ask again.
    KeptStatus<RecordPermission, 3> recordPermission{"AVAudioSession", permissionNames, RecordPermission::undetermined,
                                                     RecordPermission::undetermined};
    // What a request settles on when no prompt takes it; it has no effect once the permission is
    // determined.
    bool recordPermissionAnswer = true;
    /// An answer was set: prompts take it even when interactive.
    bool recordPermissionAnswerScripted = false;

    void reset() {
        std::lock_guard lock(mutex);
        category = AudioSessionCategory::soloAmbient;
        active = false;
        // A reset is a device erased: the kept answer goes too.
        recordPermission.forget();
        recordPermissionAnswer = true;
        recordPermissionAnswerScripted = false;
        faults.clear();
        observers.clear();
        pausers.clear();
        interrupted = false;
    }
    /// The answer of the current container (the mutex held).
    RecordPermission& permissionLocked() { return recordPermission.current(); }
    void setPermissionLocked(RecordPermission permission) { recordPermission.keep(permission); }
    // Takes the mutex itself, so callers run it before their own lock, and before changing
    // anything: a faulted call leaves the state as it was. With a count of 2, the first call
    // leaves 1, the second reaches 0 and erases the entry, and the third passes.
    void throwIfFaulted(Operation operation) {
        std::lock_guard lock(mutex);
        auto it = faults.find(operation);
        if (it == faults.end()) return;
        // Copied out first, since the erase below destroys the stored error.
        Error error = it->second.error;
        if (it->second.remaining > 0 && --it->second.remaining == 0) faults.erase(it);
        throw error;
    }
};

AudioSession::AudioSession() : state_(std::make_shared<State>()) {
    registerResetHook("platform.av.AudioSession", [state = state_] { state->reset(); });
    // A call the phone places or takes has the audio while it is connected;
    // when it ends the app may play on.
    system::Telephony::setCallAudioHandler([this](bool callHoldsAudio) {
        if (callHoldsAudio) {
            beginInterruption();
        } else {
            endInterruption(true);
        }
    });
}

AudioSession& AudioSession::sharedInstance() {
    static AudioSession session;
    return session;
}

void AudioSession::setCategory(AudioSessionCategory category) {
    state_->throwIfFaulted(Operation::setCategory);
    std::lock_guard lock(state_->mutex);
    state_->category = category;
}

AudioSessionCategory AudioSession::category() const {
    std::lock_guard lock(state_->mutex);
    return state_->category;
}

void AudioSession::setActive(bool active) {
    state_->throwIfFaulted(Operation::setActive);
    std::lock_guard lock(state_->mutex);
    state_->active = active;
}

bool AudioSession::isActive() const {
    std::lock_guard lock(state_->mutex);
    return state_->active;
}

float AudioSession::outputVolume() const {
    return readDeviceProfile([](const DeviceProfile& p) { return p.outputVolume; });
}

AudioSession::Observation AudioSession::observeOutputVolume(std::function<void(float)> onChange) {
    std::lock_guard lock(state_->mutex);
    const auto id = state_->nextObserver++;
    state_->observers[id] = std::make_shared<std::function<void(float)>>(std::move(onChange));
    std::weak_ptr<State> weak = state_;
    // A shared_ptr runs its deleter even for a null pointer, so dropping the last copy of the
    // handle unregisters the callback. The weak pointer keeps a handle from prolonging the state's
    // life.
    return std::shared_ptr<void>(nullptr, [weak, id](void*) {
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            state->observers.erase(id);
        }
    });
}

AudioSession::Observation AudioSession::observeInterruptionBegan(std::function<void()> pause) {
    std::lock_guard lock(state_->mutex);
    const auto id = state_->nextObserver++;
    state_->pausers[id] = std::make_shared<std::function<void()>>(std::move(pause));
    std::weak_ptr<State> weak = state_;
    return std::shared_ptr<void>(nullptr, [weak, id](void*) {
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            state->pausers.erase(id);
        }
    });
}

// Returns false, calling nobody, when an interruption is already under way, so overlapping causes
// pause and notify once.
bool AudioSession::beginInterruption() {
    std::vector<std::shared_ptr<std::function<void()>>> pausers;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->interrupted) return false;
        // Set before the pausers run: from here AudioRecorder::record() refuses to start.
        state_->interrupted = true;
        state_->active = false;
        for (auto& [id, pause] : state_->pausers) pausers.push_back(pause);
    }
    // Pausers come before the notification, so its receivers find recorders already paused. The
    // mutex is free, as a pauser may query the session or drop its handle, which locks it.
    for (auto& pause : pausers) (*pause)();
    NotificationCenter::defaultCenter()->post(
        std::string(interruptionNotification), nullptr,
        {{std::string(interruptionTypeKey), static_cast<unsigned>(AudioSessionInterruptionType::began)}});
    return true;
}

// Clears only the flag. The session stays inactive and paused recorders stay paused until the app
// calls setActive() and record() again.
bool AudioSession::endInterruption(bool shouldResume) {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->interrupted) return false;
        state_->interrupted = false;
    }
    NotificationCenter::defaultCenter()->post(
        std::string(interruptionNotification), nullptr,
        {{std::string(interruptionTypeKey), static_cast<unsigned>(AudioSessionInterruptionType::ended)},
         {std::string(interruptionOptionKey), shouldResume ? interruptionOptionShouldResume : 0U}});
    return true;
}

bool AudioSession::isInterrupted() const {
    std::lock_guard lock(state_->mutex);
    return state_->interrupted;
}

RecordPermission AudioSession::recordPermission() const {
    std::lock_guard lock(state_->mutex);
    return state_->permissionLocked();
}

void AudioSession::requestRecordPermission(std::function<void(bool granted)> response) {
    bool prompting = false;
    {
        std::lock_guard lock(state_->mutex);
        prompting = state_->permissionLocked() == RecordPermission::undetermined && !state_->recordPermissionAnswerScripted;
    }
    // Without a scripted answer the user answers the system alert (when the
    // prompts are interactive).
    auto state = state_;
    // Asked with the mutex released, because the answer handler locks it. When ask() returns
    // false, the request is settled below instead.
    if (prompting &&
        PermissionPrompts::ask({"microphone", "Allow access to the microphone?",
                                "The microphone records your voice memos.",
                                {{"Don\u2019t Allow", PermissionAnswer::deny}, {"OK", PermissionAnswer::allow}}},
                               [state, response](PermissionAnswer answer) {
                                   const bool granted = answer == PermissionAnswer::allow;
                                   {
                                       std::lock_guard lock(state->mutex);
                                       state->setPermissionLocked(granted ? RecordPermission::granted
                                                                          : RecordPermission::denied);
                                   }
                                   // The response runs on a global queue on both paths, so it
                                   // never runs under the mutex.
                                   DispatchQueue::global().async([response, granted] {
                                       if (response) response(granted);
                                   });
                               })) {
        return;
    }
    bool granted = false;
    {
        std::lock_guard lock(state_->mutex);
        // Checked again under a new lock; an answer already kept stands. With nothing scripted,
        // undetermined becomes granted, as recordPermissionAnswer starts true.
        if (state_->permissionLocked() == RecordPermission::undetermined) {
            state_->setPermissionLocked(state_->recordPermissionAnswer ? RecordPermission::granted
                                                                       : RecordPermission::denied);
        }
        granted = state_->recordPermission.current() == RecordPermission::granted;
    }
    DispatchQueue::global().async([response = std::move(response), granted] {
        if (response) response(granted);
    });
}

void AudioSession::setRecordPermission(RecordPermission permission) {
    std::lock_guard lock(state_->mutex);
    state_->setPermissionLocked(permission);
}

// Leaves the current permission alone. After false, a request made while undetermined shows no
// prompt and ends denied.
void AudioSession::setRecordPermissionAnswer(bool granted) {
    std::lock_guard lock(state_->mutex);
    state_->recordPermissionAnswer = granted;
    state_->recordPermissionAnswerScripted = true;
}

void AudioSession::failNext(Operation operation, Error error, int times) {
    std::lock_guard lock(state_->mutex);
    if (times == 0) {
        state_->faults.erase(operation);
        return;
    }
    state_->faults.insert_or_assign(operation, State::Fault{std::move(error), times});
}

void AudioSession::setOutputVolume(float volume) {
    volume = std::clamp(volume, 0.0F, 1.0F);
    bool changed = false;
    updateDeviceProfile([&](DeviceProfile& p) {
        // Compared before the assignment and after the clamp: setting 1.4 when the volume is 1.0
        // changes nothing, and no observer is called.
        changed = p.outputVolume != volume;
        p.outputVolume = volume;
    });
    if (!changed) return;
    std::vector<std::shared_ptr<std::function<void(float)>>> observers;
    {
        std::lock_guard lock(state_->mutex);
        for (auto& [id, observer] : state_->observers) observers.push_back(observer);
    }
    for (auto& observer : observers) (*observer)(volume);
}

}  // namespace platform::av
