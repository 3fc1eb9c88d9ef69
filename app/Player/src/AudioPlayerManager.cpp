/*
 * Holds the app's one loaded recording, its player and call, and keeps a playback state that views
 * follow by notification. load() makes a player and starts it; play(), pause() and stop() act on
 * the player first, then change state_ and post the change. Observers may call straight back into
 * these methods, which is why state_ is set before the post and an unchanged state is not posted.
 * A deleted session and an audio interruption also end in these same calls.
 */
#include "QuorvoPlayer/AudioPlayerManager.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "platform/av/AudioSession.hpp"
#include "platform/av/NowPlayingInfoCenter.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/SharedInstance.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Image.hpp"

namespace quorvo::player {

using AVPlayer = platform::av::AudioPlayer;

namespace {

platform::SharedInstance<AudioPlayerManager> sharedManager("quorvo.player.AudioPlayerManager");

// The one audio session error for which load() shows its own banner instead of the general error.
constexpr long noAudioSessionCode = platform::av::audioSessionErrorCodeNoAudio;

}  // namespace

// These strings are what the state notification carries and what its observers compare with. The
// switch has no default, so a compiler can warn when a new state lacks a case; the last return
// covers a value outside the enum.
std::string_view rawValue(AudioPlayerState state) {
    switch (state) {
        case AudioPlayerState::idle: return "idle";
        case AudioPlayerState::playing: return "playing";
        case AudioPlayerState::paused: return "paused";
        case AudioPlayerState::finishedPlaying: return "finishedPlaying";
    }
    return "idle";
}

// The observers are added inside the factory, so they are registered once with the instance and
// not on each call. They capture it weakly, so they do not keep it alive. Of the interruption
// notifications just "began" is acted on: when one ends, playback does not resume by itself.
std::shared_ptr<AudioPlayerManager> AudioPlayerManager::shared() {
    return sharedManager.get([] {
        auto manager = std::make_shared<AudioPlayerManager>();
        std::weak_ptr<AudioPlayerManager> weak = manager;
        platform::NotificationCenter::defaultCenter()->addObserver(
            manager, std::string(sdk::NotificationSessionDeleted), nullptr, [weak](const platform::Notification&) {
                if (auto self = weak.lock()) self->sessionEnded();
            });
        platform::NotificationCenter::defaultCenter()->addObserver(
            manager, std::string(platform::av::interruptionNotification), nullptr,
            [weak](const platform::Notification& notification) {
                const auto* type = notification.userInfoValue<unsigned>(platform::av::interruptionTypeKey);
                if (!type || *type != static_cast<unsigned>(platform::av::AudioSessionInterruptionType::began)) return;
                if (auto self = weak.lock()) self->interruptionBegan();
            });
        return manager;
    });
}

// Leaves state_, fileUrl and callList as they are. Callers stop the player first, because stop()
// does nothing once the player is gone.
void AudioPlayerManager::letGo() {
    player.reset();
    call.reset();
    // The lock screen keeps what was published last, stopped or not.
    platform::av::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(platform::av::NowPlayingInfo{});
}

// stop() comes first, while there is still a player, so that observers hear "finishedPlaying"
// before the player and call are dropped.
void AudioPlayerManager::unload() {
    stop();
    letGo();
}

// Goes further than unload(): the file and the call list go too, so nothing of the ended session
// stays loaded. Testing for a player here just avoids the console line stop() prints without one.
void AudioPlayerManager::sessionEnded() {
    if (player) stop();
    letGo();
    fileUrl.reset();
    callList = sdk::CallList();
}

// pause() is still needed though the sound has already stopped, because it is what changes state_
// and tells the views. A paused or finished recording keeps its state.
void AudioPlayerManager::interruptionBegan() {
    // The system has paused the player (a call came in): the views show it
    // paused, and the user plays it on when they want to.
    if (player && state_ == AudioPlayerState::playing) pause();
}

// Makes the new player before touching the old one, then activates the audio session, and stores
// the file and player once both have worked. It does not set `call`, but an unplayable or missing
// file clears it. When the session fails, the previous player is stopped and stays loaded, and
// fileUrl keeps its old value.
void AudioPlayerManager::load(const std::optional<platform::URL>& url) {
    std::shared_ptr<AVPlayer> loaded;
    if (url) {
        try {
            loaded = AVPlayer::make(*url);
        } catch (const platform::Error&) {
            // An unplayable file is treated like no file: stopped and cleared quietly.
        }
    }
    if (!loaded) {
        // stop() needs the old player to act on and to post the change, so it comes before the
        // reset.
        stop();
        player.reset();
        call.reset();
        return;
    }
    try {
        auto& session = platform::av::AudioSession::sharedInstance();
        session.setCategory(platform::av::AudioSessionCategory::playback);
        session.setActive(true);
    } catch (const platform::Error& error) {
        stop();
        platform::console::print("[AudioPlayer] Failed to load audio: " + error.description());
        if (error.code() == noAudioSessionCode) {
            ui::AlertManager::shared().showBanner(
                ui::localize("text.recording_no_audio", ui::appDisplayName(), ui::localized("label.merge_calls")));
        } else {
            ui::AlertManager::shared().showError(error);
        }
        return;
    }
    fileUrl = url;
    player = std::move(loaded);
    // Has to be set before playback starts, or a later change of rate has no effect.
    player->enableRate = true;
    // A weak reference, as the manager owns the player and a strong one back would keep both alive
    // for good.
    player->delegate = weak_from_this();
    play();
}

void AudioPlayerManager::play() {
    if (!player) {
        platform::console::print("PLAY - There is no active player");
        return;
    }
    // A failed start returns before state_ changes, so no view is told that something plays. This
    // is why play() does not go through perform(), whose operation cannot report failure.
    if (!player->play()) {
        // The session is taken (a call): nothing sounds, so nothing is shown playing.
        platform::console::print("PLAY - The player could not start");
        return;
    }
    const auto previous = state_;
    // Set before the post because observers call play() again from inside it: that inner call then
    // sees playing as its previous state and posts nothing. In the other order the two would call
    // each other without end.
    state_ = AudioPlayerState::playing;
    notifyStateChange(previous);
}

// The shared body of pause() and stop(): act on the player, change the state, then post, so
// observers find the player already paused or stopped. Without a player it prints the given line
// and leaves the state alone.
template <class Operation>
void AudioPlayerManager::perform(Operation operation, AudioPlayerState state, std::string_view noPlayerText) {
    if (!player) {
        platform::console::print(noPlayerText);
        return;
    }
    operation(*player);
    const auto previous = state_;
    state_ = state;
    notifyStateChange(previous);
}

void AudioPlayerManager::pause() {
    perform([](AVPlayer& p) { p.pause(); }, AudioPlayerState::paused, "PAUSE - There is no active player");
}

// The state is "finishedPlaying" both for a recording that ran to its end and for one stopped
// early, so observers cannot tell the two apart.
void AudioPlayerManager::stop() {
    perform([](AVPlayer& p) { p.stop(); }, AudioPlayerState::finishedPlaying, "STOP - There is no active player");
}

// Compares with the state from before the change: paused to paused is silent, playing to paused
// posts "paused".
void AudioPlayerManager::notifyStateChange(AudioPlayerState previous) {
    if (previous == state_) return;
    platform::NotificationCenter::defaultCenter()->post(
        std::string(audioStateChangedNotification), this,
        {{std::string(audioStateKey), std::string(rawValue(state_))}});
}

// The success flag is ignored, so playback that ended badly is treated like a normal end.
void AudioPlayerManager::audioPlayerDidFinishPlaying(AVPlayer&, bool) { shared()->stop(); }

void AudioPlayerManager::audioPlayerDecodeErrorDidOccur(AVPlayer&, const std::optional<platform::Error>& error) {
    handleDecodeError(error);
}

// Pauses instead of unloading, so the player and call stay loaded behind the banner. Without an
// error object a fixed English text is shown.
void AudioPlayerManager::handleDecodeError(const std::optional<platform::Error>& error) {
    pause();
    ui::AlertManager::shared().showBanner(error ? error->localizedDescription() : "Error decoding the audio");
}

// Writes the system's now playing entry from the state at the time of the call, so the elapsed
// time is a snapshot. A finished recording clears the entry instead. An absent or empty label
// becomes the untitled text, not the date the bar shows.
void AudioPlayerManager::publishNowPlayingInfo() {
    auto& center = platform::av::NowPlayingInfoCenter::defaultCenter();
    if (state_ == AudioPlayerState::finishedPlaying) {
        center.setNowPlayingInfo(platform::av::NowPlayingInfo{});
        return;
    }
    const std::string title =
        call && call->label && !call->label->empty() ? *call->label : ui::localized("label.untitled_recording");
    platform::av::NowPlayingInfo info;
    info[std::string(platform::av::MPMediaItemPropertyTitle)] = title;
    info[std::string(platform::av::MPMediaItemPropertyArtist)] = ui::appDisplayName();
    info[std::string(platform::av::MPNowPlayingInfoPropertyElapsedPlaybackTime)] = player ? player->currentTime() : 0.0;
    info[std::string(platform::av::MPMediaItemPropertyPlaybackDuration)] = player ? player->duration() : 0.01;
    info[std::string(platform::av::MPMediaItemPropertyArtwork)] = platform::av::MediaItemArtwork(
        {1024, 1024}, [](platform::ui::Size) { return platform::ui::Image::named("AlbumArt").value_or(platform::ui::Image()); });
    center.setNowPlayingInfo(std::move(info));
}

std::string AudioPlayerManager::formattedDate() const { return call ? formattedDate(*call) : std::string(); }

// Makes a formatter on each call, so a changed device locale shows in the next text. The date is
// in the long style and the time in the short one.
std::string AudioPlayerManager::formattedDate(const sdk::Call& call) {
    platform::DateFormatter formatter;
    formatter.setLocale(platform::Locale::current());
    formatter.setDateStyle(platform::DateFormatter::Style::long_);
    formatter.setTimeStyle(platform::DateFormatter::Style::short_);
    return formatter.string(call.created);
}

}  // namespace quorvo::player
