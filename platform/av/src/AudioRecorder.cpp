#include "platform/av/AudioRecorder.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/av/AudioSession.hpp"
#include "platform/av/Microphone.hpp"
#include "platform/concurrency/Clock.hpp"

namespace platform::av {

namespace {

constexpr float silentPower = -160;

AudioFileFormat fileFormat(unsigned formatID) {
    if (formatID == AudioRecorderSettings::formatMPEG4AAC) return AudioFileFormat::m4a;
    if (formatID == AudioRecorderSettings::formatLinearPCM) return AudioFileFormat::wav;
    throw AudioFileError("The recorder does not support the audio format " + std::to_string(formatID));
}

// The AAC bit rate of a quality level: 32 kbit/s per channel at "high".
int bitRate(const AudioRecorderSettings& settings) {
    const double perChannel = 8000 + 24000 * std::clamp(settings.quality, 0, 127) / 96.0;
    return static_cast<int>(perChannel) * std::max(1, settings.channels);
}

}  // namespace

struct AudioRecorder::Impl {
    std::filesystem::path url;
    AudioRecorderSettings settings;
    std::unique_ptr<AudioFileWriter> writer;
    std::optional<Clock::time_point> recordingSince;
    std::size_t framesWritten = 0;
    bool stopped = false;
    bool failed = false;
    std::optional<Error> error;  // what ended the recording
    // Metering: the sum of squares and count since the last update.
    double squares = 0;
    std::size_t heard = 0;
    float power = silentPower;
    // An interruption of the session pauses the recording.
    AudioSession::Observation interruption;

    // Writes what the microphone gave since the last pump.
    void pump() {
        if (!recordingSince || !writer) return;
        const auto now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - *recordingSince).count();
        const auto due = static_cast<std::size_t>(std::floor(elapsed * settings.sampleRate));
        recordingSince = *recordingSince + std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(static_cast<double>(due) / settings.sampleRate));
        if (due == 0) return;
        auto mono = Microphone::capture(settings.sampleRate, framesWritten, due);
        for (auto sample : mono) {
            const double v = sample / 32768.0;
            squares += v * v;
        }
        heard += mono.size();
        std::vector<std::int16_t> frames;
        const auto channels = static_cast<std::size_t>(std::max(1, settings.channels));
        frames.reserve(mono.size() * channels);
        for (auto sample : mono) frames.insert(frames.end(), channels, sample);
        try {
            writer->write(frames);
            framesWritten += due;
        } catch (const Error& e) {
            fail(e);
        }
    }
    void fail(const Error& e) {
        failed = true;
        error = e;
        recordingSince.reset();
        std::error_code ec;
        writer.reset();  // removes the partial file
        std::filesystem::remove(url, ec);
    }
};

AudioRecorder::AudioRecorder(std::filesystem::path url, AudioRecorderSettings settings) : impl_(std::make_unique<Impl>()) {
    impl_->url = std::move(url);
    impl_->settings = settings;
    if (settings.sampleRate <= 0 || settings.channels <= 0) throw AudioFileError("The recorder's settings are not valid");
    const auto format = fileFormat(settings.formatID);
    impl_->writer = std::make_unique<AudioFileWriter>(impl_->url, format, settings.sampleRate, settings.channels,
                                                      format == AudioFileFormat::m4a ? bitRate(settings) : 0);
    impl_->interruption = AudioSession::sharedInstance().observeInterruptionBegan([this] { pause(); });
}

AudioRecorder::~AudioRecorder() = default;

const std::filesystem::path& AudioRecorder::url() const { return impl_->url; }

bool AudioRecorder::record() {
    if (impl_->stopped || impl_->failed) return false;
    // The party that interrupted the session has the microphone.
    if (AudioSession::sharedInstance().isInterrupted()) return false;
    if (!impl_->recordingSince) impl_->recordingSince = Clock::now();
    return true;
}

void AudioRecorder::pause() {
    impl_->pump();
    impl_->recordingSince.reset();
}

bool AudioRecorder::stop() {
    if (impl_->stopped) return !impl_->failed;
    impl_->pump();
    impl_->recordingSince.reset();
    impl_->stopped = true;
    if (impl_->failed) return false;
    try {
        impl_->writer->finish();
    } catch (const Error& e) {
        impl_->fail(e);
        return false;
    }
    return true;
}

const std::optional<Error>& AudioRecorder::error() const { return impl_->error; }

bool AudioRecorder::isRecording() const { return impl_->recordingSince.has_value(); }

double AudioRecorder::currentTime() const {
    double pending = 0;
    if (impl_->recordingSince) pending = std::chrono::duration<double>(Clock::now() - *impl_->recordingSince).count();
    return static_cast<double>(impl_->framesWritten) / impl_->settings.sampleRate + pending;
}

void AudioRecorder::updateMeters() {
    if (!isMeteringEnabled) return;
    impl_->pump();
    if (impl_->heard == 0) {
        impl_->power = silentPower;
        return;
    }
    const double rms = std::sqrt(impl_->squares / static_cast<double>(impl_->heard));
    impl_->power = rms > 0 ? std::max(silentPower, static_cast<float>(20 * std::log10(rms))) : silentPower;
    impl_->squares = 0;
    impl_->heard = 0;
}

float AudioRecorder::averagePower(int channel) const {
    if (!isMeteringEnabled || channel < 0 || channel >= impl_->settings.channels) return silentPower;
    return std::min(0.0f, impl_->power);
}

}  // namespace platform::av
