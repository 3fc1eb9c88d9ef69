// The streaming decoder: the first audio stream of a file, decoded packet by
// packet and converted to planar float at the stream's own rate and channel
// count. Memory stays bounded by one packet's frames.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Codec.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace platform::av::codec {

void silenceFFmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string ffmpegText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

namespace {

/// The highest sample rate a decoded stream may have (the top of what
/// recording equipment offers, eight times 96 kHz).
constexpr int maximumSampleRate = 768'000;

/// How far before a sought place decoding starts (several MP3 or AAC frames).
constexpr double seekPreroll = 0.2;

std::unexpected<Failure> failure(long code, std::string description) {
    return std::unexpected(Failure{code, std::move(description)});
}

class FFmpegDecoder final : public Decoder {
public:
    ~FFmpegDecoder() override {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    int sampleRate() const noexcept override { return rate; }
    int channels() const noexcept override { return channelCount; }

    double durationSeconds() const noexcept override {
        if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
            return static_cast<double>(format->duration) / AV_TIME_BASE;
        }
        const AVStream* s = format->streams[stream];
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0) return s->duration * av_q2d(s->time_base);
        return 0;
    }

    std::int64_t lengthInFrames() const noexcept override {
        const AVStream* s = format->streams[stream];
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0) {
            return av_rescale_q(s->duration, s->time_base, AVRational{1, rate});
        }
        return static_cast<std::int64_t>(std::llround(durationSeconds() * rate));
    }

    double position() const noexcept override { return base + static_cast<double>(framesOut) / rate; }

    std::expected<bool, Failure> next(const Sink& sink) override {
        return decodeNext([&] { return convertAndSend(sink); });
    }

    bool int16Samples() const noexcept override {
        return codec->sample_fmt == AV_SAMPLE_FMT_S16 || codec->sample_fmt == AV_SAMPLE_FMT_S16P;
    }

    std::expected<bool, Failure> nextInt16(const Int16Sink& sink) override {
        if (!int16Samples()) return failure(status::invalidFile, "The audio samples are not 16-bit integers.");
        return decodeNext([&] { return sendInt16(sink); });
    }

    /// Decodes the next packet and hands its frame on with `send`.
    template <class Send>
    std::expected<bool, Failure> decodeNext(Send&& send) {
        for (;;) {
            int rc = avcodec_receive_frame(codec, frame);
            if (rc == 0) {
                decodedAny = true;
                auto sent = send();
                av_frame_unref(frame);
                if (!sent) return std::unexpected(sent.error());
                return true;
            }
            if (rc == AVERROR_EOF) return false;
            if (rc == AVERROR_INVALIDDATA && !damage && !flushed) {
                // Damaged unless it turns out to be the last packet (below).
                damage = Failure{status::invalidFile, "The audio data is damaged (" + ffmpegText(rc) + ")."};
                continue;
            }
            if (rc != AVERROR(EAGAIN)) {
                return failure(status::invalidFile, "The audio data is damaged (" + ffmpegText(rc) + ").");
            }
            if (flushed) return false;
            rc = av_read_frame(format, packet);
            if (rc == AVERROR_EOF && damage) {
                // The damaged packet was the stream's last: a file cut off
                // inside its last frame (a PCM frame, an MP3 frame) keeps
                // every whole frame before it, as FFmpeg's own tools do. A
                // file without a single whole frame is damaged.
                if (!decodedAny) return std::unexpected(*damage);
                damage.reset();
            }
            if (damage) {
                av_packet_unref(packet);
                return std::unexpected(*damage);
            }
            if (rc == AVERROR_EOF) {
                flushed = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (rc < 0) return failure(status::invalidFile, "The audio data could not be read (" + ffmpegText(rc) + ").");
            if (packet->stream_index != stream) {
                av_packet_unref(packet);
                continue;
            }
            rc = avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
            if (rc == AVERROR_INVALIDDATA) {
                // As above: damaged unless it is the last packet.
                damage = Failure{status::invalidFile, "The audio data is damaged (" + ffmpegText(rc) + ")."};
            } else if (rc < 0 && rc != AVERROR(EAGAIN)) {
                return failure(status::invalidFile, "The audio data is damaged (" + ffmpegText(rc) + ").");
            }
        }
    }

    std::expected<void, Failure> seek(double seconds) override {
        seconds = std::max(0.0, seconds);
        const AVStream* s = format->streams[stream];
        // The decoder starts a little before the place, so that the frames
        // that lead into it (an MP3 frame's bit reservoir, the overlap of an
        // AAC frame) are decoded before it, and what comes before the place
        // is dropped as it is converted. Near the start it starts from the
        // very beginning, where the decoder drops the encoder's delay itself
        // and the audio is counted from 0.
        const double from = seconds - seekPreroll;
        const auto ts = from > 0 ? static_cast<std::int64_t>((from + startTime) / av_q2d(s->time_base)) : 0;
        if (int rc = av_seek_frame(format, stream, ts, AVSEEK_FLAG_BACKWARD); rc < 0) {
            return failure(status::invalidFile, "The audio data could not be read (" + ffmpegText(rc) + ").");
        }
        avcodec_flush_buffers(codec);
        flushed = false;
        damage.reset();
        framesOut = 0;
        base = seconds;
        skipUntil = seconds;
        nextStart = from > 0 ? -1 : 0;
        return {};
    }

    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    int rate = 0;
    int channelCount = 0;
    bool flushed = false;
    bool decodedAny = false;            // the decoder has given at least one frame
    std::optional<Failure> damage;      // a packet the decoder refused, pending the next read
    std::int64_t framesOut = 0;
    double base = 0;        // position of frame 0 of framesOut
    double skipUntil = -1;  // after a seek: drop audio before this time
    double nextStart = -1;  // after a seek: where the next frame starts, once known
    // Where the audio starts in the stream's time (an MP3 encoder's delay,
    // which decoding from the start drops): the stream's time of the audio
    // at 0 s.
    double startTime = 0;
    // Per channel, reused from frame to frame: converted samples, where
    // the converter writes them, and the planes handed on.
    std::vector<std::vector<float>> planes;
    std::vector<std::uint8_t*> convertedTo;
    std::vector<const float*> floatPlanes;
    std::vector<std::vector<std::int16_t>> int16Channels;
    std::vector<const std::int16_t*> int16Planes;

private:
    std::expected<void, Failure> convertAndSend(const Sink& sink) {
        const int in = frame->nb_samples;
        // A decoder that gives planar float already (AAC, MP3) hands its own
        // planes on; only other sample formats are converted.
        const bool native = frame->format == AV_SAMPLE_FMT_FLTP && frame->ch_layout.nb_channels == channelCount;
        int converted = in;
        if (!native) {
            const int capacity = swr_get_out_samples(swr, in);
            if (capacity <= 0) return {};
            for (int c = 0; c < channelCount; ++c) {
                planes[c].resize(static_cast<std::size_t>(capacity));
                convertedTo[c] = reinterpret_cast<std::uint8_t*>(planes[c].data());
            }
            converted = swr_convert(swr, convertedTo.data(), capacity,
                                    const_cast<const std::uint8_t**>(frame->extended_data), in);
            if (converted < 0) return failure(status::invalidFile, "The audio samples could not be converted.");
        }
        const int skip = skipOf(converted);
        const int frames = converted - skip;
        if (frames <= 0) return {};
        for (int c = 0; c < channelCount; ++c) {
            floatPlanes[c] = (native ? reinterpret_cast<const float*>(frame->extended_data[c]) : planes[c].data()) + skip;
        }
        framesOut += frames;
        sink(floatPlanes.data(), frames);
        return {};
    }

    /// The frame's 16-bit samples handed on as they are: a mono or planar
    /// frame's own planes, an interleaved one's channels taken apart.
    std::expected<void, Failure> sendInt16(const Int16Sink& sink) {
        const bool planar = frame->format == AV_SAMPLE_FMT_S16P;
        if ((!planar && frame->format != AV_SAMPLE_FMT_S16) || frame->ch_layout.nb_channels != channelCount) {
            return failure(status::invalidFile, "The audio samples are not 16-bit integers.");
        }
        const int in = frame->nb_samples;
        const int skip = skipOf(in);
        const int frames = in - skip;
        if (frames <= 0) return {};
        if (planar || channelCount == 1) {
            for (int c = 0; c < channelCount; ++c) {
                int16Planes[c] = reinterpret_cast<const std::int16_t*>(frame->extended_data[c]) + skip;
            }
        } else {
            const auto* interleaved = reinterpret_cast<const std::int16_t*>(frame->extended_data[0]);
            const auto channels = static_cast<std::size_t>(channelCount);
            for (std::size_t c = 0; c < channels; ++c) {
                auto& plane = int16Channels[c];
                plane.resize(static_cast<std::size_t>(frames));
                const std::int16_t* from = interleaved + (static_cast<std::size_t>(skip) * channels) + c;
                for (std::size_t f = 0; f < plane.size(); ++f) plane[f] = from[f * channels];
                int16Planes[c] = plane.data();
            }
        }
        framesOut += frames;
        sink(int16Planes.data(), frames);
        return {};
    }

    /// How many of a frame's first `frames` fall before the place sought
    /// last (none when nothing was sought).
    int skipOf(int frames) {
        if (skipUntil < 0) return 0;
        const AVStream* s = format->streams[stream];
        const auto ts = frame->best_effort_timestamp;
        // Once a frame's place is known the next ones follow on from it; the
        // first after a seek is placed by its timestamp.
        const double start = nextStart >= 0          ? nextStart
                             : ts != AV_NOPTS_VALUE ? ts * av_q2d(s->time_base) - startTime
                                                    : skipUntil;
        nextStart = start + static_cast<double>(frames) / rate;
        const int skip = std::clamp(static_cast<int>(std::llround((skipUntil - start) * rate)), 0, frames);
        if (skip < frames) skipUntil = -1;
        return skip;
    }
};

}  // namespace

std::expected<std::unique_ptr<Decoder>, Failure> openDecoder(const std::filesystem::path& path) {
    silenceFFmpegLog();
    auto s = std::make_unique<FFmpegDecoder>();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return failure(status::unspecified,
                       "The file “" + path.filename().string() + "” couldn’t be opened because there is no such file.");
    }
    if (int rc = avformat_open_input(&s->format, path.c_str(), nullptr, nullptr); rc < 0) {
        return failure(status::unsupportedFileType,
                       "The file is not an audio file that can be read (" + ffmpegText(rc) + ").");
    }
    if (int rc = avformat_find_stream_info(s->format, nullptr); rc < 0) {
        return failure(status::invalidFile, "The audio data could not be read (" + ffmpegText(rc) + ").");
    }
    const AVCodec* decoder = nullptr;
    s->stream = av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (s->stream < 0 || !decoder) return failure(status::unsupportedFileType, "The file holds no audio that can be decoded.");
    AVStream* stream = s->format->streams[s->stream];
    if (stream->start_time != AV_NOPTS_VALUE && stream->start_time > 0) {
        s->startTime = static_cast<double>(stream->start_time) * av_q2d(stream->time_base);
    }
    s->codec = avcodec_alloc_context3(decoder);
    if (!s->codec || avcodec_parameters_to_context(s->codec, stream->codecpar) < 0 ||
        avcodec_open2(s->codec, decoder, nullptr) < 0) {
        return failure(status::unsupportedFileType, "The audio stream could not be decoded.");
    }
    s->rate = s->codec->sample_rate;
    s->channelCount = s->codec->ch_layout.nb_channels;
    if (s->rate <= 0 || s->channelCount <= 0) {
        return failure(status::invalidFile, "The audio stream has no sample rate or channels.");
    }
    // A header may claim any rate; converting from hundreds of megahertz
    // builds a resampling filter that takes minutes and gigabytes.
    if (s->rate > maximumSampleRate) {
        return failure(status::invalidFile, "The audio stream's sample rate of " + std::to_string(s->rate) +
                                                " Hz is beyond what audio files use.");
    }
    AVChannelLayout layout{};
    if (s->codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&layout, s->channelCount);
    } else {
        av_channel_layout_copy(&layout, &s->codec->ch_layout);
    }
    int rc = swr_alloc_set_opts2(&s->swr, &layout, AV_SAMPLE_FMT_FLTP, s->rate, &layout, s->codec->sample_fmt,
                                 s->rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (rc < 0 || swr_init(s->swr) < 0) {
        return failure(status::unsupportedFileType, "The audio samples could not be converted.");
    }
    s->packet = av_packet_alloc();
    s->frame = av_frame_alloc();
    const auto channels = static_cast<std::size_t>(s->channelCount);
    s->planes.assign(channels, {});
    s->convertedTo.assign(channels, nullptr);
    s->floatPlanes.assign(channels, nullptr);
    s->int16Channels.assign(channels, {});
    s->int16Planes.assign(channels, nullptr);
    return std::unique_ptr<Decoder>(std::move(s));
}

}  // namespace platform::av::codec
