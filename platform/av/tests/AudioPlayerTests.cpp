// The audio player on virtual time: position, rate, end and decode errors
// delivered on main, clamped seeking, and meters measured from the decoded
// samples; the session's faults and volume; the command centres.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/av/AudioFileWriter.hpp"
#include "platform/av/AudioPlayer.hpp"
#include "platform/av/AudioSession.hpp"
#include "platform/av/NowPlayingInfoCenter.hpp"
#include "platform/av/RemoteCommandCenter.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/UIEffectLog.hpp"

namespace platform::av {
namespace {

using namespace std::chrono_literals;

// Drives players, the shared audio session and the media centres on a clock that the tests move by
// hand, so positions and callbacks can be compared with exact numbers. The player tests use a
// fixture that writes samples to a file in the world's container, opens a player on it and
// attaches a delegate that turns callbacks into strings. A test then starts playback, moves time
// with world.advance and reads the position, the meters or the recorded strings. Faults are armed
// before the call they are to hit.
struct RecordingDelegate : AudioPlayerDelegate {
    // Both callbacks append to this one list in order of arrival, so comparing the whole list also
    // shows that nothing else was reported.
    std::vector<std::string> calls;
    void audioPlayerDidFinishPlaying(AudioPlayer& player, bool ok) override {
        // The position is read inside the callback, so the string shows what the delegate sees at
        // that moment; std::to_string writes six decimals.
        calls.push_back(std::string("finished ") + (ok ? "true" : "false") + " at " + std::to_string(player.currentTime()));
    }
    void audioPlayerDecodeErrorDidOccur(AudioPlayer&, const std::optional<Error>& error) override {
        calls.push_back("decode error " + (error ? std::to_string(error->code()) : std::string("none")));
    }
};

class AudioPlayerTest : public ::testing::Test {
protected:
    // The path depends on the type alone, so loads of the same type within a test share one file
    // name. An error thrown while the player is made passes through to the caller.
    std::shared_ptr<AudioPlayer> load(const PCMAudio& audio, AudioFileFormat type = AudioFileFormat::wav) {
        const auto path = world.containerRoot() / (type == AudioFileFormat::wav ? "a.wav" : type == AudioFileFormat::m4a ? "a.m4a" : "a.mp3");
        writeAudioFile(audio, path, type);
        auto player = AudioPlayer::make(URL::fileURL(path.string()));
        player->delegate = delegate;
        return player;
    }
    test::World world;
    // The fixture holds its own reference, so the recorded calls stay readable after a test's
    // local player is gone.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(AudioPlayerTest, PositionFollowsTheClockTimesTheRateAndTheEndReachesTheDelegateOnMain) {
    auto player = load(PCMAudio::tone(440, 10.0, 8000, 0.5));
    EXPECT_NEAR(player->duration(), 10.0, 1e-3);
    player->setRate(2.0F);  // without enableRate the rate is ignored
    player->play();
    world.advance(1s);
    EXPECT_NEAR(player->currentTime(), 1.0, 1e-6);
    player->enableRate = true;
    player->setRate(2.0F);
    // Two seconds at double rate add 4 s to the 1 s already played, giving 5.
    world.advance(2s);
    EXPECT_NEAR(player->currentTime(), 5.0, 1e-6);
    player->pause();
    world.advance(10s);
    EXPECT_NEAR(player->currentTime(), 5.0, 1e-6);
    EXPECT_TRUE(delegate->calls.empty());

    player->play();
    // 5 s remain, which take 2500 ms at double rate: after 2499 ms the position is 9.998, and the
    // last millisecond reaches 10. By the time the delegate is called the position is back at 0.
    world.advance(2499ms);
    EXPECT_TRUE(player->isPlaying());
    world.advance(1ms);
    EXPECT_FALSE(player->isPlaying());
    ASSERT_EQ(delegate->calls, std::vector<std::string>{"finished true at 0.000000"});
}

TEST_F(AudioPlayerTest, SeekingIsClampedToTheFileAndStopKeepsThePosition) {
    auto player = load(PCMAudio::silence(4.0, 8000));
    // Only the first pair names its type; the others take theirs from it. The rows share one
    // player, so each seek starts where the last one ended, and NaN arrives with the player
    // already at 4.0.
    for (auto [to, expected] : {std::pair{-3.0, 0.0}, {2.5, 2.5}, {99.0, 4.0}, {NAN, 4.0}}) {
        player->setCurrentTime(to);
        EXPECT_DOUBLE_EQ(player->currentTime(), expected) << to;
    }
    player->setCurrentTime(1);
    player->play();
    world.advance(1s);
    player->stop();
    // The second after stop must add nothing: 1 s sought plus 1 s played stays 2.
    world.advance(1s);
    EXPECT_NEAR(player->currentTime(), 2.0, 1e-6);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(AudioPlayerTest, MetersMeasureTheSamplesPlayedSinceTheLastUpdate) {
    PCMAudio audio = PCMAudio::silence(2.0, 8000);
    const auto loud = PCMAudio::tone(200, 1.0, 8000, 1.0);
    // At 8000 samples a second, offset 8000 puts the tone in the second half of the two seconds.
    std::copy(loud.samples.begin(), loud.samples.end(), audio.samples.begin() + 8000);
    auto player = load(audio);
    player->isMeteringEnabled = true;
    player->play();
    world.advance(900ms);
    player->updateMeters();
    EXPECT_EQ(player->averagePower(0), -160.0F);
    // This window runs from 0.9 s to 1.9 s, a tenth of it silence. The mean power is 0.9 times
    // 0.5, or 0.45, which is about -3.5 dB; the silence leaves the peak untouched.
    world.advance(1000ms);
    player->updateMeters();
    // The sine's RMS is 1/sqrt(2): -3 dBFS; its peak 0 dBFS.
    EXPECT_NEAR(player->averagePower(0), -3.5, 1.0);
    EXPECT_NEAR(player->peakPower(0), 0.0, 0.1);
}

TEST_F(AudioPlayerTest, AfterASeekWhatIsHeardIsTheFileFromThatPlaceInEveryFormat) {
    // Silence with a 0.3 s tone at 0.1 s and another at 3 s: what is heard
    // just after a seek tells whether playback went on from the place sought,
    // or from the encoder's delay or a frame away from it.
    PCMAudio audio = PCMAudio::silence(6.0, 16000);
    const auto tone = PCMAudio::tone(440, 0.3, 16000, 0.5);
    for (const double at : {0.1, 3.0}) {
        std::copy(tone.samples.begin(), tone.samples.end(),
                  audio.samples.begin() + static_cast<std::ptrdiff_t>(at * 16000));
    }
    struct Case {
        double seekTo, listen;
        bool toneHeard;
    } cases[] = {
        {3.0, 0.06, true},    // the tone's start, not the silence before it
        {3.3, 0.2, false},    // its end: nothing of it again
        {2.94, 0.05, false},  // just before it: not yet
        {0.4, 0.2, false},    // near the start: the first tone has ended
        {0.1, 0.06, true},
    };
    const std::pair<AudioFileFormat, const char*> formats[] = {
        {AudioFileFormat::wav, "wav"}, {AudioFileFormat::mp3, "mp3"}, {AudioFileFormat::m4a, "m4a"},
        {AudioFileFormat::flac, "flac"}};
    for (const auto& [format, name] : formats) {
        auto player = load(audio, format);
        player->isMeteringEnabled = true;
        player->play();
        // Playback is already under way before the first seek, so the seeks act on a running
        // player rather than a fresh one.
        world.advance(1s);
        for (const auto& c : cases) {
            player->setCurrentTime(c.seekTo);
            // Empties the meter of what was played before the seek, so the update after the wait
            // measures the listening window alone.
            player->updateMeters();
            world.advance(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(c.listen)));
            player->updateMeters();
            const float heard = player->averagePower(0);
            if (c.toneHeard) {
                // A sine of amplitude 0.5 has a power of 0.125, about -9 dB. Staying above -12 dB
                // needs the tone in just over half of the 60 ms window, so a start some 30 ms too
                // early fails.
                EXPECT_GT(heard, -12.0F) << name << " at " << c.seekTo;
            } else {
                // -40 dB is a power of 0.0001, or 0.0008 of the tone's. In a 0.2 s window about
                // 0.16 ms of tone at full level is enough to fail.
                EXPECT_LT(heard, -40.0F) << name << " at " << c.seekTo;
            }
        }
    }
}

TEST_F(AudioPlayerTest, ADecodeErrorPausesWherePlaybackReachesItAndTellsTheDelegate) {
    // Armed before the player exists, at 1.0 s of playback: 900 ms stays short of it and the next
    // 400 ms cross it.
    AudioPlayer::failDecoding(1.0, Error("NSOSStatusErrorDomain", 1685348671));
    auto player = load(PCMAudio::tone(300, 3.0, 16000, 0.5), AudioFileFormat::m4a);
    player->play();
    world.advance(900ms);
    EXPECT_TRUE(delegate->calls.empty());
    world.advance(400ms);
    EXPECT_FALSE(player->isPlaying());
    // The exact match also rules out a "finished" call: a decode error is not reported as an end.
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"decode error 1685348671"});
}

TEST_F(AudioPlayerTest, ASteeredCreationFailureIsThrownOnce) {
    AudioPlayer::failNextCreation(Error("NSOSStatusErrorDomain", 2003334207));
    // The first load uses up the armed failure, so the same load succeeds on the next line.
    EXPECT_THROW(load(PCMAudio::silence(1.0, 8000)), Error);
    EXPECT_NO_THROW(load(PCMAudio::silence(1.0, 8000)));
}

TEST(AudioSessionTest, FaultsThrowTheirCountAndTheVolumeObserversHearOnlyChanges) {
    test::World world;
    auto& session = AudioSession::sharedInstance();
    // The fault is tied to setActive, so the setCategory call that comes next neither throws nor
    // uses it up. With no count given it strikes once, and the second setActive succeeds.
    session.failNext(AudioSession::Operation::setActive, Error("NSOSStatusErrorDomain", audioSessionErrorCodeNoAudio));
    session.setCategory(AudioSessionCategory::playback);
    EXPECT_EQ(session.category(), AudioSessionCategory::playback);
    try {
        session.setActive(true);
        // Reached only if setActive did not throw; without it a missing exception would go
        // unnoticed.
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), -39);
    }
    EXPECT_FALSE(session.isActive());
    session.setActive(true);
    EXPECT_TRUE(session.isActive());

    std::vector<float> heard;
    // Registering does not report the current volume: the first value heard is 0.1, not 0.5. The
    // returned handle keeps the observer registered, and the callback writes to a local, so the
    // handle must not outlive that list.
    auto observation = session.observeOutputVolume([&](float v) { heard.push_back(v); });
    EXPECT_FLOAT_EQ(session.outputVolume(), 0.5F);
    session.setOutputVolume(0.1F);
    session.setOutputVolume(0.1F);
    // Out of range, so it is clamped and heard as 1.0; the repeated 0.1 before it is no change and
    // is not heard.
    session.setOutputVolume(7.0F);
    EXPECT_EQ(heard, (std::vector<float>{0.1F, 1.0F}));
    observation.reset();
    session.setOutputVolume(0.3F);
    EXPECT_EQ(heard.size(), 2U);
}

TEST(MediaCentresTest, NowPlayingIsKeptAndLoggedAndCommandsReachTheirTargets) {
    test::World world;
    NowPlayingInfo info{{std::string(MPMediaItemPropertyTitle), std::string("Call")},
                        {std::string(MPMediaItemPropertyPlaybackDuration), 12.5},
                        {std::string(MPMediaItemPropertyArtwork),
                         MediaItemArtwork({1024, 1024}, [](ui::Size) { return ui::Image("AlbumArt", {1, 1}); })}};
    NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(info);
    auto effects = ui::UIEffectLog::records("nowPlaying.info");
    ASSERT_EQ(effects.size(), 1U);
    EXPECT_EQ(effects[0].field("title"), "Call");
    EXPECT_EQ(effects[0].field("playbackDuration"), "12.5");
    // The logged size is the one the artwork declares, not the 1 by 1 image its handler would
    // return.
    EXPECT_EQ(effects[0].field("artwork"), "1024x1024");

    auto& play = RemoteCommandCenter::shared().playCommand;
    int calls = 0;
    // The handler captures the local counter by reference, so it has to be removed before the test
    // returns; the returned token is what removeTarget takes.
    auto target = play.addTarget([&](const RemoteCommandEvent&) {
        ++calls;
        return RemoteCommandHandlerStatus::success;
    });
    // fire returns the statuses its targets gave, so one target yields one entry, and none are
    // left once it is removed.
    EXPECT_EQ(play.fire(), std::vector<RemoteCommandHandlerStatus>{RemoteCommandHandlerStatus::success});
    play.removeTarget(target);
    EXPECT_TRUE(play.fire().empty());
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace platform::av
