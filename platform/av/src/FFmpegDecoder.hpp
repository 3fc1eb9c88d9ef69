#pragma once
// A streaming decoder of one audio file: the first audio stream, decoded
// packet by packet and converted to planar 32-bit float at the stream's own
// rate and channel count. Memory stays bounded by one packet's frames, so a
// file of any length can be read in one pass. Private to platform/av.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/foundation/Error.hpp"

namespace platform::av::detail {

/// The OSStatus codes the platform's audio file and player calls fail with.
namespace status {
inline constexpr long unspecified = 2003334207;        // 'wht?': the file could not be opened
inline constexpr long unsupportedFileType = 1954115647; // 'typ?': not an audio file
inline constexpr long invalidFile = 1685348671;        // 'dta?': damaged or empty audio data
}  // namespace status

/// FFmpeg's own log lines stay out of the console: failures reach callers
/// as typed errors instead. Idempotent.
void silenceFFmpegLog();

/// A float sample (−1…1, clipped) as 16-bit PCM; the inverse of FFmpeg's
/// s16-to-float conversion (x / 32768), so decoded samples come back exactly.
inline std::int16_t toSample16(float v) {
    const float scaled = std::clamp(v * 32768.0F, -32768.0F, 32767.0F);
    return static_cast<std::int16_t>(std::lround(scaled));
}

/// FFmpeg's text for an error code.
std::string ffmpegText(int code);

/// An error of the audio layer (domain "NSOSStatusErrorDomain").
Error audioError(long code, const std::string& description);

class FFmpegDecoder {
public:
    /// Receives `frames` frames as one pointer per channel.
    using Sink = std::function<void(const float* const* planes, int frames)>;

    /// Opens the file and its decoder; fails with a typed error for a missing
    /// or unreadable file, a file without an audio stream, or an audio stream
    /// no decoder can read.
    static std::expected<std::unique_ptr<FFmpegDecoder>, Error> open(const std::filesystem::path& path);
    ~FFmpegDecoder();
    FFmpegDecoder(const FFmpegDecoder&) = delete;
    FFmpegDecoder& operator=(const FFmpegDecoder&) = delete;

    int sampleRate() const noexcept;
    int channels() const noexcept;
    /// The duration the container states, in seconds (0 when it states none).
    double durationSeconds() const noexcept;
    /// The stream's length in frames as the container states it (an
    /// estimate for files without an exact index).
    std::int64_t lengthInFrames() const noexcept;
    /// Seconds of audio handed out since the start or the last seek.
    double position() const noexcept;

    enum class Step { frames, end };
    /// Decodes the next packet and hands its frames to `sink` (a packet may
    /// give none). `end` once the stream is exhausted; a damaged stream gives
    /// an error.
    std::expected<Step, Error> next(const Sink& sink);
    /// Moves to `seconds` (clamped at 0); the next frames start there.
    std::expected<void, Error> seek(double seconds);

private:
    struct State;
    explicit FFmpegDecoder(std::unique_ptr<State> state);
    std::expected<void, Error> convertAndSend(const Sink& sink);
    std::unique_ptr<State> s_;
};

}  // namespace platform::av::detail
