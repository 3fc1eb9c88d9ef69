// Recognition of recorded human speech (Debian's pocketsphinx-testdata, with
// the words said in each clip): through every form a recording takes (the
// WAV itself, the voice memo's AAC at 12 kHz as the recorder writes it, the
// phone line's MP3 at 16 kHz, of a wide-band call and of one the telephone
// network carried at 8 kHz) the words heard are scored against the
// references and held to the bare pocketsphinx_continuous on the same clips,
// and each path's audio is heard in its own band.
// Then the words' times, the grouping of words into phrases, audio that is
// silent, noisy, cut short, at other rates or lying about its rate, and the
// failures with their codes. The model is loaded once for the binary.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>

#include "platform/av/AudioFileReader.hpp"
#include "platform/av/AudioFileWriter.hpp"
#include "platform/av/AudioRecorder.hpp"
#include "platform/av/Microphone.hpp"
#include "platform/speech/RecordedSpeech.hpp"
#include "platform/speech/Recognition.hpp"
#include "platform/speech/WordErrorRate.hpp"
#include "platform/testing/World.hpp"

namespace platform::speech {
namespace {

using namespace std::chrono_literals;

const std::vector<RecordedUtterance>& librivox() {
    static const auto clips = recordedSpeech(SpeechCorpus::librivox);
    return clips;
}

const std::vector<RecordedUtterance>& cards() {
    static const auto clips = recordedSpeech(SpeechCorpus::cards);
    return clips;
}

/// The bare decoder's score on a LibriVox clip, run once for the binary;
/// nothing when pocketsphinx_continuous is missing.
std::optional<WordAlignment> bareScore(std::size_t index) {
    static std::map<std::size_t, std::optional<WordAlignment>> scores;
    auto [at, added] = scores.try_emplace(index);
    if (added) {
        const auto& clip = librivox()[index];
        if (auto heard = bareDecoderHypothesis(clip.file)) at->second = alignWords(clip.reference, *heard);
    }
    return at->second;
}

int speechErrorCode(const std::function<void()>& run) {
    try {
        run();
    } catch (const SpeechError& e) {
        return e.code();
    }
    return 0;
}

class RecognitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (librivox().size() != 5 || cards().size() != 5) {
            GTEST_SKIP() << "pocketsphinx-testdata is not installed (scripts/setup installs it)";
        }
    }
    std::filesystem::path file(const std::string& name) const { return world.containerRoot() / name; }

    /// The clip as the voice-memo recorder writes what the microphone hears
    /// (AAC in M4A at 12 kHz, the app's memo settings), on virtual time.
    std::filesystem::path recordedAsMemo(const RecordedUtterance& clip) {
        const auto path = file(clip.id + ".m4a");
        av::Microphone::useFile(clip.file);
        av::AudioRecorder recorder(path, {av::AudioRecorderSettings::formatMPEG4AAC, 12000, 1, 96});
        recorder.record();
        world.advance(std::chrono::milliseconds(
            static_cast<long>(std::ceil(av::decodeAudioFile(clip.file).duration() * 1000)) + 300));
        EXPECT_TRUE(recorder.stop());
        av::Microphone::useSilence();
        return path;
    }

    /// The clip as the sandbox's phone line stores a call: MP3 at 16 kHz
    /// mono; first carried at `networkRate` when the network's is lower.
    std::filesystem::path storedAsPhoneCall(const RecordedUtterance& clip, int networkRate = 16000) {
        const auto path = file(clip.id + "-" + std::to_string(networkRate) + ".mp3");
        auto source = clip.file;
        if (networkRate != 16000) {
            source = file(clip.id + "-" + std::to_string(networkRate) + ".wav");
            av::writeAudioFile(av::decodeAudioFile(clip.file, networkRate), source, av::AudioFileFormat::wav);
        }
        av::writeAudioFile(av::decodeAudioFile(source, 16000), path, av::AudioFileFormat::mp3);
        return path;
    }

    platform::test::World world;
};

TEST_F(RecognitionTest, RecordedSpeechIsHeardThroughEveryPathAtLeastAsWellAsTheBareDecoder) {
    if (!bareScore(0)) GTEST_SKIP() << "pocketsphinx_continuous is not installed (scripts/setup installs it)";
    struct Path {
        const char* name;
        std::function<std::filesystem::path(const RecordedUtterance&)> make;
        SpeechBand band;
    };
    const std::vector<Path> paths{
        {"the WAV file", [](const RecordedUtterance& clip) { return clip.file; }, SpeechBand::wide},
        {"the memo's M4A", [this](const RecordedUtterance& clip) { return recordedAsMemo(clip); }, SpeechBand::wide},
        {"the phone line's MP3", [this](const RecordedUtterance& clip) { return storedAsPhoneCall(clip); },
         SpeechBand::wide},
        {"the phone line's MP3 of an 8 kHz call", [this](const RecordedUtterance& clip) { return storedAsPhoneCall(clip, 8000); },
         SpeechBand::telephone},
    };
    // The three longest clips (18 s, 55 words), which keeps the test
    // affordable under the sanitizers; the benchmark scores all five.
    const std::vector<std::size_t> clips{0, 2, 3};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        WordAlignment total, baseline;
        std::string heard;
        for (const auto index : clips) {
            const auto& clip = librivox()[index];
            const auto audio = path.make(clip);
            const double length = av::decodeAudioFile(audio).duration();
            EXPECT_EQ(speechBand(av::decodeAudioFile(audio, recognitionSampleRate)), path.band) << clip.id;
            const auto words = recognizeFile(audio, "en-US");
            double previous = 0;
            for (const auto& w : words) {
                EXPECT_FALSE(w.substring.empty());
                EXPECT_GE(w.timestamp, previous) << w.substring;
                EXPECT_GT(w.duration, 0) << w.substring;
                EXPECT_LE(w.timestamp + w.duration, length + 0.01) << w.substring;
                previous = w.timestamp + w.duration;
            }
            total += alignWords(clip.reference, joinedWords(words));
            baseline += *bareScore(index);
            heard += joinedWords(words) + " | ";
        }
        RecordProperty(std::string(path.name) + " errors", std::to_string(total.errors()) + " of " +
                                                              std::to_string(total.referenceWords) + ", bare " +
                                                              std::to_string(baseline.errors()));
        EXPECT_LE(total.errors(), baseline.errors()) << "heard: " << heard;
        EXPECT_LT(total.rate(), 0.35) << "heard: " << heard;
    }
}

TEST_F(RecognitionTest, WordsCarryTheirTimesAndAPauseStartsANewPhrase) {
    // "ten of clubs", two seconds of silence, "seven of clubs", after half a
    // second of silence.
    auto first = av::decodeAudioFile(cards()[0].file, recognitionSampleRate);
    auto second = av::decodeAudioFile(cards()[2].file, recognitionSampleRate);
    auto pcm = av::PCMAudio::silence(0.5, recognitionSampleRate);
    pcm.append(first);
    pcm.append(av::PCMAudio::silence(2.0, recognitionSampleRate));
    const double secondStarts = pcm.duration();
    pcm.append(second);
    av::writeAudioFile(pcm, file("cards.m4a"), av::AudioFileFormat::m4a);

    const auto words = recognizeFile(file("cards.m4a"), "en_US");
    const auto phrases = groupIntoPhrases(words);
    ASSERT_EQ(phrases.size(), 2u) << joinedWords(words);
    EXPECT_EQ(phrases[0].text, cards()[0].reference);
    EXPECT_EQ(phrases[1].text, cards()[2].reference);
    EXPECT_GE(words.front().timestamp, 0.5);
    EXPECT_LE(phrases[0].end, 0.5 + first.duration() + 0.05);
    EXPECT_GE(phrases[1].start, secondStarts - 0.05);
    EXPECT_GE(phrases[1].start - phrases[0].end, 1.0);
}

TEST_F(RecognitionTest, AudioThatIsSilentNoisyShortOrAtAnotherRateNeverCrashes) {
    const auto clip = librivox()[1];  // "he was not an ill disposed young man", 3 s
    const auto speech = av::decodeAudioFile(clip.file, recognitionSampleRate);

    // Silence, and noise without speech: nothing, or next to nothing.
    av::writeAudioFile(av::PCMAudio::silence(1.5, 16000), file("silence.flac"), av::AudioFileFormat::flac);
    EXPECT_EQ(speechErrorCode([&] { recognizeFile(file("silence.flac"), "en-US"); }), SpeechError::noSpeechCode);
    av::PCMAudio noise{recognitionSampleRate, 1, {}};
    std::mt19937 random(78);
    std::normal_distribution<double> hiss(0, 1500);
    for (int i = 0; i < 3 * recognitionSampleRate; ++i) {
        noise.samples.push_back(static_cast<std::int16_t>(std::clamp(hiss(random), -32767.0, 32767.0)));
    }
    av::writeAudioFile(noise, file("noise.wav"), av::AudioFileFormat::wav);
    std::vector<TranscriptionSegment> heard;
    const int noiseCode = speechErrorCode([&] { heard = recognizeFile(file("noise.wav"), "en-US"); });
    EXPECT_TRUE(noiseCode == 0 || noiseCode == SpeechError::noSpeechCode);
    EXPECT_LE(heard.size(), 3u) << joinedWords(heard);

    // The clip cut to 0.2 s: at most a word.
    auto cut = speech;
    cut.resize(0.2);
    av::writeAudioFile(cut, file("cut.wav"), av::AudioFileFormat::wav);
    heard.clear();
    const int cutCode = speechErrorCode([&] { heard = recognizeFile(file("cut.wav"), "en-US"); });
    EXPECT_TRUE(cutCode == 0 || cutCode == SpeechError::noSpeechCode);
    EXPECT_LE(heard.size(), 2u) << joinedWords(heard);

    // At 48 kHz in stereo the clip is heard as well as at 16 kHz; at 8 kHz
    // (a telephone's band) most of its words still come through.
    const auto wide = av::decodeAudioFile(clip.file, 48000);
    std::vector<float> left = wide.plane(0);
    av::writeAudioFile(av::PCMAudio::fromPlanes(48000, {left, left}), file("stereo.flac"), av::AudioFileFormat::flac);
    av::writeAudioFile(av::decodeAudioFile(clip.file, 8000), file("narrow.wav"), av::AudioFileFormat::wav);
    const auto atSixteen = alignWords(clip.reference, joinedWords(recognizeFile(clip.file, "en-US")));
    const auto stereo = alignWords(clip.reference, joinedWords(recognizeFile(file("stereo.flac"), "en-US")));
    EXPECT_LE(stereo.errors(), atSixteen.errors() + 1);
    const auto narrow = alignWords(clip.reference, joinedWords(recognizeFile(file("narrow.wav"), "en-US")));
    EXPECT_LE(narrow.rate(), 0.75);

    // A WAV header that says 8 kHz over 16 kHz samples plays at half speed:
    // words or no speech, never a crash; one that says 1 GHz is not audio.
    std::ifstream in(clip.file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto lying = [&](std::uint32_t rate) {
        std::string patched = bytes;
        for (int i = 0; i < 4; ++i) {
            patched[24 + i] = static_cast<char>((rate >> (8 * i)) & 0xff);
            patched[28 + i] = static_cast<char>(((rate * 2) >> (8 * i)) & 0xff);
        }
        const auto path = file("lying-" + std::to_string(rate) + ".wav");
        std::ofstream(path, std::ios::binary) << patched;
        return path;
    };
    const int slowCode = speechErrorCode([&] { recognizeFile(lying(8000), "en-US"); });
    EXPECT_TRUE(slowCode == 0 || slowCode == SpeechError::noSpeechCode);
    EXPECT_EQ(speechErrorCode([&] { recognizeFile(lying(1'000'000'000), "en-US"); }), SpeechError::audioCode);
}

TEST_F(RecognitionTest, EachRecognitionStartsAfreshWhateverWasHeardBefore) {
    // A clip heard, then the clips after it, then the clip again: the same
    // words at the same times, whatever the decoder heard between (both
    // clips were heard differently once the front end kept what it learnt).
    // The last is carried at 8 kHz: its decoder, of the telephone band's
    // search, gives way to the whole band's for the clip between and is made
    // again for it.
    const auto& clips = librivox();
    const auto narrow = file("narrow-" + clips[1].id + ".wav");
    av::writeAudioFile(av::decodeAudioFile(clips[1].file, 8000), narrow, av::AudioFileFormat::wav);
    struct Case {
        std::filesystem::path audio;
        std::size_t between;
    };
    for (const auto& [audio, between] : {Case{clips[0].file, 3}, Case{clips[1].file, 3}, Case{narrow, 1}}) {
        const auto first = recognizeFile(audio, "en-US");
        ASSERT_FALSE(first.empty());
        for (std::size_t k = 2; k < 2 + between; ++k) static_cast<void>(recognizeFile(clips[k].file, "en-US"));
        const auto again = recognizeFile(audio, "en-US");
        ASSERT_EQ(joinedWords(again), joinedWords(first)) << audio;
        for (std::size_t w = 0; w < first.size(); ++w) {
            EXPECT_EQ(again[w].timestamp, first[w].timestamp) << audio << " word " << w;
            EXPECT_EQ(again[w].duration, first[w].duration) << audio << " word " << w;
        }
    }
}

// The decoder is made for the band it hears (a model load): a silent
// recording between two calls of the telephone band has nothing to decode,
// and leaves the calls' decoder in place.
TEST_F(RecognitionTest, SilenceLoadsNoDecoderNorDisplacesTheOneMade) {
    const auto& clip = librivox()[1];
    const auto narrow = file("call-" + clip.id + ".wav");
    av::writeAudioFile(av::decodeAudioFile(clip.file, 8000), narrow, av::AudioFileFormat::wav);
    const auto call = recognizeFile(narrow, "en-US");
    ASSERT_FALSE(call.empty());
    const auto loads = recognizerLoads();
    for (const auto& silent : {av::PCMAudio::silence(2.0, recognitionSampleRate),
                               av::PCMAudio::tone(1000, 2.0, recognitionSampleRate, 0.001)}) {
        EXPECT_EQ(speechErrorCode([&] { recognize(silent, "en-US"); }), SpeechError::noSpeechCode);
    }
    EXPECT_EQ(joinedWords(recognizeFile(narrow, "en-US")), joinedWords(call));
    EXPECT_EQ(recognizerLoads(), loads) << "a decoder was made again";
}

TEST_F(RecognitionTest, LongAudioIsCutInPiecesWhereItsQuiet) {
    // Seven readings of a 7.1 s sentence, 1.5 s apart, after 2 s of silence:
    // the seventh goes on past the first minute (53.6 to 60.7 s), so the
    // first piece ends in the pause before it and the sentence is heard
    // whole, at its own place.
    const auto& clip = librivox()[0];
    const auto sentence = av::decodeAudioFile(clip.file, recognitionSampleRate);
    auto pcm = av::PCMAudio::silence(2.0, recognitionSampleRate);
    std::vector<double> starts;
    for (int i = 0; i < 7; ++i) {
        if (i > 0) pcm.append(av::PCMAudio::silence(1.5, recognitionSampleRate));
        starts.push_back(pcm.duration());
        pcm.append(sentence);
    }
    pcm.append(av::PCMAudio::silence(1.0, recognitionSampleRate));
    ASSERT_GT(starts.back() + sentence.duration(), 60.0);

    const auto pieces = recognitionPieces(pcm.samples);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].start, 0u);
    const double cut = static_cast<double>(pieces[1].start) / recognitionSampleRate;
    EXPECT_GT(cut, starts[5] + sentence.duration());
    EXPECT_LT(cut, starts[6]);
    EXPECT_EQ(pieces[0].length, pieces[1].start);
    EXPECT_EQ(pieces[1].start + pieces[1].length, pcm.samples.size());

    const auto alone = alignWords(clip.reference, joinedWords(recognize(sentence, "en-US")));
    const auto phrases = groupIntoPhrases(recognize(pcm, "en-US"));
    ASSERT_EQ(phrases.size(), 7u);
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        EXPECT_NEAR(phrases[i].start, starts[i], 0.5) << i;
        EXPECT_LE(alignWords(clip.reference, phrases[i].text).errors(), alone.errors() + 2) << i << ": " << phrases[i].text;
    }

    // Silence is no piece; a minute and a half of sound without a pause is
    // cut within its last 10 s all the same.
    EXPECT_TRUE(recognitionPieces(av::PCMAudio::silence(90, recognitionSampleRate).samples).empty());
    const auto tone = av::PCMAudio::tone(440, 90, recognitionSampleRate, 0.5);
    const auto steady = recognitionPieces(tone.samples);
    ASSERT_EQ(steady.size(), 2u);
    EXPECT_GE(steady[0].length, 50u * recognitionSampleRate);
    EXPECT_LE(steady[0].length, 60u * recognitionSampleRate);
    EXPECT_EQ(steady[1].start + steady[1].length, tone.samples.size());
}

TEST(SpeechBand, AudioHoldingNothingAbove4kHzIsOfTheTelephoneBand) {
    constexpr int rate = recognitionSampleRate;
    std::mt19937 random(11);
    std::normal_distribution<double> hiss(0, 1500);
    const auto noise = [&](double scale) {
        av::PCMAudio out{rate, 1, {}};
        for (int i = 0; i < rate; ++i) out.samples.push_back(static_cast<std::int16_t>(std::lround(scale * hiss(random))));
        return out;
    };
    auto toneThenHiss = av::PCMAudio::tone(1000, 5.0, rate, 0.5);
    toneThenHiss.append(noise(0.25));
    struct Case {
        const char* name;
        av::PCMAudio audio;
        SpeechBand band;
    };
    const Case cases[] = {
        {"a 1 kHz tone", av::PCMAudio::tone(1000, 1.0, rate, 0.5), SpeechBand::telephone},
        {"a 3.4 kHz tone, the telephone's top", av::PCMAudio::tone(3400, 1.0, rate, 0.5), SpeechBand::telephone},
        {"a 6 kHz tone", av::PCMAudio::tone(6000, 1.0, rate, 0.5), SpeechBand::wide},
        {"white noise", noise(1), SpeechBand::wide},
        {"a loud tone over quiet hiss (-40 dB above 4.6 kHz)", toneThenHiss, SpeechBand::wide},
        {"silence", av::PCMAudio::silence(1.0, rate), SpeechBand::wide},
        {"nothing", av::PCMAudio{rate, 1, {}}, SpeechBand::wide},
        {"fewer samples than the filter's", av::PCMAudio::tone(1000, 0.001, rate, 0.5), SpeechBand::wide},
    };
    for (const auto& c : cases) EXPECT_EQ(speechBand(c.audio), c.band) << c.name;
}

TEST_F(RecognitionTest, FailuresCarryTheirCodes) {
    std::ofstream(file("text.mp3")) << "not audio at all";
    std::ofstream(file("empty.mp3"));
    EXPECT_EQ(speechErrorCode([&] { recognizeFile(file("text.mp3"), "en-US"); }), SpeechError::audioCode);
    EXPECT_EQ(speechErrorCode([&] { recognizeFile(file("empty.mp3"), "en-US"); }), SpeechError::audioCode);
    EXPECT_EQ(speechErrorCode([&] { recognizeFile(file("missing.mp3"), "en-US"); }), SpeechError::audioCode);
    av::PCMAudio empty;
    empty.sampleRate = recognitionSampleRate;
    EXPECT_EQ(speechErrorCode([&] { recognize(empty, "en-US"); }), SpeechError::noSpeechCode);
    EXPECT_EQ(speechErrorCode([&] { recognize(av::PCMAudio::silence(1, 44100), "en-US"); }), SpeechError::audioCode);
    EXPECT_EQ(speechErrorCode([&] { recognizeFile(cards()[0].file, "de-DE"); }), SpeechError::recognizerCode);
    EXPECT_TRUE(supportsLocale("en-US"));
    EXPECT_TRUE(supportsLocale("en_us"));
    EXPECT_FALSE(supportsLocale("en-GB"));
}

TEST(PhraseGrouping, APauseOfOneSecondMeasuredFromTheLastWordStartsANewPhrase) {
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

TEST(WordErrorRate, AlignsWordsWithTheFewestEdits) {
    struct Case {
        const char* reference;
        const char* hypothesis;
        std::size_t substitutions, deletions, insertions;
    };
    const Case cases[] = {
        {"he was not an ill disposed young man", "he was not an illness those young man", 2, 0, 0},
        {"he was not an ill disposed young man", "he was not an illness young man", 1, 1, 0},
        {"<s> ten of clubs </s>", "Ten of clubs.", 0, 0, 0},
        {"five five", "five five five", 0, 0, 1},
        {"eight of spades four of clubs", "eight spades four of clubs", 0, 1, 0},
        {"don't stop", "dont stop", 1, 0, 0},
        {"", "", 0, 0, 0},
        {"", "noise", 0, 0, 1},
        {"seven of hearts", "", 0, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.reference) + " / " + c.hypothesis);
        const auto a = alignWords(c.reference, c.hypothesis);
        EXPECT_EQ(a.substitutions, c.substitutions);
        EXPECT_EQ(a.deletions, c.deletions);
        EXPECT_EQ(a.insertions, c.insertions);
    }
    EXPECT_DOUBLE_EQ(alignWords("a b c d", "a x c").rate(), 0.5);
    EXPECT_EQ(comparableWords("  Hello, World! <s> 'quoted' "), (std::vector<std::string>{"hello", "world", "quoted"}));
}

TEST(RecordedSpeechReferences, ReadsTheLinesWhoseClipsExist) {
    platform::test::World world;
    const auto dir = world.containerRoot() / "corpus";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "a.wav") << "x";
    std::ofstream(dir / "b.wav") << "x";
    std::ofstream(dir / "refs") << "<s> ten of clubs </s> (a)\n"
                                   "no identifier here\n"
                                   "<s> missing clip </s> (c)\n"
                                   "<s> path </s> (../a)\n"
                                   "five five (b)\r\n";
    const auto read = readSpeechReferences(dir / "refs", dir);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].id, "a");
    EXPECT_EQ(read[0].reference, "ten of clubs");
    EXPECT_EQ(read[0].file, dir / "a.wav");
    EXPECT_EQ(read[1].reference, "five five");
    EXPECT_TRUE(recordedSpeech(SpeechCorpus::cards, dir).empty());
}

}  // namespace
}  // namespace platform::speech
