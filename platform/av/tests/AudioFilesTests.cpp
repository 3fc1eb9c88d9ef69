// Audio files written with FFmpeg and read back as PCM: every format the app
// meets, streamed reading, and the typed errors of files that are not
// playable audio.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/av/AudioFile.hpp"
#include "platform/av/AudioFileReader.hpp"
#include "platform/av/AudioFileWriter.hpp"
#include "platform/av/AudioPlayer.hpp"
#include "platform/testing/World.hpp"

namespace platform::av {
namespace {

// Root mean square of the samples from `from` up to but not including `to`. The range must lie
// within the vector and hold at least one sample, since the sum is divided by its length.
double rms(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Puts the files under the container root of a test world that each test constructs anew.
class AudioFileReading : public ::testing::Test {
protected:
    std::filesystem::path file(const std::string& name) { return world.containerRoot() / name; }
    test::World world;
};

// Writes a one-second tone in each format and checks it by two routes: AudioFile for the format
// and length, PCMAudio::read for the level.
TEST_F(AudioFileReading, EachFormatRoundTripsRateChannelsLengthAndLevel) {
    struct Case {
        AudioFileFormat type;
        const char* name;
        int rate;
        int channels;
        // How far the RMS may stray: 0.03 for the lossy formats, 0.001 for WAV, which keeps the
        // samples themselves.
        double levelTolerance;
    };
    for (const auto& c : {Case{AudioFileFormat::m4a, "tone.m4a", 16000, 1, 0.03}, Case{AudioFileFormat::mp3, "tone.mp3", 16000, 2, 0.03},
                          Case{AudioFileFormat::wav, "tone.wav", 8000, 1, 0.001}}) {
        SCOPED_TRACE(c.name);
        const auto tone = PCMAudio::tone(440, 1.0, c.rate, 0.5, c.channels);
        writeAudioFile(tone, file(c.name), c.type);
        AudioFile audio(URL::fileURL(file(c.name).string()));
        EXPECT_EQ(audio.fileFormat().sampleRate, c.rate);
        EXPECT_EQ(audio.fileFormat().channelCount, static_cast<std::uint32_t>(c.channels));
        // The tone lasts one second, so its length in frames equals the rate. The tenth of slack
        // leaves room for the padding of lossy encoders.
        EXPECT_NEAR(static_cast<double>(audio.length()), c.rate, c.rate * 0.1);

        const auto back = PCMAudio::read(file(c.name));
        // Stops the test if the audio is too short, as the RMS below reads up to three quarters of
        // a second without a bounds check.
        ASSERT_GE(back.frameCount(), static_cast<std::size_t>(c.rate * 0.9));
        // The middle of the tone keeps the sine's RMS (0.5 / sqrt 2).
        EXPECT_NEAR(rms(back.plane(0), c.rate / 4, c.rate * 3 / 4), 0.5 / std::sqrt(2.0), c.levelTolerance);
    }
}

TEST_F(AudioFileReading, ReadingInSmallBuffersYieldsEveryFrameOnce) {
    writeAudioFile(PCMAudio::tone(100, 0.5, 8000, 0.3), file("a.wav"), AudioFileFormat::wav);
    AudioFile audio(URL::fileURL(file("a.wav").string()));
    // 333 does not divide the 4000 frames: twelve full reads give 3996, and a thirteenth gives the
    // last 4.
    AudioPCMBuffer buffer(audio.processingFormat(), 333);
    std::size_t total = 0;
    for (;;) {
        audio.read(buffer);
        // The end is reported as a read of zero frames, not as an error.
        if (buffer.frameLength == 0) break;
        EXPECT_LE(buffer.frameLength, 333U);
        total += buffer.frameLength;
    }
    EXPECT_EQ(total, 4000U);
    EXPECT_EQ(audio.framePosition(), 4000);
}

// Collects the file through read alone as the reference, then requires read followed by readToEnd
// to give the same floats, for several lengths of the first read.
TEST_F(AudioFileReading, ReadingToTheEndHandsOnTheFramesReadWouldGiveAfterAnyEarlierRead) {
    writeAudioFile(PCMAudio::tone(100, 0.5, 8000, 0.3), file("b.wav"), AudioFileFormat::wav);
    const auto url = URL::fileURL(file("b.wav").string());
    std::vector<float> byRead;
    {
        AudioFile audio(url);
        AudioPCMBuffer buffer(audio.processingFormat(), 4096);
        // The comma operator reads first and then tests the length just set, so the loop ends on
        // the first empty read.
        while (audio.read(buffer), buffer.frameLength > 0) {
            byRead.insert(byRead.end(), buffer.floatChannelData[0].begin(),
                          buffer.floatChannelData[0].begin() + buffer.frameLength);
        }
    }
    // After 0, 1 or 333 frames, readToEnd has 4000, 3999 or 3667 left to deliver. A frame repeated
    // or lost at the handover would break the comparison.
    for (const std::uint32_t first : {0U, 1U, 333U}) {
        SCOPED_TRACE(first);
        AudioFile audio(url);
        std::vector<float> frames;
        if (first > 0) {
            // The buffer's capacity is what limits this read to the chosen number of frames.
            AudioPCMBuffer buffer(audio.processingFormat(), first);
            audio.read(buffer);
            frames.assign(buffer.floatChannelData[0].begin(), buffer.floatChannelData[0].begin() + buffer.frameLength);
        }
        audio.readToEnd([&](const float* const* planes, std::uint32_t n) {
            frames.insert(frames.end(), planes[0], planes[0] + n);
        });
        EXPECT_EQ(frames, byRead);
        EXPECT_EQ(audio.framePosition(), 4000);
        AudioPCMBuffer after(audio.processingFormat(), 16);
        audio.read(after);
        EXPECT_EQ(after.frameLength, 0U) << "nothing is left";
    }
}

// Compares readToEndAsInt16 with integers rebuilt from the floats of read, for mono and stereo,
// from the start and after an earlier read.
TEST_F(AudioFileReading, ASixteenBitFileReadsToTheEndAsTheIntegersItsFloatsComeFrom) {
    // Channels that differ, so that a stereo file's interleaved samples must
    // be taken apart channel by channel.
    const auto left = PCMAudio::tone(100, 0.5, 8000, 0.3).plane(0);
    const auto right = PCMAudio::tone(330, 0.5, 8000, 0.8).plane(0);
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        std::vector<std::vector<float>> planes{left};
        if (channels == 2) planes.push_back(right);
        const auto path = file("int16-" + std::to_string(channels) + ".wav");
        writeAudioFile(PCMAudio::fromPlanes(8000, planes), path, AudioFileFormat::wav);
        const auto url = URL::fileURL(path.string());
        std::vector<std::vector<std::int16_t>> byRead(static_cast<std::size_t>(channels));
        {
            AudioFile audio(url);
            // The file's own format stays 16-bit while read delivers floats; the integer route
            // depends on the former.
            EXPECT_EQ(audio.fileFormat().commonFormat, AudioCommonFormat::pcmFormatInt16);
            EXPECT_EQ(audio.processingFormat().commonFormat, AudioCommonFormat::pcmFormatFloat32);
            AudioPCMBuffer buffer(audio.processingFormat(), 4096);
            while (audio.read(buffer), buffer.frameLength > 0) {
                for (int c = 0; c < channels; ++c) {
                    for (std::uint32_t f = 0; f < buffer.frameLength; ++f) {
                        // Multiplying by 32768 undoes the scaling to floats. A 16-bit value fits a
                        // float's 24-bit significand, so the cast gives back the exact integer.
                        byRead[c].push_back(static_cast<std::int16_t>(buffer.floatChannelData[c][f] * 32768.0F));
                    }
                }
            }
        }
        // Pins the reference to the full length first, so two equally short results cannot pass as
        // equal.
        ASSERT_EQ(byRead[0].size(), 4000U);
        for (const std::uint32_t first : {0U, 333U}) {
            SCOPED_TRACE(first);
            AudioFile audio(url);
            std::vector<std::vector<std::int16_t>> frames(static_cast<std::size_t>(channels));
            if (first > 0) {
                AudioPCMBuffer buffer(audio.processingFormat(), first);
                audio.read(buffer);
                for (int c = 0; c < channels; ++c) {
                    for (std::uint32_t f = 0; f < buffer.frameLength; ++f) {
                        frames[c].push_back(static_cast<std::int16_t>(buffer.floatChannelData[c][f] * 32768.0F));
                    }
                }
            }
            // The callback gets one pointer per channel with n samples each, already taken apart,
            // so each channel is appended on its own.
            audio.readToEndAsInt16([&](const std::int16_t* const* samples, std::uint32_t n) {
                for (int c = 0; c < channels; ++c) frames[c].insert(frames[c].end(), samples[c], samples[c] + n);
            });
            EXPECT_EQ(frames, byRead);
            EXPECT_EQ(audio.framePosition(), 4000);
        }
    }

    // A compressed file decodes to float: asked for integers, it says so.
    writeAudioFile(PCMAudio::tone(100, 0.5, 8000, 0.3), file("tone.m4a"), AudioFileFormat::m4a);
    AudioFile compressed(URL::fileURL(file("tone.m4a").string()));
    EXPECT_EQ(compressed.fileFormat().commonFormat, AudioCommonFormat::pcmFormatFloat32);
    // Catches the error by hand because the code is checked too. Without a throw, ADD_FAILURE
    // marks the test as failed.
    try {
        compressed.readToEndAsInt16([](const std::int16_t* const*, std::uint32_t) {});
        ADD_FAILURE() << "a float file was read as integers";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), 1685348671);
    }
}

// Tries four bad files: one missing, one of plain text, one WAV without samples and one m4a cut in
// half. Each has to fail in the error domain and with the code listed for it, and with a
// description that is not empty.
TEST_F(AudioFileReading, FilesThatAreNotPlayableAudioFailWithTypedErrors) {
    std::ofstream(file("notes.m4a")) << "this is a text file, not audio";
    writeAudioFile(PCMAudio::silence(0, 8000), file("empty.wav"), AudioFileFormat::wav);
    writeAudioFile(PCMAudio::tone(300, 2.0, 16000, 0.5), file("whole.m4a"), AudioFileFormat::m4a);
    {
        // The index of an m4a file comes last: cutting the file loses it.
        std::ifstream in(file("whole.m4a"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // The temporary stream closes with this statement, so the half file is complete on disk
        // before a player tries it.
        std::ofstream(file("cut.m4a"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    struct Case {
        const char* name;
        long code;
    };
    // The text file and the cut one share a code, while the missing and the empty file each have
    // their own.
    for (const auto& c : {Case{"missing.m4a", 2003334207}, Case{"notes.m4a", 1954115647}, Case{"empty.wav", 1685348671},
                          Case{"cut.m4a", 1954115647}}) {
        SCOPED_TRACE(c.name);
        try {
            AudioPlayer::make(URL::fileURL(file(c.name).string()));
            ADD_FAILURE() << "a player was made";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), "NSOSStatusErrorDomain");
            EXPECT_EQ(error.code(), c.code);
            EXPECT_FALSE(error.localizedDescription().empty());
        }
    }
    // Opening the file directly is refused as well, not only making a player from it.
    EXPECT_THROW(AudioFile(URL::fileURL(file("notes.m4a").string())), Error);
}

// A zero rate and a directory that does not exist both fail in the constructor, before anything is
// written.
TEST_F(AudioFileReading, AWriterRefusesParametersItCannotEncode) {
    EXPECT_THROW(AudioFileWriter(file("x.m4a"), AudioFileFormat::m4a, 0, 1), Error);
    EXPECT_THROW(AudioFileWriter(world.containerRoot() / "no-such-dir" / "x.wav", AudioFileFormat::wav, 8000, 1), Error);
}

TEST_F(AudioFileReading, AHeaderClaimingAnImpossibleSampleRateIsRefusedAtOnce) {
    // A WAV file whose header says 603,987,776 Hz (found by fuzzing): the
    // conversion to the recogniser's rate took minutes and gigabytes.
    writeAudioFile(PCMAudio::tone(300, 0.1, 8000, 0.5), file("tone.wav"), AudioFileFormat::wav);
    std::string bytes;
    {
        std::ifstream in(file("tone.wav"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The offsets patched below hold only if the format chunk comes first. Its contents then start
    // at byte 20, with the sample rate at 24 and the byte rate at 28.
    ASSERT_EQ(bytes.substr(12, 4), "fmt ");
    // Overwrites four bytes in place, lowest first, so the header changes while the file's length
    // and samples stay as they were.
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    };
    put32(24, 603'987'776u);  // the sample rate
    // Mono 16-bit audio takes 2 bytes a frame: 603,987,776 times 2.
    put32(28, 1'207'975'552u);  // the byte rate, to match
    std::ofstream(file("fast.wav"), std::ios::binary) << bytes;

    EXPECT_THROW(decodeAudioFile(file("fast.wav"), 8000, 5.0), AudioFileError);
    try {
        AudioFile(URL::fileURL(file("fast.wav").string()));
        ADD_FAILURE() << "the file was opened";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), 1685348671);  // damaged audio data
        // The message has to name the refused rate, so the cause can be read from the error.
        EXPECT_NE(error.localizedDescription().find("603987776"), std::string::npos) << error.localizedDescription();
    }
    // The top of the accepted range still reads.
    put32(24, 768'000u);
    // Again twice the rate, as 768,000 frames of 2 bytes each.
    put32(28, 1'536'000u);
    std::ofstream(file("top.wav"), std::ios::binary) << bytes;
    // The limit is inclusive: 768,000 Hz itself opens and is reported unchanged.
    EXPECT_EQ(AudioFile(URL::fileURL(file("top.wav").string())).fileFormat().sampleRate, 768000.0);
}

}  // namespace
}  // namespace platform::av
