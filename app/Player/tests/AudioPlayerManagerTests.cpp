// The playback engine on real decoded files and virtual time: its state
// table and notifications, loads that replace, clear or fail, the session
// and decode errors with their banners, and the now-playing information.
#include <gmock/gmock.h>

#include <fstream>

#include "PlayerTestSupport.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/av/AudioSession.hpp"
#include "platform/av/NowPlayingInfoCenter.hpp"
#include "platform/core/Console.hpp"

namespace quorvo::player::test {
namespace {

using ::testing::HasSubstr;

class AudioPlayerManagerTest : public PlayerTest {
protected:
    // Every call made here has the id "c1", so tests tell calls apart by label alone; a missing
    // label and an empty one are separate inputs.
    sdk::Call call(std::optional<std::string> label) {
        sdk::Call c;
        c.id = "c1";
        c.label = std::move(label);
        return c;
    }
    // Ends each line with a newline, so one substring can check several consecutive prints and
    // their order, and an untouched console compares equal to "".
    std::string console() {
        std::string text;
        for (const auto& line : world.console().texts()) text += line + "\n";
        return text;
    }
    /// A 30-second recording playing for 2 s, its title on the lock screen.
    void playOnTheLockScreen() {
        engine()->call = call("Budget call");
        engine()->load(fixture("a.m4a", PCMAudio::tone(440, 30.0, 16000, 0.4)));
        // Two of the 30 seconds leave plenty to play, so a later finishedPlaying must come from
        // what the test does and not from the recording running out.
        world.advance(std::chrono::seconds(2));
        engine()->publishNowPlayingInfo();
        // A fatal assertion returns only from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to end the test as well.
        ASSERT_FALSE(platform::av::NowPlayingInfoCenter::defaultCenter().nowPlayingInfo()->empty());
    }
    // As a member it exists before the test body runs, so the first load's "playing" is already
    // recorded. Tests clear it when only later posts matter.
    StateRecorder posted;
};

// A new engine is idle and has no player. Each operation then prints its line and leaves the state
// alone, and with no change of state there is no notification.
TEST_F(AudioPlayerManagerTest, OperationsWithoutAPlayerOnlyPrintAndTheStatePostsOnlyOnChange) {
    EXPECT_EQ(engine()->state(), AudioPlayerState::idle);
    engine()->pause();
    engine()->play();
    engine()->stop();
    EXPECT_EQ(engine()->state(), AudioPlayerState::idle);
    EXPECT_TRUE(posted.states.empty());
    EXPECT_THAT(console(), HasSubstr("PAUSE - There is no active player\nPLAY - There is no active player\n"
                                     "STOP - There is no active player\n"));

    engine()->call = call("Standup");
    engine()->load(fixture("a.m4a", PCMAudio::tone(440, 3.0, 16000, 0.4)));
    engine()->pause();
    engine()->pause();
    engine()->play();
    engine()->play();
    // Five operations give three posts: the load posts "playing", the first pause "paused" and the
    // first play "playing". The repeated pause and play find the state already set and post
    // nothing.
    EXPECT_EQ(posted.states, (std::vector<std::string>{"playing", "paused", "playing"}));
    // Observers receive the engine itself as the notification's object, compared here by address.
    EXPECT_EQ(posted.objects.front(), engine().get());
    ASSERT_TRUE(engine()->player);
    EXPECT_TRUE(engine()->player->enableRate);

    // Played to its end: finished, and the state never goes back to idle.
    world.advance(3100ms);
    EXPECT_EQ(posted.states.back(), "finishedPlaying");
    EXPECT_EQ(engine()->state(), AudioPlayerState::finishedPlaying);
    // The natural end keeps the player, whereas an unload or a load without a playable file drops
    // it.
    EXPECT_TRUE(engine()->player);
}

// The engine goes from playing one file to playing another, so its state is the same before and
// after and only the first load posts.
TEST_F(AudioPlayerManagerTest, ASecondLoadWhilePlayingSwitchesTheFileAndPostsNothing) {
    const auto first = fixture("first.m4a", PCMAudio::tone(440, 2.0, 16000, 0.4));
    const auto second = fixture("second.mp3", PCMAudio::tone(220, 5.0, 16000, 0.4), AudioFileFormat::mp3);
    engine()->load(first);
    // Holding the first player keeps it alive until the comparison below; a freed one could leave
    // its address to the second and make the two look the same.
    auto firstPlayer = engine()->player;
    engine()->load(second);
    EXPECT_EQ(posted.states, std::vector<std::string>{"playing"});
    EXPECT_NE(engine()->player, firstPlayer);
    EXPECT_EQ(engine()->fileUrl->path(), second.path());
    // An mp3 holds whole frames, so its decoded length may differ slightly from the tone's 5 s.
    EXPECT_NEAR(engine()->player->duration(), 5.0, 0.1);
    // The replaced player's end no longer reaches the engine.
    firstPlayer.reset();
    // 2.5 s lies past the first file's 2 s and within the second's 5 s, so an end reported for the
    // first would show up here as finishedPlaying.
    world.advance(2500ms);
    EXPECT_EQ(engine()->state(), AudioPlayerState::playing);
}

TEST_F(AudioPlayerManagerTest, ALoadWithoutAPlayableFileStopsAndClearsQuietly) {
    // The file exists and has an audio extension, so only its contents can make the load fail.
    std::ofstream(world.containerRoot() / "notes.m4a") << "not audio";
    // A file of zero seconds is the borderline case: it is written as a real wav but has nothing
    // to play.
    const auto zeroFrames = fixture("empty.wav", PCMAudio::silence(0, 8000), AudioFileFormat::wav);
    struct Case {
        const char* name;
        std::optional<platform::URL> url;
    };
    const std::vector<Case> cases{
        {"no URL", std::nullopt},
        {"missing file", platform::URL::fileURL((world.containerRoot() / "gone.m4a").string())},
        {"not audio", platform::URL::fileURL((world.containerRoot() / "notes.m4a").string())},
        {"zero frames", zeroFrames},
    };
    const auto good = fixture("good.m4a", PCMAudio::tone(300, 4.0, 16000, 0.4));
    // Each round first plays the good file, so the bad load has a player, a call and a playing
    // state to take down.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine()->call = call("x");
        engine()->load(good);
        // Drops the good load's "playing" and its prints, so the checks below see only what the
        // bad load does.
        posted.states.clear();
        world.console().clear();
        engine()->load(c.url);
        EXPECT_EQ(posted.states, std::vector<std::string>{"finishedPlaying"});
        EXPECT_FALSE(engine()->player);
        EXPECT_FALSE(engine()->call);
        // Nothing is printed and no banner appears, unlike a session error, which does both.
        EXPECT_EQ(console(), "");
        EXPECT_FALSE(ui.exists(byId("AlertBanner")));
    }
}

// A session error is handled differently from an unplayable file: the earlier player and its URL
// stay in place, only stopped, and the second file never takes over.
TEST_F(AudioPlayerManagerTest, ASessionErrorKeepsTheEarlierPlayerStoppedAndShowsItsBanner) {
    const auto first = fixture("first.m4a", PCMAudio::tone(440, 4.0, 16000, 0.4));
    const auto second = fixture("second.m4a", PCMAudio::tone(220, 4.0, 16000, 0.4));
    auto& session = platform::av::AudioSession::sharedInstance();
    struct Case {
        platform::av::AudioSession::Operation operation;
        long code;
        std::string banner;
    };
    // Both errors carry the description "The session is busy.", but code -39 shows the app's own
    // text instead. The other code shows the description as it is.
    const std::vector<Case> cases{
        {platform::av::AudioSession::Operation::setActive, -39,
         "Quorvo Call Recorder can't play this recording: it has no audio. Did you use Merge Calls to add the "
         "other person to the call?"},
        {platform::av::AudioSession::Operation::setCategory, 561017449, "The session is busy."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Also returns the engine from the previous round's finishedPlaying to playing, without
        // which the failure would bring no change of state to post.
        engine()->load(first);
        auto loaded = engine()->player;
        posted.states.clear();
        world.console().clear();
        // Armed only after the first file has loaded, because that load uses the session too and
        // would meet the failure in place of the second.
        session.failNext(c.operation,
                         platform::Error("NSOSStatusErrorDomain", c.code,
                                         {{std::string(platform::NSLocalizedDescriptionKey), platform::JSONNode("The session is busy.")}}));
        engine()->load(second);
        EXPECT_EQ(engine()->player, loaded);
        EXPECT_FALSE(loaded->isPlaying());
        EXPECT_EQ(engine()->fileUrl->path(), first.path());
        EXPECT_EQ(posted.states, std::vector<std::string>{"finishedPlaying"});
        EXPECT_THAT(console(), HasSubstr("[AudioPlayer] Failed to load audio: "));
        EXPECT_EQ(ui.text(byId("AlertBannerLabel")), c.banner);
        // Lets the interface come to rest before the next round reads the banner label again.
        ui.settle();
    }
}

// A decode error may come with or without an error object; without one the banner falls back to a
// fixed text.
TEST_F(AudioPlayerManagerTest, ADecodeErrorPausesAndShowsItsDescriptionOrAFallback) {
    for (const auto& error : std::vector<std::optional<platform::Error>>{
             platform::Error("NSOSStatusErrorDomain", 1685348671,
                             {{std::string(platform::NSLocalizedDescriptionKey), platform::JSONNode("Damaged audio.")}}),
             std::nullopt}) {
        // Set on the class before the load, because the player that is to fail does not exist yet.
        platform::av::AudioPlayer::failDecoding(1.0, error);
        engine()->load(fixture("a.m4a", PCMAudio::tone(440, 4.0, 16000, 0.4)));
        posted.states.clear();
        // 1.5 s is past the failure at 1.0 s and short of the 4 s end, so the one post can only
        // come from the decode error.
        world.advance(1500ms);
        // The state becomes paused and not finishedPlaying, and the player is kept.
        EXPECT_EQ(posted.states, std::vector<std::string>{"paused"});
        EXPECT_FALSE(engine()->player->isPlaying());
        EXPECT_EQ(ui.text(byId("AlertBannerLabel")), error ? "Damaged audio." : "Error decoding the audio");
        ui.settle();
    }
}

TEST_F(AudioPlayerManagerTest, NowPlayingInformationFollowsTheCallAndThePlayer) {
    auto& center = platform::av::NowPlayingInfoCenter::defaultCenter();
    // Reads the centre afresh on each call, so it sees the latest publish. A missing key makes
    // at() throw, and a value of another type makes the any_cast throw, so either fails the test.
    const auto field = [&](std::string_view key) { return center.nowPlayingInfo()->at(std::string(key)); };
    engine()->publishNowPlayingInfo();
    EXPECT_EQ(std::any_cast<double>(field(platform::av::MPNowPlayingInfoPropertyElapsedPlaybackTime)), 0.0);
    // Without a player the published duration is a small positive number, not zero, while the
    // elapsed time is 0.0.
    EXPECT_EQ(std::any_cast<double>(field(platform::av::MPMediaItemPropertyPlaybackDuration)), 0.01);
    EXPECT_EQ(std::any_cast<std::string>(field(platform::av::MPMediaItemPropertyTitle)), "Untitled recording");
    EXPECT_EQ(std::any_cast<std::string>(field(platform::av::MPMediaItemPropertyArtist)), "Quorvo Call Recorder");
    const auto artwork = std::any_cast<platform::av::MediaItemArtwork>(field(platform::av::MPMediaItemPropertyArtwork));
    EXPECT_EQ(artwork.bounds(), (platform::ui::Size{1024, 1024}));
    // The app's "AlbumArt" asset, drawn.
    EXPECT_EQ(artwork.image({64, 64}).name(), "AlbumArt");
    EXPECT_TRUE(artwork.image({64, 64}).bitmap());

    // An empty label gets the same title as having no call at all.
    for (auto [label, title] : {std::pair<std::optional<std::string>, std::string>{"", "Untitled recording"},
                                {"Standup", "Standup"}}) {
        engine()->call = call(label);
        engine()->load(fixture("a.m4a", PCMAudio::tone(440, 6.0, 16000, 0.4)));
        engine()->call = call(label);
        world.advance(2s);
        engine()->publishNowPlayingInfo();
        EXPECT_EQ(std::any_cast<std::string>(field(platform::av::MPMediaItemPropertyTitle)), title);
        // Virtual time makes the position exact. The second round reads 2.0 again, not 4.0,
        // because its load starts a new player at zero.
        EXPECT_NEAR(std::any_cast<double>(field(platform::av::MPNowPlayingInfoPropertyElapsedPlaybackTime)), 2.0, 1e-6);
        EXPECT_NEAR(std::any_cast<double>(field(platform::av::MPMediaItemPropertyPlaybackDuration)), 6.0, 0.1);
    }
    engine()->stop();
    engine()->publishNowPlayingInfo();
    // Publishing on the idle engine gave default values; after a stop the same call empties the
    // information.
    EXPECT_TRUE(center.nowPlayingInfo()->empty());
}

// The test only posts the notification and calls nothing on the engine, which has to react through
// its own observer.
TEST_F(AudioPlayerManagerTest, TheEndOfTheSessionStopsTheRecordingAndClearsTheLockScreen) {
    auto& center = platform::av::NowPlayingInfoCenter::defaultCenter();
    ASSERT_NO_FATAL_FAILURE(playOnTheLockScreen());

    platform::NotificationCenter::defaultCenter()->post(std::string(sdk::NotificationSessionDeleted));
    EXPECT_EQ(engine()->state(), AudioPlayerState::finishedPlaying);
    EXPECT_EQ(posted.states.back(), "finishedPlaying");
    EXPECT_FALSE(engine()->player) << "nothing of the recording is played on";
    EXPECT_FALSE(engine()->call);
    EXPECT_FALSE(engine()->fileUrl);
    EXPECT_TRUE(center.nowPlayingInfo()->empty()) << "the lock screen shows no title";
    world.advance(5s);
    // About 28 s of the recording were left, yet play has nothing to resume, because the player
    // itself is gone.
    engine()->play();
    EXPECT_TRUE(world.console().contains("PLAY - There is no active player"));

    // Stopped before the session ends, the recording's title still goes.
    engine()->call = call("Budget call");
    engine()->load(fixture("a.m4a", PCMAudio::tone(440, 30.0, 16000, 0.4)));
    engine()->publishNowPlayingInfo();
    engine()->stop();
    // With the player dropped by hand and the state already finishedPlaying, only the published
    // title and the call are left to clear.
    engine()->player.reset();
    posted.states.clear();
    platform::NotificationCenter::defaultCenter()->post(std::string(sdk::NotificationSessionDeleted));
    // Clearing the title must not depend on a player or on a change of state: here there is
    // neither, so the information goes while nothing is posted.
    EXPECT_TRUE(center.nowPlayingInfo()->empty());
    EXPECT_TRUE(posted.states.empty());
    EXPECT_FALSE(engine()->call);
}

// The recording closed (the mini player's close) or deleted while it plays:
// it stops, and the lock screen no longer shows its title.
TEST_F(AudioPlayerManagerTest, AnUnloadedRecordingStopsAndLeavesTheLockScreen) {
    auto& center = platform::av::NowPlayingInfoCenter::defaultCenter();
    ASSERT_NO_FATAL_FAILURE(playOnTheLockScreen());
    // Has the same effect as the end of the session, but through a direct call.
    engine()->unload();
    EXPECT_EQ(posted.states.back(), "finishedPlaying");
    EXPECT_FALSE(engine()->player);
    EXPECT_FALSE(engine()->call);
    EXPECT_TRUE(center.nowPlayingInfo()->empty()) << "the lock screen shows no title";
}

// A call coming in pauses the player; the engine shows it paused, does not
// claim to play while the call has the audio, and leaves it paused after.
TEST_F(AudioPlayerManagerTest, AnInterruptionShowsTheRecordingPausedAndItStaysSoUntilPlayed) {
    auto& session = platform::av::AudioSession::sharedInstance();
    engine()->load(fixture("a.m4a", PCMAudio::tone(440, 30.0, 16000, 0.4)));
    world.advance(4s);
    ASSERT_TRUE(session.beginInterruption());
    EXPECT_EQ(engine()->state(), AudioPlayerState::paused);
    EXPECT_EQ(posted.states, (std::vector<std::string>{"playing", "paused"}));
    EXPECT_FALSE(engine()->player->isPlaying());

    // Refused while the interruption lasts: the state stays paused and no third post is made.
    engine()->play();
    EXPECT_EQ(engine()->state(), AudioPlayerState::paused) << "nothing sounds during the call";
    EXPECT_EQ(posted.states.size(), 2U);
    world.advance(10s);
    // Even an interruption ended with true does not resume the recording; that takes a call to
    // play.
    ASSERT_TRUE(session.endInterruption(true));
    EXPECT_EQ(engine()->state(), AudioPlayerState::paused);
    // The position stays where the interruption found it, at 4 s, although 10 s went by.
    EXPECT_NEAR(engine()->player->currentTime(), 4.0, 0.01);

    engine()->play();
    world.advance(1s);
    EXPECT_EQ(engine()->state(), AudioPlayerState::playing);
    EXPECT_TRUE(engine()->player->isPlaying());
    // One second of playing on from 4 s gives 5 s, so play resumes and does not start over.
    EXPECT_NEAR(engine()->player->currentTime(), 5.0, 0.01);

    // Paused by the user before the call: nothing changes or is posted.
    engine()->pause();
    posted.states.clear();
    ASSERT_TRUE(session.beginInterruption());
    EXPECT_TRUE(posted.states.empty());
    EXPECT_EQ(engine()->state(), AudioPlayerState::paused);
}

TEST_F(AudioPlayerManagerTest, TheFormattedDateIsTheCallsCreationOrEmpty) {
    EXPECT_EQ(engine()->formattedDate(), "");
    auto c = call("x");
    // Zero is midnight UTC on January 1, 2001, so the expected text also needs the formatter to
    // work at a zero offset from UTC.
    c.created = platform::Date::withTimeIntervalSinceReferenceDate(0);
    engine()->call = c;
    // Long date and short time of en_US (ICU puts a narrow space before AM).
    EXPECT_EQ(engine()->formattedDate(), "January 1, 2001 at 12:00\u202fAM");
}

}  // namespace
}  // namespace quorvo::player::test
