// Encoding PCM into files: each format decodes back (with FFmpeg itself) to
// the stream that was written; failures leave no partial file.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/av/AudioFileWriter.hpp"
#include "platform/av/PCMAudio.hpp"

using namespace platform::av;

namespace {

// What decodeFile measured. Frames count sample positions, not samples times channels, so frames
// divided by sampleRate gives seconds.
struct Decoded {
    std::string container;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int sampleRate = 0;
    int channels = 0;
    std::int64_t frames = 0;
    double rms = 0;  // of the first channel, 0...1
};

/// Decodes every frame of the file's audio stream (float or s16 output).
std::optional<Decoded> decodeFile(const std::filesystem::path& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return std::nullopt;
    Decoded out;
    std::optional<Decoded> result;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    double sumSquares = 0;
    // Drains the frames the decoder has ready. A negative result ends the loop, whether the
    // decoder wants more input or has reached its end.
    auto take = [&] {
        while (avcodec_receive_frame(codec, frame) >= 0) {
            for (int i = 0; i < frame->nb_samples; ++i) {
                double v = 0;
                switch (frame->format) {
                    // In planar formats data[0] holds the first channel alone, so i indexes it
                    // directly.
                    case AV_SAMPLE_FMT_FLTP: v = reinterpret_cast<const float*>(frame->data[0])[i]; break;
                    case AV_SAMPLE_FMT_S16P: v = reinterpret_cast<const std::int16_t*>(frame->data[0])[i] / 32768.0; break;
                    case AV_SAMPLE_FMT_S16:
                        // Interleaved formats put all channels in data[0], so the first channel is
                        // found by striding: frame 3 of a stereo stream is at index 6. The
                        // division brings full scale to 1.
                        v = reinterpret_cast<const std::int16_t*>(frame->data[0])[i * frame->ch_layout.nb_channels] /
                            32768.0;
                        break;
                    case AV_SAMPLE_FMT_S32:
                        v = reinterpret_cast<const std::int32_t*>(frame->data[0])[i * frame->ch_layout.nb_channels] /
                            2147483648.0;
                        break;
                    // A format not handled above counts as zeros, which pulls the RMS down and
                    // makes a tone's level check fail.
                    default: break;
                }
                sumSquares += v * v;
            }
            out.frames += frame->nb_samples;
        }
    };
    // The steps are nested rather than returning early, so every path from here reaches the frees
    // at the bottom. The result is set only once the whole stream has been read, and otherwise
    // stays empty.
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index >= 0) {
            const auto* params = format->streams[index]->codecpar;
            const AVCodec* decoder = avcodec_find_decoder(params->codec_id);
            codec = avcodec_alloc_context3(decoder);
            if (decoder && avcodec_parameters_to_context(codec, params) >= 0 &&
                avcodec_open2(codec, decoder, nullptr) >= 0) {
                // FFmpeg's name for a demuxer may be a comma-separated list, as for the MOV and
                // MP4 family, which is why the tests compare only its start.
                out.container = format->iformat->name;
                out.codec = params->codec_id;
                out.sampleRate = params->sample_rate;
                out.channels = params->ch_layout.nb_channels;
                while (av_read_frame(format, packet) >= 0) {
                    if (packet->stream_index == index && avcodec_send_packet(codec, packet) >= 0) take();
                    // av_read_frame hands over a reference with each packet. It is released for
                    // packets of other streams too, or their buffers would leak.
                    av_packet_unref(packet);
                }
                // A null packet tells the decoder that no more input comes, so it gives up the
                // frames it still holds back. Without this the end of the stream would be missing
                // from the count.
                avcodec_send_packet(codec, nullptr);
                take();
                out.rms = out.frames > 0 ? std::sqrt(sumSquares / static_cast<double>(out.frames)) : 0;
                result = out;
            }
        }
    }
    // These calls accept null pointers, so a file without a usable audio stream, where codec was
    // not allocated, takes the same way out.
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return result;
}

// Gives each test a fresh directory with a random number in its name and removes it afterwards, so
// tests can list the directory and know that its files are their own.
class AudioFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("quorvo-av-test-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

// One row of the format test. The rate given to the writer and the rate expected in the file are
// separate, because an encoder may not support the input rate.
struct FormatCase {
    AudioFileFormat format;
    int inputRate;
    int channels;
    const char* container;  // as the demuxer names it (prefix)
    AVCodecID codec;
    int encodedRate;
};

// Writes a two-second tone in each format, then decodes it with decodeFile rather than the
// library's own reader, so an error shared by writer and reader cannot hide.
TEST_F(AudioFiles, EachFormatDecodesBackToTheWrittenToneWithItsLength) {
    const std::vector<FormatCase> cases{
        {AudioFileFormat::mp3, 44100, 1, "mp3", AV_CODEC_ID_MP3, 44100},
        {AudioFileFormat::mp3, 22050, 2, "mp3", AV_CODEC_ID_MP3, 22050},
        {AudioFileFormat::m4a, 44100, 1, "mov", AV_CODEC_ID_AAC, 44100},
        {AudioFileFormat::m4a, 22050, 1, "mov", AV_CODEC_ID_AAC, 22050},
        {AudioFileFormat::flac, 16000, 1, "flac", AV_CODEC_ID_FLAC, 16000},
        {AudioFileFormat::wav, 8000, 2, "wav", AV_CODEC_ID_PCM_S16LE, 8000},
        // A rate LAME cannot take is resampled to the nearest it can.
        {AudioFileFormat::mp3, 44000, 1, "mp3", AV_CODEC_ID_MP3, 44100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(fileExtension(c.format)) + " " + std::to_string(c.inputRate));
        const auto path = dir / ("tone." + std::string(fileExtension(c.format)));
        const auto tone = PCMAudio::tone(440, 2.0, c.inputRate, 0.5, c.channels);
        {
            // Written in uneven pieces, as a recorder would.
            AudioFileWriter writer(path, c.format, c.inputRate, c.channels);
            // The rate is already settled after construction, before a sample is written.
            EXPECT_EQ(writer.encodedSampleRate(), c.encodedRate);
            // Counted in samples but always whole frames: 999 for mono, 1998 for stereo. It
            // matches neither AAC's 1024 nor MP3's 1152 samples per frame, so codec frames
            // straddle the writes. The stereo tone at 22050 Hz has 88200 samples, written as 44
            // full pieces and one of 288.
            const std::size_t piece = 999 * static_cast<std::size_t>(c.channels);
            for (std::size_t at = 0; at < tone.samples.size(); at += piece) {
                writer.write(std::span(tone.samples).subspan(at, std::min(piece, tone.samples.size() - at)));
            }
            // Finishing comes before decoding, since the decoder needs the completed file.
            writer.finish();
        }
        auto decoded = decodeFile(path);
        // An assertion rather than an expectation, because the checks below dereference the
        // result.
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(decoded->container.starts_with(c.container)) << decoded->container;
        EXPECT_EQ(decoded->codec, c.codec);
        EXPECT_EQ(decoded->sampleRate, c.encodedRate);
        EXPECT_EQ(decoded->channels, c.channels);
        // Lossy encoders add priming and padding of a few frames.
        EXPECT_NEAR(static_cast<double>(decoded->frames) / decoded->sampleRate, 2.0, 0.1);
        // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2).
        EXPECT_NEAR(decoded->rms, 0.3536, 0.03);
    }
}

TEST_F(AudioFiles, WriteAudioFileReplacesTheFileAndLeavesNoPartialOne) {
    const auto path = dir / "speech.m4a";
    // The temporary stream closes at the end of the statement, so the old text is on disk before
    // the writer replaces it.
    std::ofstream(path) << "old contents";
    writeAudioFile(PCMAudio::silence(0.5, 44100), path, AudioFileFormat::m4a);
    auto decoded = decodeFile(path);
    ASSERT_TRUE(decoded);
    EXPECT_NEAR(decoded->rms, 0.0, 1e-4);
    // Exactly one entry means the old text was replaced and no temporary file is left beside the
    // result.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

// Covers four ways to fail: a missing directory, parameters without a rate or channels, a partial
// frame, and a write after finish. The listing at the end then shows which of them left a file.
TEST_F(AudioFiles, FailuresThrowAndLeaveNoFile) {
    EXPECT_THROW(writeAudioFile(PCMAudio::tone(440, 0.1), dir / "missing" / "a.mp3", AudioFileFormat::mp3),
                 AudioFileError);
    EXPECT_THROW(AudioFileWriter(dir / "a.mp3", AudioFileFormat::mp3, 0, 1), AudioFileError);
    EXPECT_THROW(AudioFileWriter(dir / "a.mp3", AudioFileFormat::mp3, 44100, 0), AudioFileError);
    {
        AudioFileWriter writer(dir / "b.mp3", AudioFileFormat::mp3, 44100, 2);
        // Three samples cannot be divided into stereo frames, so the writer has to refuse them.
        const std::vector<std::int16_t> odd(3, 0);
        EXPECT_THROW(writer.write(odd), AudioFileError);
        // Dropped without finish: the partial file goes.
    }
    {
        AudioFileWriter writer(dir / "c.m4a", AudioFileFormat::m4a, 44100, 1);
        // Finishing without having written a sample still produces a file, and the writer then
        // takes no more.
        writer.finish();
        EXPECT_THROW(writer.write(std::vector<std::int16_t>(10, 0)), AudioFileError);
    }
    // Only the finished, empty file is left.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Neither a.mp3 nor b.mp3 may appear: the first was refused at construction, the second was
    // dropped unfinished when its writer went out of scope.
    EXPECT_EQ(names, std::vector<std::string>{"c.m4a"});
}

TEST_F(AudioFiles, FloatPlanesAreWrittenAndReadBackPerChannel) {
    // A loud left channel and a quiet right one, past full scale in places.
    auto left = PCMAudio::tone(200, 1.0, 8000, 1.0).plane(0);
    // Index 0 is among the overdriven samples, which the clipping check on the first sample below
    // relies on.
    for (std::size_t i = 0; i < left.size(); i += 100) left[i] = 1.5F;
    const std::vector<float> right(left.size(), -0.25F);
    const auto path = dir / "planes.wav";
    {
        AudioFileWriter writer(path, AudioFileFormat::wav, 8000, 2);
        // One pointer per channel; the length passed with them counts frames, not samples.
        const float* planes[] = {left.data(), right.data()};
        writer.write(planes, left.size());
        writer.finish();
    }
    const auto back = PCMAudio::read(path);
    EXPECT_EQ(back.sampleRate, 8000);
    ASSERT_EQ(back.channels, 2);
    ASSERT_EQ(back.frameCount(), left.size());
    // At a scale of 32768, 1.5 becomes 49152, which would wrap to -16384 in 16 bits.
    EXPECT_EQ(back.samples[0], 32767);  // clipped, not wrapped
    EXPECT_NEAR(back.plane(1)[10], -0.25, 1e-3);
    // Ties the writer's float conversion to that of fromPlanes, sample for sample, including the
    // clipped ones.
    EXPECT_EQ(back.samples, PCMAudio::fromPlanes(8000, {left, right}).samples);
    EXPECT_THROW(PCMAudio::fromPlanes(8000, {left, {0.0F}}), std::invalid_argument);
    EXPECT_THROW(PCMAudio::read(dir / "missing.wav"), platform::Error);
}

// Follows one stereo buffer through growing, appending and cutting, with lengths that would come
// out wrong if samples were mistaken for frames.
TEST(PCMAudio, ResizeAndAppendKeepFramesWhole) {
    auto audio = PCMAudio::tone(1000, 0.5, 8000, 0.5, 2);
    EXPECT_EQ(audio.frameCount(), 4000u);
    audio.resize(1.0);
    // One second at 8000 Hz is 8000 frames, so 16000 stereo samples; the added half is zeros.
    EXPECT_EQ(audio.samples.size(), 16000u);
    EXPECT_EQ(audio.samples.back(), 0);
    audio.append(PCMAudio::silence(0.25, 8000, 2));
    // 8000 frames plus 2000 appended make 10000, and 10000 / 8000 is 1.25 s.
    EXPECT_DOUBLE_EQ(audio.duration(), 1.25);
    EXPECT_THROW(audio.append(PCMAudio::silence(0.1, 16000, 2)), std::invalid_argument);
    audio.resize(0.1);
    EXPECT_EQ(audio.frameCount(), 800u);
}

// Builds a 44-byte WAV header with the fields given, valid or not, so a test can append any data
// it likes. Numbers are written lowest byte first.
std::string wavHeader(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                      std::uint32_t dataSize) {
    std::string out = "RIFF";
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](std::uint16_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    };
    // The overall RIFF size is a placeholder; fromWAV steps over it without reading it.
    put32(0x7FFFFFFF);
    out += "WAVEfmt ";
    put32(16);
    put16(format);
    put16(channels);
    put32(rate);
    put32(rate * channels * bits / 8);
    put16(static_cast<std::uint16_t>(channels * bits / 8));
    put16(bits);
    out += "data";
    put32(dataSize);
    return out;
}

TEST(PCMAudio, WAVReadingTakesWhatIsThereAndRefusesWhatIsNotPCM16) {
    // A stream from a pipe states a length it does not have; an odd byte at
    // the end is not a whole frame.
    auto piped = wavHeader(1, 1, 22050, 16, 0x7FFFFFFF) + std::string("\x01\x00\x02\x00\x03", 5);
    // Five bytes follow the header although it claims far more. The size is cut to 5, then to 4
    // for whole mono frames, leaving the samples 1 and 2.
    auto audio = PCMAudio::fromWAV(piped);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->sampleRate, 22050);
    EXPECT_EQ(audio->samples, (std::vector<std::int16_t>{1, 2}));

    EXPECT_FALSE(PCMAudio::fromWAV(""));
    EXPECT_FALSE(PCMAudio::fromWAV("RIFF\0\0\0\0WAVX"));
    EXPECT_FALSE(PCMAudio::fromWAV(wavHeader(1, 1, 22050, 8, 4) + "abcd"));   // 8-bit
    EXPECT_FALSE(PCMAudio::fromWAV(wavHeader(3, 1, 22050, 16, 4) + "abcd"));  // float
    EXPECT_FALSE(PCMAudio::fromWAV(wavHeader(1, 0, 22050, 16, 4) + "abcd"));  // no channels
    // The format chunk's contents start at byte 20 and need 16 bytes, up to 36, but only 30 are
    // there.
    EXPECT_FALSE(PCMAudio::fromWAV(wavHeader(1, 1, 22050, 16, 4).substr(0, 30)));  // cut in the format

    // A file that ends right after its data chunk's header holds no samples.
    auto empty = PCMAudio::fromWAV(wavHeader(1, 2, 44100, 16, 0xFFFFFFF0));
    // The claimed size is cut to the zero bytes present, which counts as valid audio without
    // samples, not as a parse failure.
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->channels, 2);
    EXPECT_TRUE(empty->samples.empty());
}

// Needs the espeak-ng program on the machine. Had the leading option been obeyed, the output would
// be version text instead of a WAV stream, and speech would return nothing.
TEST(PCMAudio, SpeechComesFromEspeakAsMonoPCM) {
    // Text that looks like an option is spoken, not obeyed.
    auto audio = PCMAudio::speech("--version; this is a recorded call");
    ASSERT_TRUE(audio) << "espeak-ng is installed by scripts/setup";
    EXPECT_EQ(audio->channels, 1);
    EXPECT_EQ(audio->sampleRate, 22050);
    EXPECT_GT(audio->duration(), 1.0);
    // A threshold of 1000 out of 32767 tells a voice from a buffer of silence or faint noise.
    const bool voiced = std::any_of(audio->samples.begin(), audio->samples.end(),
                                    [](std::int16_t s) { return std::abs(s) > 1000; });
    EXPECT_TRUE(voiced);
}

}  // namespace
