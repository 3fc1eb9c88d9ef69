#include "platform/av/AudioFileWriter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "FFmpegDecoder.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace platform::av {

namespace {

Error writeError(const std::string& what, int rc = 0) {
    std::string text = "The audio file could not be written: " + what;
    if (rc < 0) {
        char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(rc, buffer, sizeof buffer);
        text += std::string(" (") + buffer + ")";
    }
    return detail::audioError(detail::status::unspecified, text + ".");
}

}  // namespace

struct AudioFileWriter::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwrContext* swr = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int channels = 0;
    int frameSize = 0;
    std::int64_t pts = 0;
    bool finished = false;
    std::vector<std::vector<float>> pending;
    std::size_t consumed = 0;  // frames of `pending` already encoded

    std::size_t available() const { return pending[0].size() - consumed; }
    void compact() {
        for (auto& p : pending) p.erase(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(consumed));
        consumed = 0;
    }

    ~Impl() {
        if (format && format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
        avcodec_free_context(&codec);
        swr_free(&swr);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    void drain() {
        for (;;) {
            int rc = avcodec_receive_packet(codec, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            if (rc < 0) throw writeError("encoding failed", rc);
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_interleaved_write_frame(format, packet);
            if (rc < 0) throw writeError("writing failed", rc);
        }
    }

    // Encodes `count` pending frames (count ≤ frameSize).
    void encode(int count) {
        if (int rc = av_frame_make_writable(frame); rc < 0) throw writeError("no frame buffer", rc);
        frame->nb_samples = count;
        std::vector<const std::uint8_t*> in(static_cast<std::size_t>(channels));
        for (int c = 0; c < channels; ++c) in[c] = reinterpret_cast<const std::uint8_t*>(pending[c].data() + consumed);
        if (int rc = swr_convert(swr, frame->data, count, in.data(), count); rc < 0) {
            throw writeError("sample conversion failed", rc);
        }
        consumed += static_cast<std::size_t>(count);
        frame->pts = pts;
        pts += count;
        if (int rc = avcodec_send_frame(codec, frame); rc < 0) throw writeError("encoding failed", rc);
        drain();
    }
};

AudioFileWriter::AudioFileWriter(const std::filesystem::path& path, AudioFileType type, int sampleRate,
                                 int channelCount, int bitRate)
    : impl_(std::make_unique<Impl>()) {
    detail::silenceFFmpegLog();
    auto& s = *impl_;
    if (sampleRate <= 0 || channelCount <= 0) throw writeError("no sample rate or channels");
    const char* muxer = type == AudioFileType::m4a ? "ipod" : type == AudioFileType::mp3 ? "mp3" : "wav";
    const AVCodecID codecID = type == AudioFileType::m4a   ? AV_CODEC_ID_AAC
                              : type == AudioFileType::mp3 ? AV_CODEC_ID_MP3
                                                           : AV_CODEC_ID_PCM_S16LE;
    if (int rc = avformat_alloc_output_context2(&s.format, nullptr, muxer, path.c_str()); rc < 0 || !s.format) {
        throw writeError("no container", rc);
    }
    const AVCodec* encoder = avcodec_find_encoder(codecID);
    if (!encoder) throw writeError("no encoder for the format");
    s.codec = avcodec_alloc_context3(encoder);
    s.codec->sample_rate = sampleRate;
    av_channel_layout_default(&s.codec->ch_layout, channelCount);
    s.codec->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    if (type != AudioFileType::wav) s.codec->bit_rate = bitRate;
    s.codec->time_base = AVRational{1, sampleRate};
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER) s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int rc = avcodec_open2(s.codec, encoder, nullptr); rc < 0) throw writeError("the encoder refused the parameters", rc);
    s.stream = avformat_new_stream(s.format, nullptr);
    if (!s.stream) throw writeError("no stream");
    avcodec_parameters_from_context(s.stream->codecpar, s.codec);
    s.stream->time_base = s.codec->time_base;
    if (int rc = avio_open(&s.format->pb, path.c_str(), AVIO_FLAG_WRITE); rc < 0) throw writeError("cannot create the file", rc);
    if (int rc = avformat_write_header(s.format, nullptr); rc < 0) throw writeError("cannot write the header", rc);

    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channelCount);
    int rc = swr_alloc_set_opts2(&s.swr, &layout, s.codec->sample_fmt, sampleRate, &layout, AV_SAMPLE_FMT_FLTP,
                                 sampleRate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (rc < 0 || swr_init(s.swr) < 0) throw writeError("no sample conversion");
    s.channels = channelCount;
    s.frameSize = s.codec->frame_size > 0 ? s.codec->frame_size : 1024;
    s.frame = av_frame_alloc();
    s.frame->format = s.codec->sample_fmt;
    s.frame->sample_rate = sampleRate;
    av_channel_layout_copy(&s.frame->ch_layout, &s.codec->ch_layout);
    s.frame->nb_samples = s.frameSize;
    if (av_frame_get_buffer(s.frame, 0) < 0) throw writeError("no frame buffer");
    s.packet = av_packet_alloc();
    s.pending.resize(static_cast<std::size_t>(channelCount));
}

AudioFileWriter::~AudioFileWriter() {
    if (impl_ && !impl_->finished) {
        try {
            finish();
        } catch (...) {  // NOLINT(bugprone-empty-catch): a destructor cannot report it
        }
    }
}

void AudioFileWriter::write(const float* const* planes, std::size_t frames) {
    auto& s = *impl_;
    if (s.finished) throw writeError("the file is finished");
    for (int c = 0; c < s.channels; ++c) s.pending[c].insert(s.pending[c].end(), planes[c], planes[c] + frames);
    while (static_cast<int>(s.available()) >= s.frameSize) s.encode(s.frameSize);
    s.compact();
}

void AudioFileWriter::write(const PCMAudio& audio) {
    if (static_cast<int>(audio.channels.size()) != impl_->channels) throw writeError("the channel count differs");
    std::vector<const float*> planes;
    for (const auto& channel : audio.channels) planes.push_back(channel.data());
    write(planes.data(), audio.frames());
}

void AudioFileWriter::finish() {
    auto& s = *impl_;
    if (s.finished) return;
    s.finished = true;
    if (s.available() > 0) {
        const bool smallLast = (s.codec->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) ||
                               (s.codec->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
        const int count = static_cast<int>(s.available());
        if (!smallLast) {
            for (auto& p : s.pending) p.resize(s.consumed + static_cast<std::size_t>(s.frameSize), 0.0F);
        }
        s.encode(smallLast ? count : s.frameSize);
    }
    if (int rc = avcodec_send_frame(s.codec, nullptr); rc < 0 && rc != AVERROR_EOF) throw writeError("flush failed", rc);
    s.drain();
    if (int rc = av_write_trailer(s.format); rc < 0) throw writeError("cannot write the trailer", rc);
    avio_closep(&s.format->pb);
}

void writeAudioFile(const std::filesystem::path& path, const PCMAudio& audio, AudioFileType type, int bitRate) {
    AudioFileWriter writer(path, type, audio.sampleRate, static_cast<int>(audio.channels.size()), bitRate);
    writer.write(audio);
    writer.finish();
}

PCMAudio PCMAudio::silence(double seconds, int sampleRate, int channelCount) {
    const auto frames = static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * sampleRate));
    return PCMAudio{sampleRate, std::vector<std::vector<float>>(static_cast<std::size_t>(channelCount),
                                                                std::vector<float>(frames, 0.0F))};
}

PCMAudio PCMAudio::sine(double frequency, double amplitude, double seconds, int sampleRate, int channelCount) {
    PCMAudio audio = silence(seconds, sampleRate, channelCount);
    for (auto& channel : audio.channels) {
        for (std::size_t i = 0; i < channel.size(); ++i) {
            channel[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * i / sampleRate));
        }
    }
    return audio;
}

PCMAudio PCMAudio::read(const std::filesystem::path& path) {
    auto decoder = detail::FFmpegDecoder::open(path);
    if (!decoder) throw decoder.error();
    PCMAudio audio{(*decoder)->sampleRate(), std::vector<std::vector<float>>(static_cast<std::size_t>((*decoder)->channels()))};
    for (;;) {
        auto step = (*decoder)->next([&](const float* const* planes, int frames) {
            for (std::size_t c = 0; c < audio.channels.size(); ++c) {
                audio.channels[c].insert(audio.channels[c].end(), planes[c], planes[c] + frames);
            }
        });
        if (!step) throw step.error();
        if (*step == detail::FFmpegDecoder::Step::end) return audio;
    }
}

}  // namespace platform::av
