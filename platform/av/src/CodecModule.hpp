#pragma once
// The audio layer's FFmpeg side, built as a loadable module of its own
// (libQuorvoAVCodec.so) and loaded on the first decode or encode: FFmpeg's
// codec libraries and everything they pull in (well over a hundred shared
// libraries) stay out of a program's start-up. Only standard types cross
// this boundary; the module holds no state of the platform's.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform::av::codec {

/// Bumped whenever a declaration below changes.
inline constexpr int interfaceVersion = 3;

/// The OSStatus codes the platform's audio file and player calls fail with.
namespace status {
inline constexpr long unspecified = 2003334207;        // 'wht?': the file could not be opened
inline constexpr long unsupportedFileType = 1954115647; // 'typ?': not an audio file
inline constexpr long invalidFile = 1685348671;        // 'dta?': damaged or empty audio data
}  // namespace status

/// A float sample (−1…1, clipped) as 16-bit PCM; the inverse of FFmpeg's
/// s16-to-float conversion (x / 32768), so decoded samples come back exactly.
inline std::int16_t toSample16(float v) {
    const float scaled = std::clamp(v * 32768.0F, -32768.0F, 32767.0F);
    return static_cast<std::int16_t>(std::lround(scaled));
}

/// A decoding failure: one of the codes above and the description a user reads.
struct Failure {
    long status = status::unspecified;
    std::string description;
};

/// One audio file's first audio stream, decoded packet by packet to planar
/// 32-bit float at the stream's own rate and channel count.
class Decoder {
public:
    /// Receives `frames` frames as one pointer per channel.
    using Sink = std::function<void(const float* const* planes, int frames)>;
    /// The same for 16-bit integer samples.
    using Int16Sink = std::function<void(const std::int16_t* const* planes, int frames)>;
    virtual ~Decoder() = default;
    virtual int sampleRate() const noexcept = 0;
    virtual int channels() const noexcept = 0;
    /// The duration the container states, in seconds (0 when it states none).
    virtual double durationSeconds() const noexcept = 0;
    /// The stream's length in frames as the container states it.
    virtual std::int64_t lengthInFrames() const noexcept = 0;
    /// Seconds of audio handed out since the start or the last seek.
    virtual double position() const noexcept = 0;
    /// Decodes the next packet into `sink`: true when the stream goes on
    /// (the packet may have given no frames), false at its end.
    virtual std::expected<bool, Failure> next(const Sink& sink) = 0;
    /// True when the stream decodes to 16-bit integer samples (16-bit PCM).
    virtual bool int16Samples() const noexcept = 0;
    /// As next(), with those samples as they are decoded, before any
    /// conversion to float (a float sample is the integer / 32768). Only for
    /// a stream whose int16Samples() is true; another fails.
    virtual std::expected<bool, Failure> nextInt16(const Int16Sink& sink) = 0;
    /// Moves to `seconds` (clamped at 0).
    virtual std::expected<void, Failure> seek(double seconds) = 0;
};

/// Encodes interleaved 16-bit PCM into one file. Failures throw
/// std::runtime_error with the message; an encoder destroyed before
/// finish() removes its partial file.
class Encoder {
public:
    virtual ~Encoder() = default;
    virtual int encodedSampleRate() const = 0;
    /// Whole sample frames, at most a second at a time.
    virtual void write(std::span<const std::int16_t> interleaved) = 0;
    virtual void finish() = 0;
};

/// What the module offers; `version` is `interfaceVersion` of its build.
struct Module {
    int version = 0;
    std::expected<std::unique_ptr<Decoder>, Failure> (*openDecoder)(const std::filesystem::path& path) = nullptr;
    /// Decodes a file to mono 16-bit PCM at `sampleRate`, at most
    /// `maxFrames` frames; throws std::runtime_error ("cannot open: …").
    std::vector<std::int16_t> (*decodeMono)(const std::filesystem::path& path, int sampleRate,
                                            std::size_t maxFrames) = nullptr;
    /// `format`: 0 MP3, 1 M4A (AAC), 2 FLAC, 3 WAV; `bitRate` 0 takes the
    /// format's default. `streamable` (M4A only) writes the file as it
    /// goes, in fragments of about half a second each flushed to the file once
    /// whole, after a header that already describes the stream: a file cut
    /// off (the process killed) keeps every whole fragment readable. Throws
    /// std::runtime_error; a failed write of the file (a full disk) as
    /// std::system_error with its POSIX error, here and from the encoder's
    /// calls.
    std::unique_ptr<Encoder> (*makeEncoder)(const std::filesystem::path& path, int format, int sampleRate,
                                            int channels, int bitRate, bool streamable) = nullptr;
};

/// The name of the module's one exported function, which answers its Module.
inline constexpr const char* entryPoint = "quorvo_av_codec_module";
using EntryPoint = const Module* (*)();

/// The loaded module; loaded on the first call (thread-safe). When it cannot
/// be loaded, answers the reason instead.
std::expected<const Module*, std::string> module();

}  // namespace platform::av::codec
