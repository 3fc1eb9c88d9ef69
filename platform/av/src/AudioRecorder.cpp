#include "platform/av/AudioRecorder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "FFmpegDecoder.hpp"
#include "platform/av/AudioFile.hpp"
#include "platform/av/AudioSession.hpp"
#include "platform/av/Microphone.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/URL.hpp"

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

// The length of a cut MPEG-4 file up to its last whole box that a reader
// can use: the file type and movie boxes, then movie fragments each with
// its media data. A box that runs past the end (the one being written when
// the cut came), or a fragment whose data is not whole, ends what is kept.
// Nothing when the header itself is not whole, or the file is no MPEG-4.
std::optional<std::uint64_t> wholeLength(int fd, std::uint64_t size) {
    std::uint64_t at = 0;
    std::uint64_t kept = 0;
    bool typed = false;
    bool movie = false;
    bool fragmentOpen = false;  // a movie fragment whose media data is still to come
    while (at + 8 <= size) {
        std::array<unsigned char, 16> head{};
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(16, size - at));
        if (::pread(fd, head.data(), wanted, static_cast<off_t>(at)) != static_cast<ssize_t>(wanted)) {
            throw AudioFileError(std::string("The recording could not be read: ") + std::strerror(errno ? errno : EIO));
        }
        std::uint64_t length = (std::uint64_t{head[0]} << 24) | (std::uint64_t{head[1]} << 16) |
                               (std::uint64_t{head[2]} << 8) | head[3];
        const std::string_view type(reinterpret_cast<const char*>(head.data() + 4), 4);
        if (length == 1) {  // a 64-bit size follows the type
            if (wanted < 16) break;
            length = 0;
            for (int i = 8; i < 16; ++i) length = (length << 8) | head[static_cast<std::size_t>(i)];
        }
        if (length < 8 || length > size - at) break;  // cut inside this box (or no box at all)
        if (at == 0 && type != "ftyp") return std::nullopt;
        at += length;
        if (type == "ftyp") typed = true;
        else if (type == "moov") movie = true;
        if (!typed || !movie) continue;
        if (type == "moof") {
            fragmentOpen = true;
        } else if (type == "mdat") {
            fragmentOpen = false;
            kept = at;
        } else if (!fragmentOpen) {
            kept = at;  // the header, or what follows the last fragment (its index)
        }
    }
    if (!typed || !movie) return std::nullopt;
    return kept;
}

}  // namespace

std::optional<double> AudioRecorder::recoverCutRecording(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw AudioFileError(ownFileWriteError(file.string(), errno));
    struct stat info {};
    std::optional<std::uint64_t> kept;
    try {
        if (::fstat(fd, &info) != 0) throw AudioFileError(ownFileWriteError(file.string(), errno));
        const auto size = static_cast<std::uint64_t>(info.st_size);
        kept = wholeLength(fd, size);
        // What the cut left of the fragment being written goes: a reader
        // would take its stated samples for audio that is not there.
        if (kept && *kept < size && ::ftruncate(fd, static_cast<off_t>(*kept)) != 0) {
            throw AudioFileError(ownFileWriteError(file.string(), errno));
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    if (!kept) return std::nullopt;
    // The duration is what decodes, not what the header states.
    std::int64_t frames = 0;
    double rate = 0;
    try {
        AudioFile audio(URL::fileURL(file.string()));
        rate = audio.processingFormat().sampleRate;
        AudioPCMBuffer buffer(audio.processingFormat(), 8192);
        try {
            for (audio.read(buffer); buffer.frameLength > 0; audio.read(buffer)) frames += buffer.frameLength;
        } catch (const Error&) {
            // Damaged data further on: what decoded before it is the memo.
        }
    } catch (const Error& error) {
        if (error.code() == detail::status::unsupportedFileType || error.code() == detail::status::invalidFile) {
            return std::nullopt;
        }
        throw AudioFileError(error);
    }
    if (frames <= 0 || rate <= 0) return std::nullopt;
    return static_cast<double>(frames) / rate;
}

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
    // An M4A is written in fragments: a kill leaves every whole second of it.
    const bool m4a = format == AudioFileFormat::m4a;
    impl_->writer = std::make_unique<AudioFileWriter>(impl_->url, format, settings.sampleRate, settings.channels,
                                                      m4a ? bitRate(settings) : 0, m4a);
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
