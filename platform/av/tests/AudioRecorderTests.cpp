// The recorder on virtual time: what the microphone hears while the clock
// runs becomes an AAC file of that length; pauses leave no gap; metering
// follows the samples; the microphone takes files, tones and silence.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <fstream>

#include "platform/av/AudioFile.hpp"
#include "platform/av/AudioFileReader.hpp"
#include "platform/av/AudioFileWriter.hpp"
#include "platform/av/AudioPlayer.hpp"
#include "platform/av/AudioRecorder.hpp"
#include "platform/av/AudioSession.hpp"
#include "platform/av/Microphone.hpp"
#include "platform/av/PCMAudio.hpp"
#include "platform/core/PermissionPrompts.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/system/Telephony.hpp"
#include "platform/testing/World.hpp"

using namespace platform::av;
using namespace std::chrono_literals;

namespace {

class AudioRecorderTest : public ::testing::Test {
protected:
    platform::test::World world;
    std::filesystem::path file(const char* name) const { return world.containerRoot() / name; }
    static AudioRecorderSettings memo() { return {AudioRecorderSettings::formatMPEG4AAC, 12000, 1, 96}; }
};

TEST_F(AudioRecorderTest, RecordsTheTimeThatPassesIntoAnM4AFile) {
    Microphone::useTone(440);
    AudioRecorder recorder(file("memo.m4a"), memo());
    ASSERT_TRUE(recorder.record());
    world.advance(1500ms);
    recorder.pause();
    world.advance(10s);  // paused: nothing is heard
    EXPECT_FALSE(recorder.isRecording());
    ASSERT_TRUE(recorder.record());
    world.advance(1500ms);
    ASSERT_TRUE(recorder.stop());
    EXPECT_NEAR(recorder.currentTime(), 3.0, 0.001);
    const auto decoded = decodeAudioFile(file("memo.m4a"), 12000);
    EXPECT_NEAR(decoded.duration(), 3.0, 0.1);
    EXPECT_FALSE(recorder.record()) << "a stopped recorder does not start again";
}

// A disk with no room left (a file that leads to /dev/full, whose every
// write fails with ENOSPC): the recorder cannot start its file and says so
// with the platform's "not enough space" error; no file is left.
TEST_F(AudioRecorderTest, AFullDiskGivesTheOutOfSpaceErrorAndLeavesNoFile) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::filesystem::create_symlink("/dev/full", file("memo.m4a"));
    try {
        AudioRecorder recorder(file("memo.m4a"), memo());
        ADD_FAILURE() << "a recorder started on a full disk";
    } catch (const AudioFileError& error) {
        EXPECT_EQ(error.domain(), "NSCocoaErrorDomain");
        EXPECT_EQ(error.code(), 640);
        // The memo's file is the app's own: the text the user reads names none.
        EXPECT_EQ(error.localizedDescription(),
                  "The file couldn\u2019t be saved because there isn\u2019t enough space.");
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file("memo.m4a"))));
}

// A call coming in takes the audio: what plays and what records pauses where
// it is and stays paused, even when asked, until the call gives it back;
// the app hears of both through the session's notification.
TEST_F(AudioRecorderTest, AnInterruptionPausesThePlayerAndTheRecorderUntilItEnds) {
    Microphone::useTone(440);
    {
        AudioRecorder clip(file("clip.m4a"), memo());
        clip.record();
        world.advance(10s);
        ASSERT_TRUE(clip.stop());
    }
    auto& session = AudioSession::sharedInstance();
    session.setActive(true);
    std::vector<std::pair<unsigned, unsigned>> heard;  // type, options
    auto token = platform::NotificationCenter::defaultCenter()->addObserver(
        std::string(interruptionNotification), nullptr, [&](const platform::Notification& n) {
            const auto* type = n.userInfoValue<unsigned>(interruptionTypeKey);
            const auto* options = n.userInfoValue<unsigned>(interruptionOptionKey);
            heard.emplace_back(type ? *type : 99U, options ? *options : 99U);
        });
    auto player = AudioPlayer::make(platform::URL::fileURL(file("clip.m4a").string()));
    AudioRecorder recorder(file("memo.m4a"), memo());
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(recorder.record());
    world.advance(2s);

    ASSERT_TRUE(session.beginInterruption());
    EXPECT_FALSE(session.beginInterruption()) << "already interrupted";
    EXPECT_TRUE(session.isInterrupted());
    EXPECT_FALSE(session.isActive());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(player->play()) << "the call has the audio";
    EXPECT_FALSE(recorder.record()) << "the call has the microphone";
    world.advance(5s);
    EXPECT_NEAR(player->currentTime(), 2.0, 0.01);
    EXPECT_NEAR(recorder.currentTime(), 2.0, 0.01);

    ASSERT_TRUE(session.endInterruption(true));
    EXPECT_FALSE(session.endInterruption(false)) << "nothing is interrupted";
    world.advance(1s);
    EXPECT_FALSE(player->isPlaying()) << "nothing resumes by itself";
    EXPECT_FALSE(recorder.isRecording());
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(recorder.record());
    world.advance(1s);
    EXPECT_NEAR(player->currentTime(), 3.0, 0.01);
    ASSERT_TRUE(recorder.stop());
    EXPECT_NEAR(decodeAudioFile(file("memo.m4a"), 12000).duration(), 3.0, 0.1);
    const std::vector<std::pair<unsigned, unsigned>> expected{
        {static_cast<unsigned>(AudioSessionInterruptionType::began), 99U},
        {static_cast<unsigned>(AudioSessionInterruptionType::ended), interruptionOptionShouldResume}};
    EXPECT_EQ(heard, expected);
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
}

// The phone's own call holds the audio while it is connected: what played
// before it is paused, and its end lets the app play on.
TEST_F(AudioRecorderTest, APhoneCallInterruptsTheSessionWhileItIsConnected) {
    struct Network : platform::system::PhoneNetwork {
        std::expected<std::string, std::string> placeCall(const std::string&, const std::string&) override {
            return "call-1";
        }
        std::expected<void, std::string> endCall(const std::string&, double,
                                                 const std::optional<std::filesystem::path>&) override {
            return {};
        }
    };
    using platform::system::Telephony;
    auto& session = AudioSession::sharedInstance();
    Telephony::setNetwork(std::make_shared<Network>());
    AudioRecorder recorder(file("memo.m4a"), memo());
    ASSERT_TRUE(recorder.record());
    world.advance(1s);
    ASSERT_EQ(Telephony::dial("+18885550142").state, platform::system::PhoneCallState::connected);
    EXPECT_TRUE(session.isInterrupted());
    EXPECT_FALSE(recorder.isRecording());
    world.advance(20s);
    ASSERT_TRUE(Telephony::endCall());
    EXPECT_FALSE(session.isInterrupted());
    EXPECT_TRUE(recorder.record()) << "the app may record again";
    EXPECT_FALSE(Telephony::endCall()) << "no call";
    EXPECT_FALSE(session.isInterrupted());
    Telephony::setNetwork(nullptr);
    EXPECT_NE(Telephony::dial("+18885550142").state, platform::system::PhoneCallState::connected);
    EXPECT_FALSE(session.isInterrupted()) << "a call that does not connect takes nothing";
}

TEST_F(AudioRecorderTest, MetersTheAveragePowerOfWhatWasHeardSinceTheLastUpdate) {
    AudioRecorder recorder(file("meter.m4a"), memo());
    recorder.isMeteringEnabled = true;
    recorder.record();
    world.advance(50ms);
    recorder.updateMeters();
    EXPECT_EQ(recorder.averagePower(0), -160) << "silence";
    Microphone::useTone(1000);  // half of full scale: RMS 0.354, −9 dBFS
    world.advance(50ms);
    recorder.updateMeters();
    EXPECT_NEAR(recorder.averagePower(0), -9.03, 0.2);
    EXPECT_EQ(recorder.averagePower(1), -160) << "a channel the file does not have";
    recorder.stop();
}

TEST_F(AudioRecorderTest, TheMicrophoneHearsAFileThenSilence) {
    const auto speech = PCMAudio::tone(300, 0.5, 22050);
    writeAudioFile(speech, file("speech.wav"), AudioFileFormat::wav);
    Microphone::useFile(file("speech.wav"));
    EXPECT_EQ(Microphone::describe(), "file speech.wav (0.5 s)");
    const auto heard = Microphone::capture(12000, 5400, 1200);  // 0.45 s to 0.55 s
    // Up to 0.5 s the tone (a single sample may fall on a zero crossing:
    // 300 Hz at 12 kHz does at sample 5500), then silence.
    EXPECT_TRUE(std::any_of(heard.begin(), heard.begin() + 500, [](std::int16_t s) { return s != 0; }));
    EXPECT_TRUE(std::all_of(heard.begin() + 700, heard.end(), [](std::int16_t s) { return s == 0; }));
}

TEST_F(AudioRecorderTest, AFileThatIsNotAudioLeavesTheMicrophoneAsItWas) {
    Microphone::useTone(440);
    std::ofstream(file("notes.wav")) << "these are not samples";
    EXPECT_THROW(Microphone::useFile(file("notes.wav")), AudioFileError);
    EXPECT_EQ(Microphone::describe(), "tone 440 Hz");
}

TEST_F(AudioRecorderTest, AFileThatCannotBeCreatedFailsTheCreation) {
    EXPECT_THROW(AudioRecorder(world.containerRoot() / "missing" / "memo.m4a", memo()), AudioFileError);
    EXPECT_THROW(AudioRecorder(file("memo.caf"), {1234, 12000, 1, 96}), AudioFileError);
}

TEST_F(AudioRecorderTest, TheRecordPermissionPromptIsAnsweredOnceFromThePool) {
    auto& session = AudioSession::sharedInstance();
    EXPECT_EQ(session.recordPermission(), RecordPermission::undetermined);
    session.setRecordPermissionAnswer(false);
    std::optional<bool> answer;
    session.requestRecordPermission([&](bool granted) { answer = granted; });
    EXPECT_FALSE(answer) << "the answer comes later, from the pool";
    world.runUntilIdle();
    EXPECT_EQ(answer, false);
    EXPECT_EQ(session.recordPermission(), RecordPermission::denied);
    session.setRecordPermissionAnswer(true);
    session.requestRecordPermission([&](bool granted) { answer = granted; });
    world.runUntilIdle();
    EXPECT_EQ(answer, false) << "a refused permission is not asked again";
}

TEST_F(AudioRecorderTest, WithInteractivePromptsAndNoScriptedAnswerTheUserAnswersTheAlert) {
    auto& session = AudioSession::sharedInstance();
    platform::PermissionPrompts::setInteractive(true);
    std::optional<bool> answer;
    session.requestRecordPermission([&](bool granted) { answer = granted; });
    world.runUntilIdle();
    EXPECT_FALSE(answer) << "the alert waits";
    ASSERT_EQ(platform::PermissionPrompts::waiting().size(), 1U);
    EXPECT_EQ(platform::PermissionPrompts::waiting().front().name, "microphone");
    EXPECT_TRUE(platform::PermissionPrompts::answer("microphone", platform::PermissionAnswer::allow));
    world.runUntilIdle();
    EXPECT_EQ(answer, true);
    EXPECT_EQ(session.recordPermission(), RecordPermission::granted);
}

// What a kill leaves of a memo being recorded: the file as it stands on disk
// while the recorder still has it open (every whole second is flushed), or
// cut at any byte. Recovery keeps the whole seconds, decodes to the end
// without an error, and keeps nothing where no audio is readable.
TEST_F(AudioRecorderTest, AMemoCutAsAKillWouldKeepsItsWholeSeconds) {
    namespace fs = std::filesystem;
    Microphone::useTone(440);
    const auto copyAsCut = [&](const fs::path& from, const char* name, std::optional<std::uintmax_t> length) {
        const auto to = file(name);
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        if (length) fs::resize_file(to, *length);
        return to;
    };
    const auto decodesWhole = [](const fs::path& path) {
        AudioFile audio(platform::URL::fileURL(path.string()));
        AudioPCMBuffer buffer(audio.processingFormat(), 4096);
        std::int64_t frames = 0;
        for (audio.read(buffer); buffer.frameLength > 0; audio.read(buffer)) frames += buffer.frameLength;
        return static_cast<double>(frames) / audio.processingFormat().sampleRate;
    };

    AudioRecorder recorder(file("memo.m4a"), memo());
    recorder.isMeteringEnabled = true;
    ASSERT_TRUE(recorder.record());
    world.advance(100ms);
    recorder.updateMeters();  // the level timer's pump writes what was heard
    // Killed in its first 100 ms: no whole second, nothing to keep.
    const auto early = copyAsCut(file("memo.m4a"), "early.m4a", std::nullopt);
    const auto earlySize = fs::file_size(early);
    EXPECT_EQ(AudioRecorder::recoverCutRecording(early), std::nullopt);
    EXPECT_EQ(fs::file_size(early), earlySize) << "a file without audio is left as it is";

    for (int tick = 0; tick < 110; ++tick) {  // 5.5 s, pumped as the level timer does
        world.advance(50ms);
        recorder.updateMeters();
    }
    // Killed mid-recording: whatever byte the cut comes at, the whole
    // seconds before it are kept and nothing after them.
    const auto live = copyAsCut(file("memo.m4a"), "live.m4a", std::nullopt);
    const auto liveSize = fs::file_size(live);
    // The header: the file type box and the movie box that follows it.
    const auto boxEnd = [&](std::uintmax_t at) {
        std::ifstream in(live, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(at));
        unsigned char size[4] = {};
        in.read(reinterpret_cast<char*>(size), 4);
        return at + ((std::uintmax_t{size[0]} << 24) | (std::uintmax_t{size[1]} << 16) |
                     (std::uintmax_t{size[2]} << 8) | size[3]);
    };
    const auto headerSize = boxEnd(boxEnd(0));
    ASSERT_GT(liveSize, headerSize);
    const auto recovered = AudioRecorder::recoverCutRecording(live);
    ASSERT_TRUE(recovered.has_value());
    EXPECT_GE(*recovered, 4.5) << "at most the last fragment, half a second, is lost";
    EXPECT_LE(*recovered, 5.5);
    EXPECT_NEAR(decodesWhole(live), *recovered, 1e-9);
    for (const auto cut : {liveSize - 1, liveSize - 700, liveSize / 2}) {
        const auto cutFile = copyAsCut(file("memo.m4a"), "cut.m4a", cut);
        const auto kept = AudioRecorder::recoverCutRecording(cutFile);
        ASSERT_TRUE(kept.has_value()) << cut;
        EXPECT_LE(*kept, *recovered + 1e-9) << cut;
        EXPECT_GT(*kept, 0.5) << cut;
        EXPECT_NEAR(decodesWhole(cutFile), *kept, 1e-9) << "what is kept decodes to its end, cut at " << cut;
        EXPECT_EQ(AudioRecorder::recoverCutRecording(cutFile), kept) << "a second launch keeps the same";
    }
    // Cut inside its header: no audio, the file left as it is.
    for (const auto cut : {headerSize - 1, headerSize / 2, std::uintmax_t{40}, std::uintmax_t{20}, std::uintmax_t{0}}) {
        const auto cutFile = copyAsCut(file("memo.m4a"), "header.m4a", cut);
        EXPECT_EQ(AudioRecorder::recoverCutRecording(cutFile), std::nullopt) << cut;
        EXPECT_EQ(fs::file_size(cutFile), cut);
    }

    ASSERT_TRUE(recorder.stop());
    // Stopped, the memo is an ordinary M4A of exactly what was heard (made
    // beside the fragmented one and renamed over it: a kill before the
    // rename leaves the fragmented file whole, with every fragment).
    EXPECT_NEAR(decodeAudioFile(file("memo.m4a"), 12000).duration(), 5.6, 0.05);  // within a frame
    EXPECT_FALSE(fs::exists(file("memo.m4a.whole")));
    // Killed after its last byte (the file whole, its row not yet stored):
    // kept whole, with its length.
    const auto wholeSize = fs::file_size(file("memo.m4a"));
    const auto all = AudioRecorder::recoverCutRecording(file("memo.m4a"));
    ASSERT_TRUE(all.has_value());
    EXPECT_NEAR(*all, 5.6, 0.05);
    EXPECT_EQ(fs::file_size(file("memo.m4a")), wholeSize);

    // Not a recording at all.
    {
        std::ofstream(file("text.m4a")) << "not audio, only some text that is long enough";
    }
    EXPECT_EQ(AudioRecorder::recoverCutRecording(file("text.m4a")), std::nullopt);
    EXPECT_THROW(AudioRecorder::recoverCutRecording(file("missing.m4a")), AudioFileError);
}

}  // namespace
