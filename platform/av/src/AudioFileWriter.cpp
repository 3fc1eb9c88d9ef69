#include "platform/av/AudioFileWriter.hpp"

#include "FFmpegDecoder.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <fmt/core.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <random>
#include <system_error>
#include <vector>

namespace platform::av {
namespace {

constexpr int defaultMP3BitRate = 128000;
constexpr int defaultAACBitRate = 96000;
/// Frames per encoder call when the encoder takes any size.
constexpr int variableFrameSize = 1152;

[[noreturn]] void fail(std::string_view what, int code) {
    throw AudioFileError(fmt::format("{}: {}", what, detail::ffmpegText(code)));
}

void check(int code, std::string_view what) {
    if (code < 0) fail(what, code);
}

struct FormatChoice {
    const char* muxer;
    AVCodecID codec;
    const char* preferredEncoder;  // tried first, by name
};

FormatChoice choiceFor(AudioFileFormat format) {
    switch (format) {
        case AudioFileFormat::mp3: return {"mp3", AV_CODEC_ID_MP3, "libmp3lame"};
        case AudioFileFormat::m4a: return {"ipod", AV_CODEC_ID_AAC, "aac"};
        case AudioFileFormat::flac: return {"flac", AV_CODEC_ID_FLAC, "flac"};
        case AudioFileFormat::wav: return {"wav", AV_CODEC_ID_PCM_S16LE, "pcm_s16le"};
    }
    return {"mp3", AV_CODEC_ID_MP3, "libmp3lame"};
}

AVSampleFormat sampleFormatFor(const AVCodec* codec) {
    if (!codec->sample_fmts) return AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == AV_SAMPLE_FMT_S16) return *f;
    }
    return codec->sample_fmts[0];
}

int sampleRateFor(const AVCodec* codec, int wanted) {
    if (!codec->supported_samplerates) return wanted;
    int best = 0;
    for (const int* r = codec->supported_samplerates; *r != 0; ++r) {
        if (*r == wanted) return wanted;
        if (best == 0 || std::abs(*r - wanted) < std::abs(best - wanted)) best = *r;
    }
    return best == 0 ? wanted : best;
}

}  // namespace

std::string_view fileExtension(AudioFileFormat format) {
    switch (format) {
        case AudioFileFormat::mp3: return "mp3";
        case AudioFileFormat::m4a: return "m4a";
        case AudioFileFormat::flac: return "flac";
        case AudioFileFormat::wav: return "wav";
    }
    return "mp3";
}

std::string_view mimeType(AudioFileFormat format) {
    switch (format) {
        case AudioFileFormat::mp3: return "audio/mpeg";
        case AudioFileFormat::m4a: return "audio/mp4";
        case AudioFileFormat::flac: return "audio/flac";
        case AudioFileFormat::wav: return "audio/wav";
    }
    return "audio/mpeg";
}

AudioFileError::AudioFileError(const std::string& message)
    : Error(detail::audioError(detail::status::unspecified, message)) {}

struct AudioFileWriter::Impl {
    std::filesystem::path path;
    int inputRate = 0;
    int channels = 0;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int frameSize = 0;
    std::int64_t nextPTS = 0;
    bool fileOpen = false;
    bool finished = false;

    ~Impl() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        if (fifo) av_audio_fifo_free(fifo);
        swr_free(&resampler);
        avcodec_free_context(&codec);
        if (format) {
            if (fileOpen) avio_closep(&format->pb);
            avformat_free_context(format);
        }
        if (fileOpen && !finished) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }

    /// Sends one frame of `count` samples from the FIFO (nothing: flush) and
    /// writes the packets that come out.
    void encode(int count) {
        if (count > 0) {
            av_frame_unref(frame);
            frame->nb_samples = count;
            frame->format = codec->sample_fmt;
            frame->sample_rate = codec->sample_rate;
            check(av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout), "channel layout");
            check(av_frame_get_buffer(frame, 0), "frame buffer");
            if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->data), count) < count) {
                throw AudioFileError("audio buffer underrun");
            }
            frame->pts = nextPTS;
            nextPTS += count;
            check(avcodec_send_frame(codec, frame), "encoding");
        } else {
            check(avcodec_send_frame(codec, nullptr), "flushing the encoder");
        }
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
            check(got, "encoding");
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            check(av_interleaved_write_frame(format, packet), "writing the file");
        }
    }

    /// Converts interleaved s16 frames (none: drain the resampler) into the FIFO.
    void convert(const std::int16_t* samples, int frames) {
        const int capacity = swr_get_out_samples(resampler, frames);
        if (capacity <= 0) return;
        std::uint8_t** planes = nullptr;
        check(av_samples_alloc_array_and_samples(&planes, nullptr, channels, capacity, codec->sample_fmt, 0),
              "sample buffer");
        const std::uint8_t* input[1] = {reinterpret_cast<const std::uint8_t*>(samples)};
        const int converted = swr_convert(resampler, planes, capacity, samples ? input : nullptr, frames);
        int stored = converted;
        if (converted > 0) stored = av_audio_fifo_write(fifo, reinterpret_cast<void**>(planes), converted);
        av_freep(&planes[0]);
        av_freep(&planes);
        check(converted, "converting samples");
        if (stored < converted) throw AudioFileError("audio buffer overflow");
    }

    void drainFullFrames() {
        while (av_audio_fifo_size(fifo) >= frameSize) encode(frameSize);
    }
};

AudioFileWriter::AudioFileWriter(std::filesystem::path path, AudioFileFormat fileFormat, int sampleRate,
                                 int channels, int bitRate)
    : impl_(std::make_unique<Impl>()) {
    if (sampleRate <= 0 || channels <= 0 || channels > 8) {
        throw AudioFileError(fmt::format("unsupported input: {} Hz, {} channels", sampleRate, channels));
    }
    detail::silenceFFmpegLog();
    auto& m = *impl_;
    m.path = std::move(path);
    m.inputRate = sampleRate;
    m.channels = channels;
    const auto choice = choiceFor(fileFormat);
    const AVCodec* encoder = avcodec_find_encoder_by_name(choice.preferredEncoder);
    if (!encoder) encoder = avcodec_find_encoder(choice.codec);
    if (!encoder) throw AudioFileError(fmt::format("no {} encoder", fileExtension(fileFormat)));

    check(avformat_alloc_output_context2(&m.format, nullptr, choice.muxer, m.path.c_str()), "output format");
    m.codec = avcodec_alloc_context3(encoder);
    if (!m.codec) throw AudioFileError("no encoder context");
    m.codec->sample_fmt = sampleFormatFor(encoder);
    m.codec->sample_rate = sampleRateFor(encoder, sampleRate);
    av_channel_layout_default(&m.codec->ch_layout, channels);
    if (fileFormat == AudioFileFormat::mp3 || fileFormat == AudioFileFormat::m4a) {
        m.codec->bit_rate = bitRate > 0 ? bitRate
                                        : (fileFormat == AudioFileFormat::mp3 ? defaultMP3BitRate : defaultAACBitRate);
    }
    m.codec->time_base = AVRational{1, m.codec->sample_rate};
    if (m.format->oformat->flags & AVFMT_GLOBALHEADER) m.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(m.codec, encoder, nullptr), "opening the encoder");
    m.frameSize = (encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || m.codec->frame_size <= 0
                      ? variableFrameSize
                      : m.codec->frame_size;

    m.stream = avformat_new_stream(m.format, nullptr);
    if (!m.stream) throw AudioFileError("no output stream");
    m.stream->time_base = m.codec->time_base;
    check(avcodec_parameters_from_context(m.stream->codecpar, m.codec), "stream parameters");

    check(avio_open(&m.format->pb, m.path.c_str(), AVIO_FLAG_WRITE), "creating " + m.path.string());
    m.fileOpen = true;
    check(avformat_write_header(m.format, nullptr), "writing the header");

    AVChannelLayout inputLayout{};
    av_channel_layout_default(&inputLayout, channels);
    const int made = swr_alloc_set_opts2(&m.resampler, &m.codec->ch_layout, m.codec->sample_fmt, m.codec->sample_rate,
                                         &inputLayout, AV_SAMPLE_FMT_S16, sampleRate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    check(made, "resampler");
    check(swr_init(m.resampler), "resampler");
    m.fifo = av_audio_fifo_alloc(m.codec->sample_fmt, channels, m.frameSize);
    m.frame = av_frame_alloc();
    m.packet = av_packet_alloc();
    if (!m.fifo || !m.frame || !m.packet) throw AudioFileError("out of memory");
}

AudioFileWriter::~AudioFileWriter() = default;

int AudioFileWriter::encodedSampleRate() const { return impl_->codec->sample_rate; }

void AudioFileWriter::write(std::span<const std::int16_t> interleaved) {
    auto& m = *impl_;
    if (m.finished) throw AudioFileError("write after finish");
    if (interleaved.size() % static_cast<std::size_t>(m.channels) != 0) {
        throw AudioFileError("samples are not whole frames");
    }
    // Pieces of at most a second keep the conversion buffer small.
    const std::size_t step = static_cast<std::size_t>(m.inputRate) * static_cast<std::size_t>(m.channels);
    for (std::size_t at = 0; at < interleaved.size(); at += step) {
        const std::size_t count = std::min(step, interleaved.size() - at);
        m.convert(interleaved.data() + at, static_cast<int>(count / static_cast<std::size_t>(m.channels)));
        m.drainFullFrames();
    }
}

void AudioFileWriter::write(const float* const* planes, std::size_t frames) {
    const auto channels = static_cast<std::size_t>(impl_->channels);
    // Converted a second at a time, so the interleaved copy stays small.
    const std::size_t step = static_cast<std::size_t>(impl_->inputRate);
    std::vector<std::int16_t> interleaved;
    for (std::size_t at = 0; at < frames; at += step) {
        const std::size_t count = std::min(step, frames - at);
        interleaved.resize(count * channels);
        for (std::size_t f = 0; f < count; ++f) {
            for (std::size_t c = 0; c < channels; ++c) {
                interleaved[f * channels + c] = detail::toSample16(planes[c][at + f]);
            }
        }
        write(interleaved);
    }
}

void AudioFileWriter::finish() {
    auto& m = *impl_;
    if (m.finished) return;
    m.convert(nullptr, 0);
    m.drainFullFrames();
    if (const int rest = av_audio_fifo_size(m.fifo); rest > 0) {
        if (!(m.codec->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) &&
            !(m.codec->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) {
            // Pad the last frame with silence for encoders that need whole frames.
            std::uint8_t** planes = nullptr;
            const int pad = m.frameSize - rest;
            check(av_samples_alloc_array_and_samples(&planes, nullptr, m.channels, pad, m.codec->sample_fmt, 0),
                  "sample buffer");
            av_samples_set_silence(planes, 0, pad, m.channels, m.codec->sample_fmt);
            av_audio_fifo_write(m.fifo, reinterpret_cast<void**>(planes), pad);
            av_freep(&planes[0]);
            av_freep(&planes);
            m.encode(m.frameSize);
        } else {
            m.encode(rest);
        }
    }
    m.encode(0);
    check(av_write_trailer(m.format), "writing the trailer");
    check(avio_closep(&m.format->pb), "closing the file");
    m.fileOpen = false;
    m.finished = true;
}

void writeAudioFile(const PCMAudio& audio, const std::filesystem::path& path, AudioFileFormat format, int bitRate) {
    std::random_device random;
    auto partial = path;
    partial += fmt::format(".partial-{:08x}", random());
    {
        AudioFileWriter writer(partial, format, audio.sampleRate, audio.channels, bitRate);
        writer.write(audio.samples);
        writer.finish();
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::filesystem::remove(partial, error);
        throw AudioFileError("cannot move the audio file into place: " + path.string());
    }
}

}  // namespace platform::av
