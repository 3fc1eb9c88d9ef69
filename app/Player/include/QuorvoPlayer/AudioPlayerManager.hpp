#pragma once
// The one playback engine of the app. It owns the platform audio player of
// the recording that is loaded, the call that recording belongs to, and a
// state of four values, and posts "audioStateChanged" (object: the manager,
// user info "state": the raw value of the new state) whenever an operation
// changes that state, never when it stays. Views that move the position
// post "currentTimeChanged" (object: the manager) themselves.
//
//   auto engine = AudioPlayerManager::shared();
//   engine->call = call;          // the recording being played
//   engine->load(fileURL);        // loads and plays
//
// Loading without a URL or from a file that cannot be played stops and
// clears the player and the call without a word; a session that cannot be
// set up keeps the earlier player (stopped) and shows a banner. The state
// starts idle and never returns to it. When the session ends (logout, or
// the server ending it) the recording stops and the engine lets go of it,
// its call and the lock screen's information: the next user of the phone
// hears and sees nothing of it. An interruption of the audio session (a
// call coming in) pauses the recording, as the system paused its player;
// it stays paused when the interruption ends. Play while the session is
// taken changes nothing. Main thread only; the shared instance is
// dropped by a world reset.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/CallList.hpp"
#include "platform/av/AudioPlayer.hpp"
#include "platform/foundation/URL.hpp"

namespace quorvo::player {

enum class AudioPlayerState { idle, playing, paused, finishedPlaying };

/// "idle", "playing", "paused", "finishedPlaying".
std::string_view rawValue(AudioPlayerState state);

inline constexpr std::string_view audioStateChangedNotification = "audioStateChanged";
inline constexpr std::string_view currentTimeChangedNotification = "currentTimeChanged";
/// The user-info key of the state notification.
inline constexpr std::string_view audioStateKey = "state";

class AudioPlayerManager : public platform::av::AudioPlayerDelegate,
                           public std::enable_shared_from_this<AudioPlayerManager> {
public:
    static std::shared_ptr<AudioPlayerManager> shared();

    /// The platform player of the loaded file.
    std::shared_ptr<platform::av::AudioPlayer> player;
    /// The recording being played; set by the caller before loading.
    std::optional<sdk::Call> call;
    /// The calls the recordings list shows (written by the lists, shared with
    /// the list that shows them: never changed in place).
    sdk::CallList callList;
    /// The file of the last successful load.
    std::optional<platform::URL> fileUrl;

    AudioPlayerState state() const noexcept { return state_; }

    void load(const std::optional<platform::URL>& url);
    void play();
    void pause();
    void stop();
    /// Stops and lets go of the player and the call (the recording was
    /// closed or deleted); the lock screen shows nothing of it any more.
    void unload();
    /// Fills the lock screen's now-playing information (empty when finished).
    void publishNowPlayingInfo();
    /// The call's creation date (long date, short time, current locale), or "".
    std::string formattedDate() const;
    /// The same for any call.
    static std::string formattedDate(const sdk::Call& call);

    void audioPlayerDidFinishPlaying(platform::av::AudioPlayer& player, bool successfully) override;
    void audioPlayerDecodeErrorDidOccur(platform::av::AudioPlayer& player,
                                        const std::optional<platform::Error>& error) override;

private:
    template <class Operation>
    void perform(Operation operation, AudioPlayerState state, std::string_view noPlayerText);
    void notifyStateChange(AudioPlayerState previous);
    void sessionEnded();
    /// Drops the player and the call, and clears the lock screen.
    void letGo();
    void interruptionBegan();
    void handleDecodeError(const std::optional<platform::Error>& error);

    AudioPlayerState state_ = AudioPlayerState::idle;
};

/// A sound effect of the playback subsystem: a type without members that
/// nothing creates.
class SoundEffect {
public:
    SoundEffect() = delete;
};

}  // namespace quorvo::player
