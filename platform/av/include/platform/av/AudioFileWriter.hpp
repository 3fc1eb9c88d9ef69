#pragma once
// Encodes PCM into an audio file with FFmpeg: MP3 (LAME), M4A (AAC in an
// MPEG-4 container) or FLAC. Samples are given as interleaved 16-bit PCM in
// pieces of any size; the writer converts them to what the encoder takes
// (sample format, and rate when the encoder cannot take the input's), frames
// them and muxes them. The file is complete after finish(); a writer
// destroyed without finish() removes its partial file.
//
//   AudioFileWriter writer(path, AudioFileFormat::m4a, 44100, 1);
//   writer.write(samples);  ...  writer.finish();
//
// Failures (no encoder, the file cannot be created, an encoding error) throw
// AudioFileError.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/av/PCMAudio.hpp"

namespace platform::av {

enum class AudioFileFormat { mp3, m4a, flac };

/// "mp3", "m4a", "flac".
std::string_view fileExtension(AudioFileFormat format);
/// The MIME type served for the format ("audio/mpeg", "audio/mp4", "audio/flac").
std::string_view mimeType(AudioFileFormat format);

class AudioFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioFileWriter {
public:
    /// `bitRate` in bit/s for the lossy formats (ignored for FLAC); 0 takes
    /// 128 kbit/s for MP3 and 96 kbit/s for AAC.
    AudioFileWriter(std::filesystem::path path, AudioFileFormat format, int sampleRate, int channels,
                    int bitRate = 0);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    /// Interleaved samples; a piece need not hold whole encoder frames, but
    /// must hold whole sample frames (a multiple of the channel count).
    void write(std::span<const std::int16_t> interleaved);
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
