#pragma once
// Writing float PCM to an audio file: m4a (AAC), mp3 or wav (16-bit PCM),
// encoded with FFmpeg. AudioFileWriter takes the audio in pieces (a long
// recording never sits in memory whole); PCMAudio holds a short one
// (fixtures, tones, silence) and can read any playable file back.
//
//   platform::av::PCMAudio tone = platform::av::PCMAudio::sine(440, 0.5, 2.0);
//   platform::av::writeAudioFile(dir / "tone.m4a", tone, platform::av::AudioFileType::m4a);
//
//   platform::av::AudioFileWriter writer(path, AudioFileType::m4a, 16000, 1);
//   writer.write(planes, frames); ... writer.finish();
//
// Failures throw platform::Error ("NSOSStatusErrorDomain"). Not thread-safe.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

namespace platform::av {

enum class AudioFileType { m4a, mp3, wav };

/// Deinterleaved float samples (−1…1), one vector per channel, all of one length.
struct PCMAudio {
    int sampleRate = 16000;
    std::vector<std::vector<float>> channels;

    std::size_t frames() const { return channels.empty() ? 0 : channels.front().size(); }
    double seconds() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0; }

    static PCMAudio silence(double seconds, int sampleRate = 16000, int channelCount = 1);
    /// A sine of `frequency` Hz and peak `amplitude` in every channel.
    static PCMAudio sine(double frequency, double amplitude, double seconds, int sampleRate = 16000,
                         int channelCount = 1);
    /// Every frame of a playable file (throws platform::Error).
    static PCMAudio read(const std::filesystem::path& path);
};

class AudioFileWriter {
public:
    /// Creates (or replaces) the file; throws platform::Error when the format
    /// cannot be encoded with these parameters or the file cannot be made.
    AudioFileWriter(const std::filesystem::path& path, AudioFileType type, int sampleRate, int channelCount,
                    int bitRate = 64000);
    /// Finishes the file when finish() was not called (errors are dropped).
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    /// Appends `frames` frames given as one pointer per channel.
    void write(const float* const* planes, std::size_t frames);
    void write(const PCMAudio& audio);
    /// Flushes the encoder and writes the file's trailer.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Writes `audio` as a file of `type`.
void writeAudioFile(const std::filesystem::path& path, const PCMAudio& audio, AudioFileType type, int bitRate = 64000);

}  // namespace platform::av
