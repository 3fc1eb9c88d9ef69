/*
 * Encodes 16-bit or float samples into a sound file through an encoder made by the codec module.
 * Creating, writing and finishing go through encoding(), which turns the module's exceptions into
 * AudioFileError. Float planes are converted and interleaved in pieces, then sent through the
 * 16-bit write(), so their samples meet the same checks. The order of use is construct, write,
 * finish. writeAudioFile() runs that whole sequence on a temporary name and renames the result
 * into place.
 */
#include "platform/av/AudioFileWriter.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "FFmpegDecoder.hpp"
#include "platform/foundation/FileManager.hpp"

namespace platform::av {
namespace {

// The module takes the format as a plain number, so these values must match what makeEncoder()
// expects. The return after the switch serves a value outside the enumerators and gives the same
// as mp3.
int formatCode(AudioFileFormat format) {
    switch (format) {
        case AudioFileFormat::mp3: return 0;
        case AudioFileFormat::m4a: return 1;
        case AudioFileFormat::flac: return 2;
        case AudioFileFormat::wav: return 3;
    }
    return 0;
}

}  // namespace

std::string_view fileExtension(AudioFileFormat format) {
    switch (format) {
        case AudioFileFormat::mp3: return "mp3";
        case AudioFileFormat::m4a: return "m4a";
        case AudioFileFormat::flac: return "flac";
        case AudioFileFormat::wav: return "wav";
    }
    return "mp3";
}

std::string_view mimeType(AudioFileFormat format) {
    switch (format) {
        case AudioFileFormat::mp3: return "audio/mpeg";
        case AudioFileFormat::m4a: return "audio/mp4";
        case AudioFileFormat::flac: return "audio/flac";
        case AudioFileFormat::wav: return "audio/wav";
    }
    return "audio/mpeg";
}

AudioFileError::AudioFileError(const std::string& message)
    : Error(detail::audioError(detail::status::unspecified, message)) {}

AudioFileError::AudioFileError(Error fileError) : Error(std::move(fileError)) {}

struct AudioFileWriter::Impl {
    std::filesystem::path path;
    std::unique_ptr<codec::Encoder> encoder;
    int inputRate = 0;
    int channels = 0;
    bool finished = false;
};

namespace {

/// Runs a call into the codec module with its failures as AudioFileError:
/// the platform's error for the file at `path` when writing it failed.
template <typename F>
decltype(auto) encoding(const std::filesystem::path& path, F&& call) {
    // std::system_error derives from std::runtime_error, so it has to be caught first; in the
    // other order its error code would be lost and just the text kept.
    try {
        return call();
    } catch (const std::system_error& e) {
        throw AudioFileError(ownFileWriteError(path.string(), e.code().value()));
    } catch (const std::runtime_error& e) {
        throw AudioFileError(e.what());
    }
}

}  // namespace

AudioFileWriter::AudioFileWriter(std::filesystem::path path, AudioFileFormat fileFormat, int sampleRate,
                                 int channels, int bitRate, bool streamable)
    : impl_(std::make_unique<Impl>()) {
    // Later code relies on these bounds: a zero channel count would make the remainder in write()
    // undefined, and a zero rate would give a step of 0 and a loop that does not advance.
    if (sampleRate <= 0 || channels <= 0 || channels > 8) {
        throw AudioFileError(fmt::format("unsupported input: {} Hz, {} channels", sampleRate, channels));
    }
    auto module = codec::module();
    if (!module) throw AudioFileError(module.error());
    impl_->path = path;
    impl_->inputRate = sampleRate;
    impl_->channels = channels;
    impl_->encoder = encoding(path,
        [&] { return (*module)->makeEncoder(path, formatCode(fileFormat), sampleRate, channels, bitRate, streamable); });
}

AudioFileWriter::~AudioFileWriter() = default;

int AudioFileWriter::encodedSampleRate() const { return impl_->encoder->encodedSampleRate(); }

void AudioFileWriter::write(std::span<const std::int16_t> interleaved) {
    auto& m = *impl_;
    if (m.finished) throw AudioFileError("write after finish");
    if (interleaved.size() % static_cast<std::size_t>(m.channels) != 0) {
        throw AudioFileError("samples are not whole frames");
    }
    // Pieces of at most a second keep the conversion buffer small.
    const std::size_t step = static_cast<std::size_t>(m.inputRate) * static_cast<std::size_t>(m.channels);
    // The step is a whole number of frames, so no piece splits one. At 48,000 Hz stereo it is
    // 96,000 samples, and 100,000 samples go out as 96,000 and then 4,000.
    for (std::size_t at = 0; at < interleaved.size(); at += step) {
        const std::size_t count = std::min(step, interleaved.size() - at);
        encoding(m.path, [&] { m.encoder->write(interleaved.subspan(at, count)); });
    }
}

void AudioFileWriter::write(const float* const* planes, std::size_t frames) {
    const auto channels = static_cast<std::size_t>(impl_->channels);
    // Converted a second at a time, so the interleaved copy stays small.
    const std::size_t step = static_cast<std::size_t>(impl_->inputRate);
    std::vector<std::int16_t> interleaved;
    for (std::size_t at = 0; at < frames; at += step) {
        const std::size_t count = std::min(step, frames - at);
        interleaved.resize(count * channels);
        for (std::size_t f = 0; f < count; ++f) {
            for (std::size_t c = 0; c < channels; ++c) {
                interleaved[f * channels + c] = detail::toSample16(planes[c][at + f]);
            }
        }
        write(interleaved);
    }
}

void AudioFileWriter::finish() {
    auto& m = *impl_;
    if (m.finished) return;
    encoding(m.path, [&] { m.encoder->finish(); });
    // Set after the encoder has succeeded, so a finish() that throws does not count as done.
    m.finished = true;
}

void writeAudioFile(const PCMAudio& audio, const std::filesystem::path& path, AudioFileFormat format, int bitRate) {
    std::random_device random;
    auto partial = path;
    // The suffix keeps the temporary file in the target's directory, so the rename stays within
    // one directory; "a.mp3" becomes for instance "a.mp3.partial-0000002a".
    partial += fmt::format(".partial-{:08x}", random());
    {
        // The format is given outright, as the temporary name no longer ends in its extension. The
        // enclosing braces destroy the writer, and the encoder it owns, before the rename.
        AudioFileWriter writer(partial, format, audio.sampleRate, audio.channels, bitRate);
        writer.write(audio.samples);
        writer.finish();
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::filesystem::remove(partial, error);
        throw AudioFileError("cannot move the audio file into place: " + path.string());
    }
}

}  // namespace platform::av
