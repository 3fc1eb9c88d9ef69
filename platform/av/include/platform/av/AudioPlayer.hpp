#pragma once
// The audio player of one local file (AVAudioPlayer). The file is decoded
// with FFmpeg but nothing is sounded: while playing, the position advances
// with the platform clock times the rate, the decoder follows it (so the
// meters measure the samples that would be heard, and damaged data is
// found where playback reaches it), and the end of the file and decode
// errors reach the delegate on the main executor.
//
//   auto player = platform::av::AudioPlayer::make(url);   // throws platform::Error
//   player->delegate = self;                              // weak
//   player->enableRate = true; player->setRate(1.5F);
//   player->play();
//
// Creation fails for a missing file, a file that is not audio, or audio
// without a single decodable frame (the codes of AudioFile.hpp). Seeking is
// clamped to 0…duration. Main thread only.
//
// Steering: failNextCreation() makes the next make() throw;
// failDecoding(at:) makes every player created afterwards meet a decode
// error when playback reaches that position. A reset clears both.
#include <cstddef>
#include <memory>
#include <optional>

#include "platform/foundation/Error.hpp"
#include "platform/foundation/URL.hpp"

namespace platform::av {

class AudioPlayer;

class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AudioPlayer& player, bool successfully) {}
    virtual void audioPlayerDecodeErrorDidOccur(AudioPlayer& player, const std::optional<Error>& error) {}
};

class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
public:
    /// `AVAudioPlayer(contentsOf:)`; throws platform::Error.
    static std::shared_ptr<AudioPlayer> make(const URL& url);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    const URL& url() const noexcept;
    std::size_t numberOfChannels() const noexcept;
    /// Seconds, as the file states.
    double duration() const noexcept;

    bool prepareToPlay();
    /// Starts or resumes from currentTime(); true, or false (nothing starts)
    /// while the session is interrupted (AudioSession.hpp), which also
    /// pauses it.
    bool play();
    /// Stops where it is.
    void pause();
    /// Stops where it is (the position stays, as on the platform).
    void stop();
    bool isPlaying() const noexcept;

    /// The position in seconds.
    double currentTime() const;
    /// Moves the position, clamped to 0…duration.
    void setCurrentTime(double seconds);

    /// Must be switched on before rate() takes effect.
    bool enableRate = false;
    float rate() const noexcept;
    /// 0.5…2 (clamped).
    void setRate(float rate);

    bool isMeteringEnabled = false;
    /// Measures the samples played since the last call.
    void updateMeters();
    /// dBFS (−160…0) of the samples measured by the last updateMeters().
    float averagePower(std::size_t channel) const;
    float peakPower(std::size_t channel) const;

    std::weak_ptr<AudioPlayerDelegate> delegate;

    // Steering.
    static void failNextCreation(Error error);
    /// Players created from now on meet a decode error (`error`, or none)
    /// when playback reaches `seconds`.
    static void failDecoding(double seconds, std::optional<Error> error);

    struct Impl;

private:
    AudioPlayer();
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::av
