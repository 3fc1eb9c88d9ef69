// Recognition of a spoken fixture (espeak-ng through FFmpeg files), the
// grouping of words into phrases, and the failures: no speech, not audio,
// an empty file, and a locale without a recogniser. Words and times are
// checked loosely, never an exact transcript.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "platform/av/AudioFileReader.hpp"
#include "platform/av/AudioFileWriter.hpp"
#include "platform/speech/Recognition.hpp"
#include "platform/testing/World.hpp"

namespace platform::speech {
namespace {

class RecognitionTest : public ::testing::Test {
protected:
    std::filesystem::path file(const std::string& name) { return dir / name; }

    platform::test::World world;
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("quorvo-speech-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(RecognitionTest, SpeechInACompressedFileGivesTimedWordsGroupedAtPauses) {
    auto speech = av::PCMAudio::speech("hello world");
    if (!speech) GTEST_SKIP() << "espeak-ng is not installed";
    auto pcm = av::PCMAudio::silence(0.5, speech->sampleRate);
    pcm.append(*speech);
    pcm.append(av::PCMAudio::silence(2.0, speech->sampleRate));
    pcm.append(*speech);
    av::writeAudioFile(pcm, file("speech.m4a"), av::AudioFileFormat::m4a);

    const auto decoded = av::decodeAudioFile(file("speech.m4a"));
    EXPECT_EQ(decoded.sampleRate, 16000);
    EXPECT_EQ(decoded.channels, 1);
    EXPECT_NEAR(decoded.duration(), pcm.duration(), 0.1);

    const auto words = recognizeFile(file("speech.m4a"), "en_US");
    ASSERT_GE(words.size(), 2u);
    double previous = 0;
    std::string all;
    for (const auto& w : words) {
        EXPECT_FALSE(w.substring.empty());
        EXPECT_GE(w.timestamp, previous);
        EXPECT_GT(w.duration, 0);
        EXPECT_LE(w.timestamp + w.duration, pcm.duration() + 0.05);
        previous = w.timestamp + w.duration;
        all += w.substring + " ";
    }
    EXPECT_GE(words.front().timestamp, 0.3);  // after the leading silence
    // Words of the model's dictionary (not the exact text: the synthetic
    // voice is recognised loosely).
    for (const auto& w : words) {
        EXPECT_TRUE(std::all_of(w.substring.begin(), w.substring.end(),
                                [](unsigned char c) { return std::islower(c) || c == '\''; }))
            << w.substring;
    }
    const auto phrases = groupIntoPhrases(words);
    ASSERT_EQ(phrases.size(), 2u) << all;
    EXPECT_GE(phrases[1].start - phrases[0].end, 1.0);
}

TEST_F(RecognitionTest, PhrasesSplitAtAPauseOfOneSecondMeasuredFromTheLastWord) {
    const std::vector<TranscriptionSegment> words{
        {"Hello", 0.0, 0.5}, {"world", 0.8, 0.4}, {"Again", 3.0, 0.5}, {"near", 4.49, 0.51},
        {"far", 6.0, 0.25},  {"on", 6.25, 0.25}};
    const auto phrases = groupIntoPhrases(words);
    ASSERT_EQ(phrases.size(), 3u);
    EXPECT_EQ(phrases[0].text, "Hello world");
    EXPECT_DOUBLE_EQ(phrases[0].start, 0.0);
    EXPECT_DOUBLE_EQ(phrases[0].end, 1.2);
    EXPECT_EQ(phrases[1].text, "Again near");  // 0.99 s after "Again" ends: joins
    EXPECT_DOUBLE_EQ(phrases[1].start, 3.0);
    EXPECT_EQ(phrases[2].text, "far on");  // 1.0 s after "near" ends: a new phrase
    EXPECT_DOUBLE_EQ(phrases[2].end, 6.5);
    EXPECT_TRUE(groupIntoPhrases({}).empty());

    // A long run of close words stays one phrase, however long.
    std::vector<TranscriptionSegment> run;
    for (int i = 0; i < 1000; ++i) run.push_back({"w", i * 0.9, 0.5});
    EXPECT_EQ(groupIntoPhrases(run).size(), 1u);
}

TEST_F(RecognitionTest, FailuresCarryTheirCodes) {
    auto code = [](auto&& run) {
        try {
            run();
        } catch (const SpeechError& e) {
            return e.code();
        }
        return 0;
    };
    av::writeAudioFile(av::PCMAudio::silence(1.5, 16000), file("silence.flac"), av::AudioFileFormat::flac);
    EXPECT_EQ(code([&] { recognizeFile(file("silence.flac"), "en-US"); }), SpeechError::noSpeechCode);
    std::ofstream(file("text.mp3")) << "not audio at all";
    std::ofstream(file("empty.mp3"));
    EXPECT_EQ(code([&] { recognizeFile(file("text.mp3"), "en-US"); }), SpeechError::audioCode);
    EXPECT_EQ(code([&] { recognizeFile(file("empty.mp3"), "en-US"); }), SpeechError::audioCode);
    EXPECT_EQ(code([&] { recognizeFile(file("missing.mp3"), "en-US"); }), SpeechError::audioCode);
    av::PCMAudio empty;
    empty.sampleRate = recognitionSampleRate;
    EXPECT_EQ(code([&] { recognize(empty, "en-US"); }), SpeechError::noSpeechCode);
    EXPECT_EQ(code([&] { recognize(av::PCMAudio::silence(1, 44100), "en-US"); }), SpeechError::audioCode);
    EXPECT_EQ(code([&] { recognizeFile(file("silence.flac"), "de-DE"); }), SpeechError::recognizerCode);
    EXPECT_TRUE(supportsLocale("en-US"));
    EXPECT_TRUE(supportsLocale("en_us"));
    EXPECT_FALSE(supportsLocale("en-GB"));
}

}  // namespace
}  // namespace platform::speech
