// The voice memo from the microphone to the local database: a memo recorded
// on virtual time is saved as a voice-recording row with an M4A file of its
// length; every failure (permission, audio session, recorder, database)
// ends in `error`, never `saved`; an abandoned memo leaves no file.
#include <gtest/gtest.h>

#include <filesystem>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoRecord/VoiceMemoViewModel.hpp"
#include "QuorvoRecord/VolumeMonitor.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "RecordTestSupport.hpp"
#include "platform/app/Application.hpp"
#include "platform/av/AudioFileReader.hpp"
#include "platform/av/AudioFileWriter.hpp"
#include "platform/av/AudioSession.hpp"
#include "platform/av/Microphone.hpp"
#include "platform/av/PCMAudio.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/testing/World.hpp"

using namespace quorvo::record;
using namespace std::chrono_literals;
namespace av = platform::av;
using State = VoiceRecordingState;

namespace {

class VoiceMemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        quorvo::db::DatabaseManager::setupDatabase();
        test::signInMemoOwner();
        model = VoiceMemoViewModel::make();
        model->recordingState.subscribe([this](State s) { events.push_back(name(s)); }).disposed(bag);
        model->onSaved.subscribe([this](auto) { events.push_back("onSaved"); }).disposed(bag);
        model->onLevelsUpdate.subscribe([this](double l) { levels.push_back(l); }).disposed(bag);
    }
    static std::string name(State s) {
        switch (s) {
            case State::started: return "started";
            case State::saved: return "saved";
            case State::error: return "error";
        }
        return {};
    }
    std::filesystem::path documents() const {
        return platform::FileManager::defaultManager()->urls(platform::SearchPathDirectory::documentDirectory).front().path();
    }
    std::vector<std::filesystem::path> memoFiles() const {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(documents())) {
            if (entry.path().extension() == ".m4a") files.push_back(entry.path());
        }
        return files;
    }
    std::vector<quorvo::sdk::Recording> memos() const { return test::storedMemos(); }
    /// Starts a memo and records `seconds` of what the microphone hears.
    void record(std::chrono::milliseconds length) {
        model->onRecord.onNext({0, std::nullopt});
        world.runUntilIdle();
        world.advance(200ms);  // the start, then `started`
        world.advance(length);
    }

    platform::test::World world;
    std::shared_ptr<VoiceMemoViewModel> model;
    platform::rx::DisposeBag bag;
    std::vector<std::string> events;
    std::vector<double> levels;
};

TEST(VoiceMemoLevel, MapsTheAveragePowerOntoTheMeter) {
    const std::pair<float, double> table[] = {{-160, 0.05}, {-38, 0.05}, {-20, 0.5}, {-2, 0.95}, {0, 1}, {3, 1}};
    for (const auto& [power, level] : table) EXPECT_DOUBLE_EQ(VoiceMemoViewModel::level(power), level) << power;
}

TEST_F(VoiceMemoTest, AFiveSecondSpeechMemoIsSavedAsAVoiceRecordingWithItsFile) {
    auto speech = av::PCMAudio::speech("This is a voice memo about the budget meeting on Thursday morning.");
    ASSERT_TRUE(speech) << "espeak-ng speaks the fixture";
    av::writeAudioFile(*speech, world.containerRoot() / "speech.wav", av::AudioFileFormat::wav);
    av::Microphone::useFile(world.containerRoot() / "speech.wav");
    record(5s);
    EXPECT_EQ(events, std::vector<std::string>{"started"});
    EXPECT_NEAR(static_cast<double>(levels.size()), 5 / 0.05, 2);
    EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 0.5) << "speech is heard";
    const auto name = *model->recordingName;
    EXPECT_EQ(name.size(), 36u);
    model->onRecord.onNext({5.0, std::nullopt});
    EXPECT_EQ(events, (std::vector<std::string>{"started", "saved", "onSaved"}));
    const auto rows = memos();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, name);
    EXPECT_EQ(rows[0].label, quorvo::ui::localized("label.untitled"));
    EXPECT_EQ(rows[0].duration, 5.0);
    EXPECT_EQ(rows[0].filetype, quorvo::sdk::FileType::m4a);
    const auto file = documents() / (name + ".m4a");
    // Recording began 0.1 s after the permission, 5.1 s before the save.
    EXPECT_NEAR(av::decodeAudioFile(file, 12000).duration(), 5.1, 0.05);
    EXPECT_FALSE(model->recorder);
    EXPECT_FALSE(model->recordingName);
    const auto tracked = test::trackedEvents();
    EXPECT_EQ(test::countOf(tracked, "memo_recording_button"), 1);
}

// A call in the middle of a memo: the system pauses the recorder; when the
// call ends and the system lets the app go on, the memo records on, so what
// the user says after the call is kept in the same memo. A memo the user had
// paused for the save prompt, or an interruption the app may not resume
// after, stays paused.
TEST_F(VoiceMemoTest, AfterACallTheMemoRecordsOnUnlessTheUserHadPausedIt) {
    auto& session = av::AudioSession::sharedInstance();
    av::Microphone::useTone(440);
    record(3s);
    ASSERT_TRUE(session.beginInterruption());
    world.advance(10s);
    EXPECT_FALSE(model->recorder->isRecording());
    ASSERT_TRUE(session.endInterruption(true));
    world.runUntilIdle();
    EXPECT_TRUE(model->recorder->isRecording());
    world.advance(3s);
    const auto file = documents() / (*model->recordingName + ".m4a");
    model->onRecord.onNext({6.0, std::nullopt});
    ASSERT_EQ(memos().size(), 1u);
    EXPECT_NEAR(av::decodeAudioFile(file, 12000).duration(), 6.1, 0.05) << "before and after the call, not during it";

    struct Case {
        const char* what;
        bool pausedByUser;
        bool shouldResume;
    };
    for (const auto& c : {Case{"paused for the save prompt", true, true}, Case{"may not resume", false, false}}) {
        record(1s);
        if (c.pausedByUser) {
            model->pauseRecording();
        }
        ASSERT_TRUE(session.beginInterruption());
        ASSERT_TRUE(session.endInterruption(c.shouldResume));
        world.runUntilIdle();
        EXPECT_FALSE(model->recorder->isRecording()) << c.what;
        model->resumeRecording();
        EXPECT_TRUE(model->recorder->isRecording()) << c.what << ": the user goes on";
        model->onRecord.onNext({1.0, std::nullopt});
    }
}

// The app ends mid-memo (the user quits it, the system terminates it): the
// memo is kept at once, as the stop button keeps one saved without a name,
// with the time it recorded and a whole file; once, and not after its end.
TEST_F(VoiceMemoTest, AMemoBeingRecordedWhenTheAppEndsIsKept) {
    av::Microphone::useTone(440);
    record(3s);
    model->pauseRecording();  // the save prompt is open, nothing typed is confirmed
    const auto file = documents() / (*model->recordingName + ".m4a");
    const double recorded = model->recorder->currentTime();
    platform::app::Application::shared()->terminate();
    EXPECT_EQ(events, (std::vector<std::string>{"started", "saved", "onSaved"}));
    const auto rows = memos();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].label, quorvo::ui::localized("label.untitled"));
    EXPECT_DOUBLE_EQ(rows[0].duration, recorded);
    EXPECT_NEAR(recorded, 3.1, 0.01);
    // Whole, to its last frame (the encoder's last frame is whole).
    EXPECT_NEAR(av::decodeAudioFile(file, 12000).duration(), 3.1, 1024.0 / 12000);
    EXPECT_FALSE(model->recorder);
    platform::app::Application::shared()->terminate();
    EXPECT_EQ(memos().size(), 1u);
}

TEST_F(VoiceMemoTest, ANamedMemoKeepsItsName) {
    av::Microphone::useTone(440);
    record(1s);
    model->onRecord.onNext({1.0, "Groceries"});
    ASSERT_EQ(memos().size(), 1u);
    EXPECT_EQ(memos()[0].label, "Groceries");
}

// A memo saved before the signed-in account is known is kept without owner
// and becomes that account's as soon as it is known; no other account sees it.
TEST_F(VoiceMemoTest, AMemoSavedBeforeTheAccountIsKnownIsAdoptedByIt) {
    auto recordings = quorvo::sdk::QuorvoSDK::shared()->recordings;
    recordings->setLocalOwner(std::nullopt);
    av::Microphone::useTone(440);
    record(1s);
    model->onRecord.onNext({1.0, "Early"});
    EXPECT_EQ(events, (std::vector<std::string>{"started", "saved", "onSaved"}));
    EXPECT_TRUE(memos().empty());
    EXPECT_TRUE(recordings->localCalls().empty()) << "nobody's memos while the account is unknown";
    test::signInMemoOwner();
    ASSERT_EQ(recordings->localCalls().size(), 1u);
    ASSERT_EQ(memos().size(), 1u);
    EXPECT_EQ(memos()[0].label, "Early");
    EXPECT_EQ(memos()[0].owner, std::string(test::memoOwner));
    recordings->setLocalOwner("account-2");
    EXPECT_TRUE(recordings->localCalls().empty());
}

TEST_F(VoiceMemoTest, ARefusedMicrophoneIsAnErrorWithoutAFile) {
    av::AudioSession::sharedInstance().setRecordPermissionAnswer(false);
    record(1s);
    EXPECT_EQ(events, (std::vector<std::string>{"error", "onSaved", "error"}));
    EXPECT_TRUE(memoFiles().empty());
    EXPECT_TRUE(levels.empty());
}

TEST_F(VoiceMemoTest, AnAudioSessionThatCannotBeSetUpIsAnError) {
    av::AudioSession::sharedInstance().failNext(av::AudioSession::Operation::setActive,
                                                platform::Error("NSOSStatusErrorDomain", -50));
    testing::internal::CaptureStdout();
    record(1s);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error crating recordingSession\n");
    EXPECT_EQ(events, (std::vector<std::string>{"error", "onSaved"}));
}

TEST_F(VoiceMemoTest, ARecorderThatCannotWriteItsFileIsAnError) {
    std::filesystem::remove_all(documents());
    record(1s);
    EXPECT_EQ(events, (std::vector<std::string>{"error", "onSaved"}));
    EXPECT_TRUE(levels.empty()) << "no level timer";
}

TEST_F(VoiceMemoTest, AMemoTheDatabaseCannotStoreIsNotReportedSaved) {
    av::Microphone::useTone(440);
    record(1s);
    quorvo::db::DatabaseManager::shared().setDbQueue(nullptr);
    model->onRecord.onNext({1.0, std::nullopt});
    EXPECT_EQ(events, (std::vector<std::string>{"started", "error", "onSaved"}));
    EXPECT_EQ(memoFiles().size(), 1u) << "the recorded audio is kept";
}

TEST_F(VoiceMemoTest, AnAbandonedMemoLeavesNoFile) {
    av::Microphone::useTone(440);
    record(1s);
    ASSERT_EQ(memoFiles().size(), 1u);
    model->abandonRecording();
    world.advance(1s);
    EXPECT_TRUE(memoFiles().empty());
    EXPECT_EQ(events, std::vector<std::string>{"started"});
    const auto ticks = levels.size();
    world.advance(1s);
    EXPECT_EQ(levels.size(), ticks) << "the level timer ended";
}

TEST(VolumeMonitor, ObservesOnceAndStopsQuietly) {
    platform::test::World world;
    VolumeMonitor monitor;
    std::vector<float> heard;
    monitor.onVolumeChanged = [&](float v) { heard.push_back(v); };
    monitor.stopMonitoring();  // not monitoring: nothing
    monitor.startMonitoring();
    monitor.startMonitoring();
    av::AudioSession::sharedInstance().setOutputVolume(0.3f);
    EXPECT_EQ(heard, std::vector<float>{0.3f});
    monitor.stopMonitoring();
    av::AudioSession::sharedInstance().setOutputVolume(0.8f);
    EXPECT_EQ(heard, std::vector<float>{0.3f});
}

}  // namespace
