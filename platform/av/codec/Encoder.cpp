// Encoding interleaved 16-bit PCM into MP3 (LAME), M4A (AAC in an MPEG-4
// container), FLAC or WAV: converted to the encoder's sample format (and
// rate, when it cannot take the input's), framed through a FIFO and muxed.
#include <fmt/core.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "Codec.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace platform::av::codec {
namespace {

constexpr int defaultMP3BitRate = 128000;
constexpr int defaultAACBitRate = 96000;
/// Frames per encoder call when the encoder takes any size.
constexpr int variableFrameSize = 1152;
/// A streamable file's fragments, in microseconds: what a cut can lose.
constexpr const char* fragmentDuration = "500000";

[[noreturn]] void fail(std::string_view what, int code) {
    throw std::runtime_error(fmt::format("{}: {}", what, ffmpegText(code)));
}

void check(int code, std::string_view what) {
    if (code < 0) fail(what, code);
}

struct FormatChoice {
    const char* name;
    const char* muxer;
    AVCodecID codec;
    const char* preferredEncoder;  // tried first, by name
    bool lossy;
    int defaultBitRate;
};

FormatChoice choiceFor(int format) {
    switch (format) {
        case 1: return {"m4a", "ipod", AV_CODEC_ID_AAC, "aac", true, defaultAACBitRate};
        case 2: return {"flac", "flac", AV_CODEC_ID_FLAC, "flac", false, 0};
        case 3: return {"wav", "wav", AV_CODEC_ID_PCM_S16LE, "pcm_s16le", false, 0};
        default: return {"mp3", "mp3", AV_CODEC_ID_MP3, "libmp3lame", true, defaultMP3BitRate};
    }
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

class FFmpegEncoder final : public Encoder {
public:
    FFmpegEncoder(std::filesystem::path file, int channelCount) : path(std::move(file)), channels(channelCount) {}

    /// Opens the encoder and the file; throws, leaving the destructor to
    /// free what was made and remove a file already created.
    void setUp(int fileFormat, int sampleRate, int bitRate, bool streamable) {
        silenceFFmpegLog();
        const auto choice = choiceFor(fileFormat);
        // Only the MPEG-4 container is written in fragments.
        fragmented = streamable && fileFormat == 1;
        const AVCodec* encoder = avcodec_find_encoder_by_name(choice.preferredEncoder);
        if (!encoder) encoder = avcodec_find_encoder(choice.codec);
        if (!encoder) throw std::runtime_error(fmt::format("no {} encoder", choice.name));

        check(avformat_alloc_output_context2(&format, nullptr, choice.muxer, path.c_str()), "output format");
        codec = avcodec_alloc_context3(encoder);
        if (!codec) throw std::runtime_error("no encoder context");
        codec->sample_fmt = sampleFormatFor(encoder);
        codec->sample_rate = sampleRateFor(encoder, sampleRate);
        av_channel_layout_default(&codec->ch_layout, channels);
        if (choice.lossy) codec->bit_rate = bitRate > 0 ? bitRate : choice.defaultBitRate;
        codec->time_base = AVRational{1, codec->sample_rate};
        if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(codec, encoder, nullptr), "opening the encoder");
        frameSize = (encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || codec->frame_size <= 0
                        ? variableFrameSize
                        : codec->frame_size;

        stream = avformat_new_stream(format, nullptr);
        if (!stream) throw std::runtime_error("no output stream");
        stream->time_base = codec->time_base;
        check(avcodec_parameters_from_context(stream->codecpar, codec), "stream parameters");

        checkFile(avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE), "creating " + path.string());
        fileOpen = true;
        if (fragmented) {
            // The header describes the stream without its samples (an empty
            // movie box), and each half second of samples follows in a fragment of
            // its own (a movie fragment and its media data): a reader needs
            // only the header and whole fragments.
            AVDictionary* options = nullptr;
            // The header waits for the first fragment, whose start tells the
            // encoder's delay: the edit list then skips it, as a whole file's does.
            av_dict_set(&options, "movflags", "+empty_moov+delay_moov+default_base_moof", 0);
            av_dict_set(&options, "frag_duration", fragmentDuration, 0);
            const int written = avformat_write_header(format, &options);
            av_dict_free(&options);
            checkFile(written, "writing the header");
            takeFirstBlock();
        } else {
            checkFile(avformat_write_header(format, nullptr), "writing the header");
        }

        AVChannelLayout inputLayout{};
        av_channel_layout_default(&inputLayout, channels);
        const int made = swr_alloc_set_opts2(&resampler, &codec->ch_layout, codec->sample_fmt, codec->sample_rate,
                                             &inputLayout, AV_SAMPLE_FMT_S16, sampleRate, 0, nullptr);
        av_channel_layout_uninit(&inputLayout);
        check(made, "resampler");
        check(swr_init(resampler), "resampler");
        fifo = av_audio_fifo_alloc(codec->sample_fmt, channels, frameSize);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!fifo || !frame || !packet) throw std::runtime_error("out of memory");
    }

    ~FFmpegEncoder() override {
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

    int encodedSampleRate() const override { return codec->sample_rate; }

    void write(std::span<const std::int16_t> interleaved) override {
        convert(interleaved.data(), static_cast<int>(interleaved.size() / static_cast<std::size_t>(channels)));
        drainFullFrames();
    }

    void finish() override {
        if (finished) return;
        convert(nullptr, 0);
        drainFullFrames();
        if (const int rest = av_audio_fifo_size(fifo); rest > 0) {
            if (!(codec->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) &&
                !(codec->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) {
                // Pad the last frame with silence for encoders that need whole frames.
                std::uint8_t** planes = nullptr;
                const int pad = frameSize - rest;
                check(av_samples_alloc_array_and_samples(&planes, nullptr, channels, pad, codec->sample_fmt, 0),
                      "sample buffer");
                av_samples_set_silence(planes, 0, pad, channels, codec->sample_fmt);
                av_audio_fifo_write(fifo, reinterpret_cast<void**>(planes), pad);
                av_freep(&planes[0]);
                av_freep(&planes);
                encode(frameSize);
            } else {
                encode(rest);
            }
        }
        encode(0);
        checkFile(av_write_trailer(format), "writing the trailer");
        checkFile(avio_closep(&format->pb), "closing the file");
        fileOpen = false;
        if (fragmented) rewriteWhole();
        finished = true;
    }

private:
    /// check() for a call that writes the file: a system error (FFmpeg's
    /// negated errno, a full disk's ENOSPC) is thrown as such.
    static void checkFile(int code, std::string_view what) {
        if (code >= 0) return;
        if (code > -4096) {
            throw std::system_error(-code, std::generic_category(), fmt::format("{}: {}", what, ffmpegText(code)));
        }
        fail(what, code);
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
                throw std::runtime_error("audio buffer underrun");
            }
            frame->pts = nextPTS;
            nextPTS += count;
            check(avcodec_send_frame(codec, frame), "encoding");
        } else {
            check(avcodec_send_frame(codec, nullptr), "flushing the encoder");
        }
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) break;
            check(got, "encoding");
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            checkFile(av_interleaved_write_frame(format, packet), "writing the file");
        }
        // A fragment the muxer completed reaches the file now, not when the
        // file's buffer fills: a cut loses at most the fragment being made.
        if (fragmented) flushFile();
    }

    /// A finished fragmented file becomes an ordinary one: its packets are
    /// copied as they are into a file with one index, whose edit list drops
    /// the encoder's delay and the last frame's padding (a fragmented file's
    /// readers do not all honour its own), and that file takes the name.
    /// Until the rename the fragmented file stays whole where it is.
    void rewriteWhole() {
        const auto whole = std::filesystem::path(path) += ".whole";
        AVFormatContext* in = nullptr;
        AVFormatContext* out = nullptr;
        AVPacket* copy = av_packet_alloc();
        bool outOpen = false;
        const auto cleanUp = [&] {
            av_packet_free(&copy);
            avformat_close_input(&in);
            if (out) {
                if (outOpen) avio_closep(&out->pb);
                avformat_free_context(out);
                out = nullptr;
            }
        };
        try {
            if (!copy) throw std::runtime_error("out of memory");
            check(avformat_open_input(&in, path.c_str(), nullptr, nullptr), "reading the recording");
            check(avformat_find_stream_info(in, nullptr), "reading the recording");
            if (in->nb_streams != 1) throw std::runtime_error("the recording has no single stream");
            check(avformat_alloc_output_context2(&out, nullptr, "ipod", whole.c_str()), "output format");
            AVStream* to = avformat_new_stream(out, nullptr);
            if (!to) throw std::runtime_error("no output stream");
            check(avcodec_parameters_copy(to->codecpar, in->streams[0]->codecpar), "stream parameters");
            to->codecpar->codec_tag = 0;
            to->time_base = in->streams[0]->time_base;
            checkFile(avio_open(&out->pb, whole.c_str(), AVIO_FLAG_WRITE), "creating " + whole.string());
            outOpen = true;
            checkFile(avformat_write_header(out, nullptr), "writing the header");
            for (;;) {
                const int got = av_read_frame(in, copy);
                if (got == AVERROR_EOF) break;
                check(got, "reading the recording");
                av_packet_rescale_ts(copy, in->streams[0]->time_base, to->time_base);
                copy->stream_index = 0;
                copy->pos = -1;
                checkFile(av_interleaved_write_frame(out, copy), "writing the file");
            }
            checkFile(av_write_trailer(out), "writing the trailer");
            checkFile(avio_closep(&out->pb), "closing the file");
            outOpen = false;
            cleanUp();
            std::error_code renamed;
            std::filesystem::rename(whole, path, renamed);
            if (renamed) throw std::system_error(renamed, "renaming " + whole.string());
        } catch (...) {
            cleanUp();
            std::error_code ignored;
            std::filesystem::remove(whole, ignored);
            throw;
        }
    }

    /// With the header held back for the first fragment nothing has reached
    /// the file yet: its first block is taken (and given back) now, so that
    /// a full disk is told before the recording starts, not a second into it.
    void takeFirstBlock() {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "creating " + path.string());
        const std::array<char, 4096> zeros{};
        const ssize_t written = ::write(fd, zeros.data(), zeros.size());
        const int failure = written < 0 ? errno : 0;
        if (written > 0) (void)::ftruncate(fd, 0);
        ::close(fd);
        if (failure != 0) throw std::system_error(failure, std::generic_category(), "writing the header");
    }

    void flushFile() {
        avio_flush(format->pb);
        checkFile(format->pb->error, "writing the file");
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
        if (stored < converted) throw std::runtime_error("audio buffer overflow");
    }

    void drainFullFrames() {
        while (av_audio_fifo_size(fifo) >= frameSize) encode(frameSize);
    }

    std::filesystem::path path;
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
    bool fragmented = false;
};

}  // namespace

std::unique_ptr<Encoder> makeEncoder(const std::filesystem::path& path, int format, int sampleRate, int channels,
                                     int bitRate, bool streamable) {
    auto encoder = std::make_unique<FFmpegEncoder>(path, channels);
    encoder->setUp(format, sampleRate, bitRate, streamable);
    return encoder;
}

}  // namespace platform::av::codec
