/*
 * Simulates playback against the clock: the position is worked out from an anchor (a position, a
 * time and a rate), and decoded samples go to the level meters, not to an output. play() sets the
 * anchor and starts two timers, one for the end of the file and one that repeatedly decodes up to
 * the current position so that decode errors surface. Both hand their work to the main queue,
 * where the delegate is told. Seeking and rate changes move the anchor and call play() again to
 * renew the timers. Failures can be planted in advance through a shared, locked record.
 */
#include "platform/av/AudioPlayer.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "FFmpegDecoder.hpp"
#include "platform/av/AudioSession.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/TimerHandle.hpp"
#include "platform/core/ResetHooks.hpp"

namespace platform::av {

namespace {

// How often (in clock time) a playing player decodes up to its position.
constexpr double pumpInterval = 0.25;
// Floor of the meter scale in decibels, also reported before the first updateMeters() and for a
// channel that does not exist.
constexpr float silencePower = -160.0F;

// The two entries differ in lifetime: nextCreation is used up by the next make(), while decoding
// stays set and is copied into each player made until a reset clears it.
struct Faults {
    std::mutex mutex;
    std::optional<Error> nextCreation;
    std::optional<std::pair<double, std::optional<Error>>> decoding;
};

// Created on first use and not destroyed, so the pointer held by the reset hook stays valid for
// the life of the process.
Faults& faults() {
    static Faults* f = [] {
        auto* created = new Faults;
        registerResetHook("platform.av.AudioPlayer.faults", [created] {
            std::lock_guard lock(created->mutex);
            created->nextCreation.reset();
            created->decoding.reset();
        });
        return created;
    }();
    return *f;
}

// Full scale (1.0) is 0 dB and half of it is 20 * log10(0.5), about -6 dB. The negated test sends
// zero and NaN to the floor before the logarithm; louder than full scale is cut to 0.
float decibels(double amplitude) {
    if (!(amplitude > 0)) return silencePower;
    return std::clamp(static_cast<float>(20.0 * std::log10(amplitude)), silencePower, 0.0F);
}

}  // namespace

struct AudioPlayer::Impl {
    std::optional<URL> url;
    std::unique_ptr<detail::FFmpegDecoder> decoder;
    double duration = 0;
    bool playing = false;
    bool decoderEnded = false;
    // While paused this is the position itself; while playing it is the position at anchorTime,
    // from which the present one is computed.
    double anchorPosition = 0;
    Clock::time_point anchorTime{};
    float rate = 1;
    TimerHandle endTimer;
    TimerHandle pumpTimer;
    // The outer optional says whether a failure is planted, the number is the position in seconds
    // at which it strikes, and the inner optional is the error to report, which may be absent.
    std::optional<std::pair<double, std::optional<Error>>> decodeFault;
    // Meter sums since the last updateMeters(), and its results.
    std::vector<double> sumSquares, peaks;
    std::size_t meteredFrames = 0;
    std::vector<float> average, peak;
    // Decoded frames beyond the metered position, and where they start.
    std::vector<std::vector<float>> carry;
    double carryStart = 0;
    // The rate in effect since the anchor.
    double anchorRate = 1;
    // An interruption of the session pauses the player.
    AudioSession::Observation interruption;

    double effectiveRate(const AudioPlayer& p) const { return p.enableRate ? rate : 1.0; }
    // With an anchor of 10 s, 4 s elapsed and a rate of 1.5 this gives 16 s. The minimum holds the
    // answer at the duration when the end timer's work has not yet run.
    double position(const AudioPlayer& p) const {
        if (!playing) return anchorPosition;
        const double elapsed = Clock::toSeconds(Clock::now() - anchorTime);
        return std::min(duration, anchorPosition + elapsed * anchorRate);
    }
    void cancelTimers() {
        endTimer.cancel();
        pumpTimer.cancel();
    }
};

AudioPlayer::AudioPlayer() : impl_(std::make_unique<Impl>()) {}

AudioPlayer::~AudioPlayer() { impl_->cancelTimers(); }

std::shared_ptr<AudioPlayer> AudioPlayer::make(const URL& url) {
    {
        auto& f = faults();
        std::lock_guard lock(f.mutex);
        if (f.nextCreation) {
            Error error = *f.nextCreation;
            f.nextCreation.reset();
            throw error;
        }
    }
    auto decoder = detail::FFmpegDecoder::open(url.path());
    if (!decoder) throw decoder.error();
    // A file is playable when it yields at least one frame.
    bool sawFrames = false;
    // A step may bring no frames without being the end, so the probe goes on until frames arrive
    // or the file ends.
    while (!sawFrames) {
        auto step = (*decoder)->next([&](const float* const*, int frames) { sawFrames = frames > 0; });
        if (!step) throw step.error();
        if (*step == detail::FFmpegDecoder::Step::end) break;
    }
    const double duration = (*decoder)->durationSeconds();
    if (!sawFrames || !(duration > 0)) {
        throw detail::audioError(detail::status::invalidFile, "The file holds no audio frames.");
    }
    // The probe has used up the first block; without the rewind, metering would miss the start of
    // the file.
    if (auto rewound = (*decoder)->seek(0); !rewound) throw rewound.error();

    std::shared_ptr<AudioPlayer> player(new AudioPlayer());
    auto& impl = *player->impl_;
    impl.url = url;
    impl.duration = duration;
    const auto channels = static_cast<std::size_t>((*decoder)->channels());
    impl.decoder = std::move(*decoder);
    impl.sumSquares.assign(channels, 0);
    impl.peaks.assign(channels, 0);
    impl.average.assign(channels, silencePower);
    impl.peak.assign(channels, silencePower);
    {
        auto& f = faults();
        std::lock_guard lock(f.mutex);
        impl.decodeFault = f.decoding;
    }
    // The player owns this observation, so a strong pointer in its callback would keep the player
    // alive for good.
    std::weak_ptr<AudioPlayer> weak = player;
    impl.interruption = AudioSession::sharedInstance().observeInterruptionBegan([weak] {
        if (auto self = weak.lock()) self->pause();
    });
    return player;
}

const URL& AudioPlayer::url() const noexcept { return *impl_->url; }
std::size_t AudioPlayer::numberOfChannels() const noexcept { return impl_->sumSquares.size(); }
double AudioPlayer::duration() const noexcept { return impl_->duration; }
bool AudioPlayer::prepareToPlay() { return true; }
bool AudioPlayer::isPlaying() const noexcept { return impl_->playing; }
double AudioPlayer::currentTime() const { return impl_->position(*this); }
float AudioPlayer::rate() const noexcept { return impl_->rate; }

namespace {

void meter(AudioPlayer::Impl& impl, const float* const* planes, std::size_t frames) {
    for (std::size_t c = 0; c < impl.sumSquares.size(); ++c) {
        for (std::size_t i = 0; i < frames; ++i) {
            const double v = planes[c][i];
            impl.sumSquares[c] += v * v;
            impl.peaks[c] = std::max(impl.peaks[c], std::abs(v));
        }
    }
    impl.meteredFrames += frames;
}

// Meters the decoded samples up to `target` seconds, decoding as needed and
// keeping what was decoded beyond it for the next call. Answers the decode
// error met on the way, if any.
std::optional<std::optional<Error>> decodeUpTo(AudioPlayer::Impl& impl, double target) {
    // The result has two layers: an empty outer optional means no failure, while a filled one
    // holding an empty inner optional means a failure without an error to show. The planted
    // failure is cleared as it is returned, so it is reported once.
    if (impl.decodeFault && target >= impl.decodeFault->first) {
        auto error = impl.decodeFault->second;
        impl.decodeFault.reset();
        return error;
    }
    const int rate = impl.decoder->sampleRate();
    const auto take = [&](double start, std::size_t frames) {
        // Counts how many frames of a block starting at `start` lie before the target. At 44,100
        // Hz, a start of 0.99 s and a target of 1 s give 441; a target before the block gives 0,
        // one beyond it gives the whole block.
        const auto wanted = static_cast<long long>(std::llround((target - start) * rate));
        return static_cast<std::size_t>(std::clamp<long long>(wanted, 0, static_cast<long long>(frames)));
    };
    auto& carry = impl.carry;
    if (!carry.empty() && !carry[0].empty()) {
        const std::size_t n = take(impl.carryStart, carry[0].size());
        std::vector<const float*> planes;
        for (auto& channel : carry) planes.push_back(channel.data());
        meter(impl, planes.data(), n);
        for (auto& channel : carry) channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(n));
        impl.carryStart += static_cast<double>(n) / rate;
        // Frames left over mean that the target lies within the carry, so nothing more needs
        // decoding yet.
        if (!carry[0].empty()) return std::nullopt;
    }
    while (!impl.decoderEnded && impl.decoder->position() < target) {
        auto step = impl.decoder->next([&](const float* const* planes, int frames) {
            // The decoder's position is taken as the end of this block. At 2.0 s with 4410 frames
            // at 44,100 Hz the block starts at 1.9 s; for a target of 1.95 s, 2205 frames are
            // metered now and 2205 carried over.
            const double start = impl.decoder->position() - static_cast<double>(frames) / rate;
            const std::size_t n = take(start, static_cast<std::size_t>(frames));
            meter(impl, planes, n);
            carry.assign(impl.sumSquares.size(), {});
            for (std::size_t c = 0; c < carry.size(); ++c) carry[c].assign(planes[c] + n, planes[c] + frames);
            impl.carryStart = start + static_cast<double>(n) / rate;
        });
        // Wrapped explicitly so that the outer optional is filled and the caller sees a failure.
        if (!step) return std::optional<Error>(step.error());
        if (*step == detail::FFmpegDecoder::Step::end) impl.decoderEnded = true;
    }
    return std::nullopt;
}

void seekDecoder(AudioPlayer::Impl& impl, double seconds) {
    (void)impl.decoder->seek(seconds);
    // The end mark and the carried frames belong to the old position: the first would stop
    // decoding after a seek back, the second would be metered in the wrong place.
    impl.decoderEnded = false;
    impl.carry.clear();
}

}  // namespace

void AudioPlayer::setCurrentTime(double seconds) {
    auto& impl = *impl_;
    if (std::isnan(seconds)) return;
    const double target = std::clamp(seconds, 0.0, impl.duration);
    impl.anchorPosition = target;
    impl.anchorTime = Clock::now();
    seekDecoder(impl, target);
    // The running end timer was set for the old position; play() replaces it.
    if (impl.playing) play();
}

void AudioPlayer::setRate(float rate) {
    auto& impl = *impl_;
    if (std::isnan(rate)) return;
    // The position is fixed under the old rate before the new one applies. After 10 s at rate 1, a
    // change to 2 anchors at 10 s, and 3 s later the position is 16 s; without the new anchor the
    // first 10 s would count double.
    impl.anchorPosition = currentTime();
    impl.anchorTime = Clock::now();
    impl.rate = std::clamp(rate, 0.5F, 2.0F);
    impl.anchorRate = impl.effectiveRate(*this);
    if (impl.playing) play();
}

bool AudioPlayer::play() {
    auto& impl = *impl_;
    // The party that interrupted the session has the audio.
    if (AudioSession::sharedInstance().isInterrupted()) return false;
    // A call while playing re-anchors at the present position, a call at the end starts over from
    // 0, and a paused player goes on from where it stopped.
    if (impl.playing) {
        impl.anchorPosition = currentTime();
    } else if (impl.anchorPosition >= impl.duration) {
        impl.anchorPosition = 0;
        seekDecoder(impl, 0);
    }
    impl.anchorTime = Clock::now();
    // enableRate is looked at here and in setRate(), so changing it during playback has no effect
    // until one of them is called.
    impl.anchorRate = impl.effectiveRate(*this);
    impl.playing = true;
    impl.cancelTimers();
    std::weak_ptr<AudioPlayer> weak = weak_from_this();
    // Clock time, not file time: 30 s left at a rate of 1.5 pass in 20 s.
    const double remaining = (impl.duration - impl.anchorPosition) / impl.anchorRate;
    impl.endTimer = Clock::schedule(impl.anchorTime + Clock::fromSeconds(remaining), [weak] {
        DispatchQueue::main().async([weak] {
            auto player = weak.lock();
            // The player may have been destroyed or paused between the timer firing and the main
            // queue running this.
            if (!player || !player->impl_->playing) return;
            auto& i = *player->impl_;
            (void)decodeUpTo(i, i.duration);
            // The player is stopped and rewound before the delegate hears of it, so the delegate
            // may call play() from its callback and start afresh.
            i.playing = false;
            i.cancelTimers();
            i.anchorPosition = 0;
            seekDecoder(i, 0);
            if (auto d = player->delegate.lock()) d->audioPlayerDidFinishPlaying(*player, true);
        });
    });
    // Each timer fires once, so the handler has to set the next one; a named function lets the
    // lambda call it again.
    struct Pump {
        static void schedule(const std::weak_ptr<AudioPlayer>& weak, Impl& impl) {
            impl.pumpTimer = Clock::scheduleAfter(Clock::fromSeconds(pumpInterval), [weak] {
                DispatchQueue::main().async([weak] {
                    auto player = weak.lock();
                    if (!player || !player->impl_->playing) return;
                    auto& i = *player->impl_;
                    const double now = player->currentTime();
                    if (auto failure = decodeUpTo(i, now)) {
                        // Playback stops at the failing position and the pump is not renewed; the
                        // delegate is called last, when the state is settled.
                        i.anchorPosition = now;
                        i.playing = false;
                        i.cancelTimers();
                        if (auto d = player->delegate.lock()) d->audioPlayerDecodeErrorDidOccur(*player, *failure);
                        return;
                    }
                    schedule(weak, i);
                });
            });
        }
    };
    Pump::schedule(weak, impl);
    return true;
}

void AudioPlayer::pause() {
    auto& impl = *impl_;
    if (!impl.playing) return;
    // Must come before `playing` is cleared, since currentTime() then returns the old anchor and
    // the time played since would be lost.
    impl.anchorPosition = currentTime();
    impl.playing = false;
    impl.cancelTimers();
}

// The position is kept, so a later play() resumes there and does not rewind.
void AudioPlayer::stop() { pause(); }

void AudioPlayer::updateMeters() {
    auto& impl = *impl_;
    if (!isMeteringEnabled) return;
    (void)decodeUpTo(impl, currentTime());
    for (std::size_t c = 0; c < impl.sumSquares.size(); ++c) {
        // Root mean square of the samples since the last update: a steady 0.5 has a mean square of
        // 0.25, a root of 0.5 and so about -6 dB. With no new frames the floor is given, which
        // also avoids dividing by zero.
        impl.average[c] = impl.meteredFrames == 0 ? silencePower
                                                  : decibels(std::sqrt(impl.sumSquares[c] / impl.meteredFrames));
        impl.peak[c] = decibels(impl.peaks[c]);
        impl.sumSquares[c] = 0;
        impl.peaks[c] = 0;
    }
    impl.meteredFrames = 0;
}

float AudioPlayer::averagePower(std::size_t channel) const {
    return channel < impl_->average.size() ? impl_->average[channel] : silencePower;
}

float AudioPlayer::peakPower(std::size_t channel) const {
    return channel < impl_->peak.size() ? impl_->peak[channel] : silencePower;
}

void AudioPlayer::failNextCreation(Error error) {
    auto& f = faults();
    std::lock_guard lock(f.mutex);
    f.nextCreation = std::move(error);
}

// Affects players made after this call, as make() copies the entry; a player that already exists
// keeps what it was given.
void AudioPlayer::failDecoding(double seconds, std::optional<Error> error) {
    auto& f = faults();
    std::lock_guard lock(f.mutex);
    f.decoding = std::make_pair(seconds, std::move(error));
}

}  // namespace platform::av
