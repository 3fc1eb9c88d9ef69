#pragma once
// Audio files read as PCM (AVAudioFile, AVAudioFormat, AVAudioPCMBuffer).
// A file is decoded as it is read, one buffer at a time, so reading a long
// recording in small buffers keeps memory bounded; reading it into one
// buffer of `length()` frames reads it whole, as the platform does.
//
//   platform::av::AudioFile file(url);                       // throws platform::Error
//   platform::av::AudioPCMBuffer buffer(file.processingFormat(), 4096);
//   while (file.read(buffer), buffer.frameLength > 0) use(buffer.floatChannelData[0]);
//
// Errors are platform::Error in "NSOSStatusErrorDomain": 2003334207 (the
// file cannot be opened), 1954115647 (not audio), 1685348671 (damaged or
// unreadable audio data). Not thread-safe: one reader at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/URL.hpp"

namespace platform::av {

enum class AudioCommonFormat { otherFormat, pcmFormatFloat32, pcmFormatInt16 };

struct AudioFormat {
    AudioCommonFormat commonFormat = AudioCommonFormat::pcmFormatFloat32;
    double sampleRate = 0;
    std::uint32_t channelCount = 0;
    bool interleaved = false;

    /// `AVAudioFormat(commonFormat:sampleRate:channels:interleaved:)`: absent
    /// for a rate or channel count of zero.
    static std::optional<AudioFormat> make(AudioCommonFormat format, double sampleRate, std::uint32_t channels,
                                           bool interleaved);
    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

/// Deinterleaved 32-bit float frames, one vector per channel.
struct AudioPCMBuffer {
    /// `AVAudioPCMBuffer(pcmFormat:frameCapacity:)` (the platform answers nil
    /// for a capacity of zero; see make()).
    AudioPCMBuffer(AudioFormat format, std::uint32_t frameCapacity);
    static std::optional<AudioPCMBuffer> make(AudioFormat format, std::uint32_t frameCapacity);

    AudioFormat format;
    std::uint32_t frameCapacity = 0;
    std::uint32_t frameLength = 0;
    /// One vector of `frameCapacity` samples per channel.
    std::vector<std::vector<float>> floatChannelData;
};

class AudioFile {
public:
    /// `AVAudioFile(forReading:)`: opens a local file; throws platform::Error.
    explicit AudioFile(const URL& url);
    ~AudioFile();
    AudioFile(AudioFile&&) noexcept;
    AudioFile& operator=(AudioFile&&) noexcept;

    const URL& url() const noexcept { return url_; }
    /// The file's own rate and channel count; its samples' format is
    /// pcmFormatInt16 for 16-bit PCM, pcmFormatFloat32 otherwise.
    const AudioFormat& fileFormat() const noexcept { return fileFormat_; }
    /// What read() delivers: float, deinterleaved, the file's rate and channels.
    const AudioFormat& processingFormat() const noexcept { return processingFormat_; }
    /// Length in frames as the file states it.
    std::int64_t length() const noexcept;
    /// Frames read so far.
    std::int64_t framePosition() const noexcept { return position_; }

    /// Reads up to the buffer's capacity (or `frameCount`, if smaller) from
    /// the current position; `frameLength` is what was read, 0 at the end.
    /// Throws platform::Error for damaged audio data or a buffer whose format
    /// differs from processingFormat().
    void read(AudioPCMBuffer& buffer);
    void read(AudioPCMBuffer& buffer, std::uint32_t frameCount);

    /// Receives `frames` frames as one pointer per channel (valid during the
    /// call only).
    using FrameSink = std::function<void(const float* const* planes, std::uint32_t frames)>;
    /// Reads from the current position to the end, handing the frames to
    /// `sink` piece by piece as they are decoded, without buffering or
    /// copying them: a pass over a whole file at the decoder's own speed.
    /// Throws what read() throws.
    void readToEnd(const FrameSink& sink);
    /// The same frames as 16-bit integers, as the file holds them (a float
    /// sample is the integer / 32768), for a file whose fileFormat() is
    /// pcmFormatInt16: a pass without conversion. Throws platform::Error for
    /// another file and what read() throws.
    using Int16FrameSink = std::function<void(const std::int16_t* const* planes, std::uint32_t frames)>;
    void readToEndAsInt16(const Int16FrameSink& sink);

private:
    struct Impl;
    URL url_;
    AudioFormat fileFormat_;
    AudioFormat processingFormat_;
    std::unique_ptr<Impl> impl_;
    std::int64_t position_ = 0;
};

}  // namespace platform::av
