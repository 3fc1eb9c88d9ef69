#pragma once
// A streaming decoder of one audio file: the first audio stream, decoded
// packet by packet and converted to planar 32-bit float at the stream's own
// rate and channel count. Memory stays bounded by one packet's frames, so a
// file of any length can be read in one pass. The decoding itself runs in the
// codec module (CodecModule.hpp), loaded on the first open. Private to
// platform/av.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>

#include "CodecModule.hpp"
#include "platform/foundation/Error.hpp"

namespace platform::av::detail {

namespace status = codec::status;
using codec::toSample16;

/// An error of the audio layer (domain "NSOSStatusErrorDomain").
Error audioError(long code, const std::string& description);

class FFmpegDecoder {
public:
    /// Receives `frames` frames as one pointer per channel.
    using Sink = codec::Decoder::Sink;
    using Int16Sink = codec::Decoder::Int16Sink;

    /// Opens the file and its decoder; fails with a typed error for a missing
    /// or unreadable file, a file without an audio stream, an audio stream
    /// no decoder can read, or codecs that cannot be loaded.
    static std::expected<std::unique_ptr<FFmpegDecoder>, Error> open(const std::filesystem::path& path);
    ~FFmpegDecoder();
    FFmpegDecoder(const FFmpegDecoder&) = delete;
    FFmpegDecoder& operator=(const FFmpegDecoder&) = delete;

    int sampleRate() const noexcept { return d_->sampleRate(); }
    int channels() const noexcept { return d_->channels(); }
    /// The duration the container states, in seconds (0 when it states none).
    double durationSeconds() const noexcept { return d_->durationSeconds(); }
    /// The stream's length in frames as the container states it (an
    /// estimate for files without an exact index).
    std::int64_t lengthInFrames() const noexcept { return d_->lengthInFrames(); }
    /// Seconds of audio handed out since the start or the last seek.
    double position() const noexcept { return d_->position(); }

    enum class Step { frames, end };
    /// Decodes the next packet and hands its frames to `sink` (a packet may
    /// give none). `end` once the stream is exhausted; a damaged stream gives
    /// an error.
    std::expected<Step, Error> next(const Sink& sink);
    /// True when the stream decodes to 16-bit integer samples (16-bit PCM).
    bool int16Samples() const noexcept { return d_->int16Samples(); }
    /// As next(), with those samples before their conversion to float.
    std::expected<Step, Error> nextInt16(const Int16Sink& sink);
    /// Moves to `seconds` (clamped at 0); the next frames start there.
    std::expected<void, Error> seek(double seconds);

private:
    explicit FFmpegDecoder(std::unique_ptr<codec::Decoder> decoder);
    std::unique_ptr<codec::Decoder> d_;
};

}  // namespace platform::av::detail
