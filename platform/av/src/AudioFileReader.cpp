#include "platform/av/AudioFileReader.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include <fmt/core.h>

#include <memory>

namespace platform::av {
namespace {

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct Decoding {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    ~Decoding() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

}  // namespace

PCMAudio decodeAudioFile(const std::filesystem::path& path, int sampleRate, double maxSeconds) {
    const std::string name = path.string();
    auto fail = [&](std::string_view what, int code) {
        throw AudioFileError(fmt::format("{}: {}: {}", name, what, errorText(code)));
    };
    Decoding d;
    if (int rc = avformat_open_input(&d.format, name.c_str(), nullptr, nullptr); rc < 0) fail("cannot open", rc);
    if (int rc = avformat_find_stream_info(d.format, nullptr); rc < 0) fail("cannot read", rc);
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) throw AudioFileError(name + ": no audio stream");
    d.codec = avcodec_alloc_context3(decoder);
    if (!d.codec) throw AudioFileError(name + ": out of memory");
    if (int rc = avcodec_parameters_to_context(d.codec, d.format->streams[stream]->codecpar); rc < 0) {
        fail("bad stream parameters", rc);
    }
    if (int rc = avcodec_open2(d.codec, decoder, nullptr); rc < 0) fail("cannot open the decoder", rc);
    if (d.codec->ch_layout.nb_channels <= 0 || d.codec->sample_rate <= 0) {
        throw AudioFileError(name + ": no channels or sample rate");
    }

    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (int rc = swr_alloc_set_opts2(&d.resampler, &mono, AV_SAMPLE_FMT_S16, sampleRate, &d.codec->ch_layout,
                                     d.codec->sample_fmt, d.codec->sample_rate, 0, nullptr);
        rc < 0) {
        fail("cannot convert", rc);
    }
    if (int rc = swr_init(d.resampler); rc < 0) fail("cannot convert", rc);
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.packet || !d.frame) throw AudioFileError(name + ": out of memory");

    PCMAudio out;
    out.sampleRate = sampleRate;
    out.channels = 1;
    const auto limit = static_cast<std::size_t>(maxSeconds * sampleRate);

    auto convert = [&](const std::uint8_t** input, int frames) {
        const int capacity = swr_get_out_samples(d.resampler, frames);
        if (capacity <= 0) return;
        const std::size_t at = out.samples.size();
        out.samples.resize(at + static_cast<std::size_t>(capacity));
        std::uint8_t* target = reinterpret_cast<std::uint8_t*>(out.samples.data() + at);
        const int made = swr_convert(d.resampler, &target, capacity, input, frames);
        if (made < 0) fail("cannot convert", made);
        out.samples.resize(at + static_cast<std::size_t>(made));
    };
    auto drain = [&]() {
        for (;;) {
            const int rc = avcodec_receive_frame(d.codec, d.frame);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            if (rc < 0) fail("cannot decode", rc);
            convert(const_cast<const std::uint8_t**>(d.frame->extended_data), d.frame->nb_samples);
            av_frame_unref(d.frame);
        }
    };

    while (out.samples.size() < limit) {
        const int rc = av_read_frame(d.format, d.packet);
        if (rc == AVERROR_EOF) break;
        if (rc < 0) fail("cannot read", rc);
        if (d.packet->stream_index == stream) {
            const int sent = avcodec_send_packet(d.codec, d.packet);
            av_packet_unref(d.packet);
            if (sent < 0 && sent != AVERROR(EAGAIN)) fail("cannot decode", sent);
            drain();
        } else {
            av_packet_unref(d.packet);
        }
    }
    if (out.samples.size() < limit) {
        avcodec_send_packet(d.codec, nullptr);
        drain();
        convert(nullptr, 0);  // what the resampler still holds
    }
    if (out.samples.size() > limit) out.samples.resize(limit);
    return out;
}

}  // namespace platform::av
