/*
 * Reads a sound file through an FFmpegDecoder, either piece by piece into a caller's buffer or in
 * one pass handed to a sink. The decoder delivers blocks of its own size, so read() queues decoded
 * frames per channel in `pending`, fills the buffer from the front and leaves the surplus for the
 * next call. drain(), behind both readToEnd functions, first empties that queue and then passes
 * decoder blocks straight on. Both paths share the queue, the `ended` flag and the position, so a
 * caller may read() the start and drain the rest without repeating frames.
 */
#include "platform/av/AudioFile.hpp"

#include <algorithm>
#include <deque>
#include <type_traits>

#include "FFmpegDecoder.hpp"

namespace platform::av {

std::optional<AudioFormat> AudioFormat::make(AudioCommonFormat format, double sampleRate, std::uint32_t channels,
                                             bool interleaved) {
    // Written as a negated comparison so that a NaN rate is refused along with zero and negative
    // ones.
    if (!(sampleRate > 0) || channels == 0) return std::nullopt;
    return AudioFormat{format, sampleRate, channels, interleaved};
}

// One plane per channel is allocated at full capacity and filled with zeros, so read() can copy
// into it without resizing; frameLength tells how much of it the last read filled.
AudioPCMBuffer::AudioPCMBuffer(AudioFormat f, std::uint32_t capacity)
    : format(f), frameCapacity(capacity), floatChannelData(f.channelCount, std::vector<float>(capacity)) {}

std::optional<AudioPCMBuffer> AudioPCMBuffer::make(AudioFormat format, std::uint32_t frameCapacity) {
    if (frameCapacity == 0 || format.channelCount == 0) return std::nullopt;
    return AudioPCMBuffer(format, frameCapacity);
}

struct AudioFile::Impl {
    std::unique_ptr<detail::FFmpegDecoder> decoder;
    // Frames decoded past the last read, one deque per channel.
    std::vector<std::deque<float>> pending;
    // Once set it stays set: later reads serve what is queued and do not call the decoder again.
    bool ended = false;

    /// Hands `sink` the frames an earlier read() decoded past its buffer
    /// (16-bit ones back as the integers they were converted from), then the
    /// rest of the file as it is decoded, counting them in `position`.
    template <class Sample, class Sink>
    void drain(std::int64_t& position, const Sink& sink) {
        if (!pending.empty() && !pending[0].empty()) {
            std::vector<std::vector<Sample>> rest(pending.size());
            std::vector<const Sample*> planes(pending.size());
            for (std::size_t c = 0; c < pending.size(); ++c) {
                if constexpr (std::is_same_v<Sample, float>) {
                    rest[c].assign(pending[c].begin(), pending[c].end());
                } else {
                    rest[c].reserve(pending[c].size());
                    for (float v : pending[c]) rest[c].push_back(detail::toSample16(v));
                }
                // The queue is emptied before the sink runs, so frames already handed over do not
                // come again if the sink throws.
                pending[c].clear();
                planes[c] = rest[c].data();
            }
            const auto n = static_cast<std::uint32_t>(rest[0].size());
            position += n;
            sink(planes.data(), n);
        }
        const auto handOn = [&](const Sample* const* planes, int frames) {
            if (frames <= 0) return;
            position += frames;
            sink(planes, static_cast<std::uint32_t>(frames));
        };
        while (!ended) {
            std::expected<detail::FFmpegDecoder::Step, Error> step;
            if constexpr (std::is_same_v<Sample, float>) {
                step = decoder->next(handOn);
            } else {
                step = decoder->nextInt16(handOn);
            }
            if (!step) throw step.error();
            if (*step == detail::FFmpegDecoder::Step::end) ended = true;
        }
    }
};

AudioFile::AudioFile(const URL& url) : url_(url), impl_(std::make_unique<Impl>()) {
    auto decoder = detail::FFmpegDecoder::open(url.path());
    if (!decoder) throw decoder.error();
    impl_->decoder = std::move(*decoder);
    processingFormat_ = AudioFormat{AudioCommonFormat::pcmFormatFloat32,
                                    static_cast<double>(impl_->decoder->sampleRate()),
                                    static_cast<std::uint32_t>(impl_->decoder->channels()), false};
    fileFormat_ = processingFormat_;
    if (impl_->decoder->int16Samples()) fileFormat_.commonFormat = AudioCommonFormat::pcmFormatInt16;
    impl_->pending.resize(fileFormat_.channelCount);
}

AudioFile::~AudioFile() = default;
AudioFile::AudioFile(AudioFile&&) noexcept = default;
AudioFile& AudioFile::operator=(AudioFile&&) noexcept = default;

std::int64_t AudioFile::length() const noexcept { return impl_->decoder->lengthInFrames(); }

void AudioFile::read(AudioPCMBuffer& buffer) { read(buffer, buffer.frameCapacity); }

void AudioFile::read(AudioPCMBuffer& buffer, std::uint32_t frameCount) {
    if (buffer.format.channelCount != fileFormat_.channelCount || buffer.floatChannelData.size() < fileFormat_.channelCount) {
        throw detail::audioError(detail::status::invalidFile, "The buffer's format does not match the file's.");
    }
    const std::uint32_t wanted = std::min(frameCount, buffer.frameCapacity);
    auto& pending = impl_->pending;
    // For example, with 1000 frames wanted and blocks of 1152, one block is decoded, 1000 frames
    // are copied and 152 stay queued; the next call for 1000 then needs one more block. A decode
    // error throws before anything is copied, so the buffer and the position stay as they were.
    while (pending[0].size() < wanted && !impl_->ended) {
        auto step = impl_->decoder->next([&](const float* const* planes, int frames) {
            for (std::size_t c = 0; c < pending.size(); ++c) pending[c].insert(pending[c].end(), planes[c], planes[c] + frames);
        });
        if (!step) throw step.error();
        if (*step == detail::FFmpegDecoder::Step::end) impl_->ended = true;
    }
    // Fewer frames than wanted are left when the file has ended; past the end the buffer gets a
    // frameLength of 0 and no error is thrown.
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(wanted, pending[0].size()));
    for (std::size_t c = 0; c < pending.size(); ++c) {
        std::copy_n(pending[c].begin(), n, buffer.floatChannelData[c].begin());
        pending[c].erase(pending[c].begin(), pending[c].begin() + n);
    }
    buffer.frameLength = n;
    position_ += n;
}

void AudioFile::readToEnd(const FrameSink& sink) { impl_->drain<float>(position_, sink); }

void AudioFile::readToEndAsInt16(const Int16FrameSink& sink) {
    // Checked before draining, so a refused call leaves the queue and the position untouched and
    // read() can still be used.
    if (fileFormat_.commonFormat != AudioCommonFormat::pcmFormatInt16) {
        throw detail::audioError(detail::status::invalidFile, "The file's samples are not 16-bit integers.");
    }
    impl_->drain<std::int16_t>(position_, sink);
}

}  // namespace platform::av
