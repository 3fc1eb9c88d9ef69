#pragma once
// Encodes PCM into an audio file with FFmpeg: MP3 (LAME), M4A (AAC in an
// MPEG-4 container), FLAC or WAV (16-bit PCM). Samples are given as
// interleaved 16-bit PCM, or as float planes, in pieces of any size (a long
// recording never sits in memory whole); the writer converts them to what the
// encoder takes (sample format, and rate when the encoder cannot take the
// input's), frames them and muxes them. The file is complete after finish();
// a writer destroyed without finish() removes its partial file.
//
//   AudioFileWriter writer(path, AudioFileFormat::m4a, 44100, 1);
//   writer.write(samples);  ...  writer.finish();
//
// Failures (no encoder, the file cannot be created, an encoding error) throw
// AudioFileError, a platform::Error in "NSOSStatusErrorDomain". Not
// thread-safe.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/av/PCMAudio.hpp"
#include "platform/foundation/Error.hpp"

namespace platform::av {

enum class AudioFileFormat { mp3, m4a, flac, wav };

/// "mp3", "m4a", "flac", "wav".
std::string_view fileExtension(AudioFileFormat format);
/// The MIME type served for the format ("audio/mpeg", "audio/mp4", "audio/flac",
/// "audio/wav").
std::string_view mimeType(AudioFileFormat format);

/// Code 2003334207 (the platform's unspecified audio error), the message as
/// its localized description; or, for a file that could not be written
/// (a full disk), the platform's file error (NSCocoaErrorDomain, 640 for a
/// full disk).
class AudioFileError : public Error {
public:
    explicit AudioFileError(const std::string& message);
    explicit AudioFileError(Error fileError);
};

class AudioFileWriter {
public:
    /// `bitRate` in bit/s for the lossy formats (ignored for FLAC and WAV); 0 takes
    /// 128 kbit/s for MP3 and 96 kbit/s for AAC. `streamable` (M4A only; the
    /// recorder's) writes the file as it goes: a header that describes the
    /// stream, then a fragment of about half a second at a time, each flushed to
    /// the file once whole, so that a file cut off before finish() (the
    /// process killed) keeps all but its last half second or so readable
    /// (AudioRecorder::recoverCutRecording). The finished file is an
    /// ordinary M4A to any reader.
    AudioFileWriter(std::filesystem::path path, AudioFileFormat format, int sampleRate, int channels,
                    int bitRate = 0, bool streamable = false);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    /// Interleaved samples; a piece need not hold whole encoder frames, but
    /// must hold whole sample frames (a multiple of the channel count).
    void write(std::span<const std::int16_t> interleaved);
    /// `frames` frames as one pointer per channel, samples in −1…1 (clipped).
    void write(const float* const* planes, std::size_t frames);
    /// Encodes what is buffered, flushes the encoder and closes the file.
    void finish();

    /// The sample rate of the encoded stream (the input's, unless the encoder
    /// cannot take it; then the nearest rate it can take).
    int encodedSampleRate() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Writes `audio` to `path` in one go (the file is replaced atomically: it
/// is encoded into a temporary file beside it and renamed).
void writeAudioFile(const PCMAudio& audio, const std::filesystem::path& path, AudioFileFormat format,
                    int bitRate = 0);

}  // namespace platform::av
