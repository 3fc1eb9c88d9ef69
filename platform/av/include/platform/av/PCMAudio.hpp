#pragma once
// Interleaved signed 16-bit PCM samples with their rate and channel count,
// the sounds tests and the sandbox make from nothing (tones, silence and
// speech), and a short audio file read back whole.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::av {

struct PCMAudio {
    int sampleRate = 44100;
    int channels = 1;
    /// Interleaved: frame f, channel c is samples[f * channels + c].
    std::vector<std::int16_t> samples;

    std::size_t frameCount() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    double duration() const {
        return sampleRate > 0 ? static_cast<double>(frameCount()) / static_cast<double>(sampleRate) : 0.0;
    }
    /// Appends `seconds` of silence (or cuts the end) so that the audio lasts
    /// exactly `seconds`, rounded to whole frames.
    void resize(double seconds);
    /// Appends the frames of `other`, which must have the same rate and
    /// channel count (std::invalid_argument otherwise).
    void append(const PCMAudio& other);

    /// A sine of `frequency` Hz at `amplitude` (0...1 of full scale).
    static PCMAudio tone(double frequency, double seconds, int sampleRate = 44100, double amplitude = 0.5,
                         int channels = 1);
    static PCMAudio silence(double seconds, int sampleRate = 44100, int channels = 1);
    /// `text` spoken by espeak-ng (mono, the voice's own rate, 22,050 Hz for
    /// the default voice); nothing when espeak-ng is not installed or fails.
    /// The text is passed as one argument, never through a shell.
    static std::optional<PCMAudio> speech(std::string_view text);
    /// A RIFF/WAVE file of 16-bit PCM; nothing when `bytes` is not one.
    static std::optional<PCMAudio> fromWAV(std::string_view bytes);
    /// Every frame of a playable file of any format the audio layer reads,
    /// at its own rate and channel count (throws platform::Error as
    /// AudioFile does). For short files: a long one is read with AudioFile.
    static PCMAudio read(const std::filesystem::path& path);
    /// Float planes (−1…1, clipped), one vector per channel, all of one length.
    static PCMAudio fromPlanes(int sampleRate, const std::vector<std::vector<float>>& planes);

    /// Channel `channel` as floats in −1…1.
    std::vector<float> plane(int channel) const;
};

}  // namespace platform::av
