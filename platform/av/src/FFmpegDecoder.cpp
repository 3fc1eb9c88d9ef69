#include "FFmpegDecoder.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace platform::av::detail {

void silenceFFmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

Error audioError(long code, const std::string& description) {
    return Error("NSOSStatusErrorDomain", code, {{std::string(NSLocalizedDescriptionKey), JSONNode(description)}});
}

std::string ffmpegText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

namespace {

}  // namespace

struct FFmpegDecoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    int rate = 0;
    int channels = 0;
    bool flushed = false;
    std::int64_t framesOut = 0;
    double base = 0;                  // position of frame 0 of framesOut
    double skipUntil = -1;            // after a seek: drop audio before this time
    std::vector<std::vector<float>> planes;

    ~State() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

FFmpegDecoder::FFmpegDecoder(std::unique_ptr<State> state) : s_(std::move(state)) {}
FFmpegDecoder::~FFmpegDecoder() = default;

std::expected<std::unique_ptr<FFmpegDecoder>, Error> FFmpegDecoder::open(const std::filesystem::path& path) {
    silenceFFmpegLog();
    auto s = std::make_unique<State>();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return std::unexpected(audioError(status::unspecified, "The file “" + path.filename().string() +
                                                                   "” couldn’t be opened because there is no such file."));
    }
    if (int rc = avformat_open_input(&s->format, path.c_str(), nullptr, nullptr); rc < 0) {
        return std::unexpected(audioError(status::unsupportedFileType,
                                          "The file is not an audio file that can be read (" + ffmpegText(rc) + ")."));
    }
    if (int rc = avformat_find_stream_info(s->format, nullptr); rc < 0) {
        return std::unexpected(audioError(status::invalidFile, "The audio data could not be read (" + ffmpegText(rc) + ")."));
    }
    const AVCodec* decoder = nullptr;
    s->stream = av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (s->stream < 0 || !decoder) {
        return std::unexpected(audioError(status::unsupportedFileType, "The file holds no audio that can be decoded."));
    }
    AVStream* stream = s->format->streams[s->stream];
    s->codec = avcodec_alloc_context3(decoder);
    if (!s->codec || avcodec_parameters_to_context(s->codec, stream->codecpar) < 0 ||
        avcodec_open2(s->codec, decoder, nullptr) < 0) {
        return std::unexpected(audioError(status::unsupportedFileType, "The audio stream could not be decoded."));
    }
    s->rate = s->codec->sample_rate;
    s->channels = s->codec->ch_layout.nb_channels;
    if (s->rate <= 0 || s->channels <= 0) {
        return std::unexpected(audioError(status::invalidFile, "The audio stream has no sample rate or channels."));
    }
    AVChannelLayout layout{};
    if (s->codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&layout, s->channels);
    } else {
        av_channel_layout_copy(&layout, &s->codec->ch_layout);
    }
    int rc = swr_alloc_set_opts2(&s->swr, &layout, AV_SAMPLE_FMT_FLTP, s->rate, &layout, s->codec->sample_fmt,
                                 s->rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (rc < 0 || swr_init(s->swr) < 0) {
        return std::unexpected(audioError(status::unsupportedFileType, "The audio samples could not be converted."));
    }
    s->packet = av_packet_alloc();
    s->frame = av_frame_alloc();
    s->planes.assign(static_cast<std::size_t>(s->channels), {});
    return std::unique_ptr<FFmpegDecoder>(new FFmpegDecoder(std::move(s)));
}

int FFmpegDecoder::sampleRate() const noexcept { return s_->rate; }
int FFmpegDecoder::channels() const noexcept { return s_->channels; }

double FFmpegDecoder::durationSeconds() const noexcept {
    if (s_->format->duration != AV_NOPTS_VALUE && s_->format->duration > 0) {
        return static_cast<double>(s_->format->duration) / AV_TIME_BASE;
    }
    const AVStream* stream = s_->format->streams[s_->stream];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) return stream->duration * av_q2d(stream->time_base);
    return 0;
}

std::int64_t FFmpegDecoder::lengthInFrames() const noexcept {
    const AVStream* stream = s_->format->streams[s_->stream];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        return av_rescale_q(stream->duration, stream->time_base, AVRational{1, s_->rate});
    }
    return static_cast<std::int64_t>(std::llround(durationSeconds() * s_->rate));
}

double FFmpegDecoder::position() const noexcept {
    return s_->base + static_cast<double>(s_->framesOut) / s_->rate;
}

std::expected<void, Error> FFmpegDecoder::convertAndSend(const Sink& sink) {
    const int in = s_->frame->nb_samples;
    const int capacity = swr_get_out_samples(s_->swr, in);
    if (capacity <= 0) return {};
    std::vector<std::uint8_t*> out(static_cast<std::size_t>(s_->channels));
    for (int c = 0; c < s_->channels; ++c) {
        s_->planes[c].resize(static_cast<std::size_t>(capacity));
        out[c] = reinterpret_cast<std::uint8_t*>(s_->planes[c].data());
    }
    const int converted = swr_convert(s_->swr, out.data(), capacity,
                                      const_cast<const std::uint8_t**>(s_->frame->extended_data), in);
    if (converted < 0) {
        return std::unexpected(audioError(status::invalidFile, "The audio samples could not be converted."));
    }
    int skip = 0;
    if (s_->skipUntil >= 0) {
        const AVStream* stream = s_->format->streams[s_->stream];
        const auto ts = s_->frame->best_effort_timestamp;
        const double start = ts == AV_NOPTS_VALUE ? s_->skipUntil : ts * av_q2d(stream->time_base);
        skip = std::clamp(static_cast<int>(std::llround((s_->skipUntil - start) * s_->rate)), 0, converted);
        if (skip < converted) s_->skipUntil = -1;
    }
    const int frames = converted - skip;
    if (frames <= 0) return {};
    std::vector<const float*> planes(static_cast<std::size_t>(s_->channels));
    for (int c = 0; c < s_->channels; ++c) planes[c] = s_->planes[c].data() + skip;
    s_->framesOut += frames;
    sink(planes.data(), frames);
    return {};
}

std::expected<FFmpegDecoder::Step, Error> FFmpegDecoder::next(const Sink& sink) {
    for (;;) {
        int rc = avcodec_receive_frame(s_->codec, s_->frame);
        if (rc == 0) {
            auto sent = convertAndSend(sink);
            av_frame_unref(s_->frame);
            if (!sent) return std::unexpected(sent.error());
            return Step::frames;
        }
        if (rc == AVERROR_EOF) return Step::end;
        if (rc != AVERROR(EAGAIN)) {
            return std::unexpected(audioError(status::invalidFile, "The audio data is damaged (" + ffmpegText(rc) + ")."));
        }
        if (s_->flushed) return Step::end;
        rc = av_read_frame(s_->format, s_->packet);
        if (rc == AVERROR_EOF) {
            s_->flushed = true;
            avcodec_send_packet(s_->codec, nullptr);
            continue;
        }
        if (rc < 0) {
            return std::unexpected(audioError(status::invalidFile, "The audio data could not be read (" + ffmpegText(rc) + ")."));
        }
        if (s_->packet->stream_index != s_->stream) {
            av_packet_unref(s_->packet);
            continue;
        }
        rc = avcodec_send_packet(s_->codec, s_->packet);
        av_packet_unref(s_->packet);
        if (rc < 0 && rc != AVERROR(EAGAIN)) {
            return std::unexpected(audioError(status::invalidFile, "The audio data is damaged (" + ffmpegText(rc) + ")."));
        }
    }
}

std::expected<void, Error> FFmpegDecoder::seek(double seconds) {
    seconds = std::max(0.0, seconds);
    const AVStream* stream = s_->format->streams[s_->stream];
    const auto ts = static_cast<std::int64_t>(seconds / av_q2d(stream->time_base));
    if (int rc = av_seek_frame(s_->format, s_->stream, ts, AVSEEK_FLAG_BACKWARD); rc < 0) {
        return std::unexpected(audioError(status::invalidFile, "The audio data could not be read (" + ffmpegText(rc) + ")."));
    }
    avcodec_flush_buffers(s_->codec);
    s_->flushed = false;
    s_->framesOut = 0;
    s_->base = seconds;
    s_->skipUntil = seconds;
    return {};
}

}  // namespace platform::av::detail
