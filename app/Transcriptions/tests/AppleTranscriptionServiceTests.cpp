// On-device transcription with the real recogniser: recorded speech gives a
// completed transcript of timed lines and words; the queue is first in, first out,
// ignores duplicates and waits 0.2 s between calls; permission, missing
// audio, a language without a recogniser, silence and a file that is not
// audio each end as described, and none leaves the queue busy.
#include <gmock/gmock.h>

#include <fstream>
#include <map>

#include "TestCalls.hpp"
#include "QuorvoTranscriptions/AppleTranscriptionService.hpp"
#include "platform/av/AudioFileReader.hpp"
#include "platform/av/AudioFileWriter.hpp"
#include "platform/speech/RecordedSpeech.hpp"
#include "platform/speech/SpeechRecognizer.hpp"
#include "platform/testing/World.hpp"

namespace quorvo::transcriptions {
namespace {

using test::call;

using namespace std::chrono_literals;
using platform::speech::AuthorizationStatus;

// One call of onTranscription as it was received; callID is empty when the service gave no call.
struct Report {
    std::string callID;
    std::shared_ptr<sdk::TranscriptionObject> transcript;
    std::optional<platform::Error> error;
};

// Drives the service inside a test world, where the tests decide when work runs and how far time
// moves. The files map decides which calls have audio, while looked and reports record the order
// of lookups and results.
class AppleTranscriptionServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir);
        // Permission is granted by default, so a test that is about refusal has to change it.
        platform::speech::setAuthorizationStatus(AuthorizationStatus::authorized);
        service = std::make_shared<AppleTranscriptionService>([this](const sdk::Call& c) {
            looked.push_back(c.id);
            auto it = files.find(c.id);
            return it == files.end() ? std::optional<std::filesystem::path>() : std::optional(it->second);
        });
        service->onTranscription = [this](const auto& c, const auto& t, const auto& e) {
            reports.push_back({c ? c->id : "", t, e});
        };
    }
    void TearDown() override {
        // These settings are made through free functions and not held by the fixture, so a test
        // that denies permission would otherwise influence the next one.
        platform::speech::setAuthorizationStatus(AuthorizationStatus::authorized);
        platform::speech::setAuthorizationAnswer(AuthorizationStatus::authorized);
        std::filesystem::remove_all(dir);
    }

    // One second of silence is enough to take a call through the queue without needing recorded
    // speech to be installed.
    void silentFile(const std::string& id) {
        files[id] = dir / (id + ".flac");
        platform::av::writeAudioFile(platform::av::PCMAudio::silence(1.0, 16000), files[id],
                                     platform::av::AudioFileFormat::flac);
    }

    // Declared first and so destroyed last, after the service that runs in it.
    platform::test::World world;
    // The process id and test name keep runs in parallel from sharing, or deleting, each other's
    // files.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("quorvo-ondevice-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::map<std::string, std::filesystem::path> files;
    std::vector<std::string> looked;
    std::vector<Report> reports;
    std::shared_ptr<AppleTranscriptionService> service;
    const TranscriptionLanguage english{"English (United States)", "en-US"};
};

TEST_F(AppleTranscriptionServiceTest, ASpokenRecordingBecomesACompletedTranscriptOfTimedLinesAndWords) {
    const auto cards = platform::speech::recordedSpeech(platform::speech::SpeechCorpus::cards);
    if (cards.size() != 5) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    // Recorded speech: "ten of clubs", two seconds of silence, "seven of clubs".
    auto pcm = platform::av::decodeAudioFile(cards[0].file, 16000);
    // Two seconds is longer than the one-second pause that starts a new line, so the recording
    // must come out as two lines.
    pcm.append(platform::av::PCMAudio::silence(2.0, 16000));
    pcm.append(platform::av::decodeAudioFile(cards[2].file, 16000));
    files["c1"] = dir / "c1.m4a";
    platform::av::writeAudioFile(pcm, files["c1"], platform::av::AudioFileFormat::m4a);

    service->transcribe(call("c1"), english);
    world.runUntilIdle();
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_TRUE(reports[0].transcript) << (reports[0].error ? reports[0].error->localizedDescription() : "");
    const auto& t = *reports[0].transcript;
    EXPECT_EQ(t.uuid, "c1");
    EXPECT_EQ(t.status, sdk::TranscriptionStatus::completed);
    EXPECT_EQ(t.transcriptionData->callID, "c1");
    EXPECT_EQ(t.transcriptionData->transcriptionID, "c1");
    EXPECT_EQ(t.transcriptionData->dateCreated, "");
    // A transcript made on the device leaves this copy empty, unlike a downloaded one, where both
    // copies are filled.
    EXPECT_FALSE(t.tempTranscriptionData);
    const auto& lines = *t.transcriptionData->transcriptions;
    ASSERT_EQ(lines.size(), 2u);
    // The second line has to start at least one second after the first ends; the tiny term allows
    // for rounding.
    EXPECT_LT(*lines[0].endTime + 1.0, *lines[1].startTime + 1e-9);
    EXPECT_EQ(lines[0].transcript, "ten of clubs");
    EXPECT_EQ(lines[1].transcript, "seven of clubs");
    // Each word heard, with its times inside its line's.
    ASSERT_EQ(t.words.size(), 6u);
    EXPECT_EQ(t.words[3].word, "seven");
    for (std::size_t i = 0; i < t.words.size(); ++i) {
        // Each phrase has three words, so indexes 0 to 2 belong to the first line and 3 to 5 to
        // the second.
        const auto& line = lines[i < 3 ? 0 : 1];
        EXPECT_GE(*t.words[i].starts, *line.startTime - 1e-9);
        EXPECT_LE(*t.words[i].ends, *line.endTime + 1e-9);
        EXPECT_NEAR(*t.words[i].ends - *t.words[i].starts, *t.words[i].duration, 1e-9);
    }
    for (const auto& line : lines) {
        EXPECT_FALSE(line.speaker);
        EXPECT_FALSE(line.speakerLabel);
        EXPECT_LT(*line.startTime, *line.endTime);
    }
    EXPECT_FALSE(service->isTranscribing);
    EXPECT_TRUE(service->transcriptionsQueue.empty());
}

// Without any time passing only "a" is finished. "b" follows at 200 ms and "c" at 400 ms.
TEST_F(AppleTranscriptionServiceTest, OneAtATimeInOrderDuplicatesIgnoredAndAPauseBetween) {
    for (auto id : {"a", "b", "c"}) silentFile(id);
    service->transcribe(call("a"), english);
    service->transcribe(call("a"), english);  // a duplicate
    service->transcribe(call("b"), english);
    service->transcribe(call("c"), english);
    world.runUntilIdle();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].callID, "a");
    // During the pause nothing is being transcribed although two calls wait. The finished call has
    // left the queue, so "b" is now at its front.
    EXPECT_FALSE(service->isTranscribing);
    ASSERT_EQ(service->transcriptionsQueue.size(), 2u);
    EXPECT_EQ(service->transcriptionsQueue[0].id, "b");
    // At 199 ms "b" must still be waiting; one more millisecond completes the 0.2 s pause and lets
    // it run.
    world.advance(199ms);
    world.runUntilIdle();
    EXPECT_EQ(reports.size(), 1u);
    world.advance(1ms);
    world.runUntilIdle();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].callID, "b");
    world.advance(200ms);
    world.runUntilIdle();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[2].callID, "c");
    EXPECT_TRUE(service->transcriptionsQueue.empty());
    // One lookup for each call shows that the duplicate of "a" was dropped and not merely left
    // unreported.
    EXPECT_THAT(looked, ::testing::ElementsAre("a", "b", "c"));
}

// Both calls are queued before the world runs, so the language given with "b" is also the one used
// for "a". That is why "a", requested in English, is expected to fail with the message for de-DE.
TEST_F(AppleTranscriptionServiceTest, QueuedCallsTakeTheLatestLanguageAndOneWithoutARecognizerDoesNotBlock) {
    for (auto id : {"a", "b"}) silentFile(id);
    service->transcribe(call("a"), english);
    service->transcribe(call("b"), {"Deutsch", "de-DE"});
    world.runUntilIdle();
    world.advance(200ms);
    world.runUntilIdle();
    ASSERT_EQ(reports.size(), 2u);
    for (const auto& r : reports) {
        ASSERT_TRUE(r.error) << r.callID;
        EXPECT_EQ(r.error->localizedDescription(), "No speech recognizer for de-DE");
    }
    EXPECT_FALSE(service->isTranscribing);
    EXPECT_TRUE(service->transcriptionsQueue.empty());
}

// Covers a call without audio, silence, a file that is not audio, and refused permission. The
// queue has to move on after each of the first three, or the later reports would not arrive.
TEST_F(AppleTranscriptionServiceTest, EachFailureEndsItsCallAsDescribed) {
    silentFile("quiet");
    files["junk"] = dir / "junk.mp3";
    std::ofstream(files["junk"]) << "not audio";

    service->transcribe(call("missing"), english);  // no audio file: dropped silently
    service->transcribe(call("quiet"), english);
    service->transcribe(call("junk"), english);
    world.runUntilIdle();
    // One second is well over the 0.2 s pause, so each advance lets the next waiting call start.
    world.advance(1s);
    world.runUntilIdle();
    world.advance(1s);
    world.runUntilIdle();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].callID, "quiet");  // no speech: a completed transcript without lines
    // Silence is a success: a transcript is delivered with its list of lines present but empty,
    // and not an error.
    ASSERT_TRUE(reports[0].transcript);
    EXPECT_TRUE(reports[0].transcript->transcriptionData->transcriptions->empty());
    EXPECT_EQ(reports[1].callID, "junk");
    ASSERT_TRUE(reports[1].error);
    EXPECT_EQ(reports[1].error->code(), platform::speech::SpeechError::audioCode);
    EXPECT_FALSE(service->isTranscribing);

    platform::speech::setAuthorizationStatus(AuthorizationStatus::denied);
    service->transcribe(call("quiet"), english);
    // Denied is a status already settled. With notDetermined the service has to ask first, and the
    // answer set on the next line refuses it; both routes must end in the same message.
    platform::speech::setAuthorizationStatus(AuthorizationStatus::notDetermined);
    platform::speech::setAuthorizationAnswer(AuthorizationStatus::restricted);
    service->transcribe(call("quiet"), english);
    world.runUntilIdle();
    ASSERT_EQ(reports.size(), 4u);
    for (int i : {2, 3}) {
        ASSERT_TRUE(reports[i].error);
        EXPECT_EQ(reports[i].error->localizedDescription(), "Speech permission error");
        EXPECT_FALSE(reports[i].transcript);
    }
    EXPECT_TRUE(service->transcriptionsQueue.empty());  // refused calls are not queued
}

// The input gives text, start and duration. "Hello" ends at 0.5 and "world" starts at 0.8, a gap
// of 0.3 s, so they share a line that ends at 0.8 + 0.4 = 1.2. "Again" starts at 3.0, 1.8 s later,
// and opens a new line.
TEST_F(AppleTranscriptionServiceTest, WordsGroupIntoLinesAtPausesOfOneSecond) {
    auto t = AppleTranscriptionService::makeTranscription(
        call("c"), {{"Hello", 0.0, 0.5}, {"world", 0.8, 0.4}, {"Again", 3.0, 0.5}});
    const auto& lines = *t->transcriptionData->transcriptions;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].transcript, "Hello world");
    EXPECT_DOUBLE_EQ(*lines[0].startTime, 0.0);
    EXPECT_DOUBLE_EQ(*lines[0].endTime, 1.2);
    EXPECT_EQ(lines[1].transcript, "Again");
    EXPECT_DOUBLE_EQ(*lines[1].startTime, 3.0);
    EXPECT_DOUBLE_EQ(*lines[1].endTime, 3.5);
    using Word = sdk::TranscriptionObject::Word;
    // The expected words are in the order start, end, duration, text, unlike the input. The end is
    // written as 0.8 + 0.4 because that sum is not exactly the double 1.2, and this comparison has
    // no tolerance.
    EXPECT_EQ(t->words, (std::vector<Word>{{0.0, 0.5, 0.5, "Hello"}, {0.8, 0.8 + 0.4, 0.4, "world"}, {3.0, 3.5, 0.5, "Again"}}));
    // No words at all still give a transcript whose list of lines exists and is empty, so callers
    // can dereference it.
    const auto none = AppleTranscriptionService::makeTranscription(call("c"), {});
    EXPECT_TRUE(none->transcriptionData->transcriptions->empty());
    EXPECT_TRUE(none->words.empty());
}

}  // namespace
}  // namespace quorvo::transcriptions
