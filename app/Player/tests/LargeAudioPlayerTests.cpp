// The large player panel on the real engine and decoded files: it mirrors
// the engine when made and follows it after, skips land where the rules say,
// the rate reaches the player, the thumb's drag moves only the label until
// the release, and the lock screen's events and commands drive it.
#include <gmock/gmock.h>

#include "PlayerInterfaceFiles.hpp"
#include "PlayerTestSupport.hpp"
#include "QuorvoPlayer/LargeAudioPlayer.hpp"
#include "platform/uikit/testing/AuditLines.hpp"
#include "platform/app/Application.hpp"
#include "platform/av/AudioSession.hpp"
#include "platform/av/NowPlayingInfoCenter.hpp"
#include "platform/av/RemoteCommandCenter.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/uikit/Image.hpp"

namespace quorvo::player::test {
namespace {

using namespace platform::ui;
using platform::ui::test::AuditIssue;
using platform::ui::test::auditLines;

class LargeAudioPlayerTest : public PlayerTest {
protected:
    LargeAudioPlayerTest() {
        // Gives both button images a name that can be looked up, since playImage tells the play
        // look from the pause look by name alone.
        for (const char* name : {"buttonPlay", "buttonPause"}) Image::registerNamed(name, Image(name, {24, 24}));
    }
    // The panel takes over the engine's state as it is made, so whatever it should mirror must be
    // loaded before this call.
    std::shared_ptr<LargeAudioPlayer> panel() {
        return place(std::make_shared<LargeAudioPlayer>(), {0, 200, 375, 330});
    }
    /// Loads (and so plays) a tone of `seconds` for the call "c1".
    void load(double seconds, std::optional<std::string> label = "Standup") {
        sdk::Call c;
        c.id = "c1";
        c.label = std::move(label);
        engine()->call = c;
        engine()->load(fixture("call.m4a", PCMAudio::tone(330, seconds, 16000, 0.4)));
    }
    // Returns "" when the button has no image, which matches neither expected name.
    std::string playImage(LargeAudioPlayer& p) {
        auto image = p.playButton->image(ControlStates::normal);
        return image ? image->name() : "";
    }
    // Needs a loaded player, as it dereferences it without a check.
    double now() { return engine()->player->currentTime(); }
    // Names of the events tracked so far in the test, in order; they add up over several taps and
    // panels.
    std::vector<std::string> events() const {
        std::vector<std::string> names;
        for (const auto& event : platform::services::Leanplum::trackedEvents()) names.push_back(event.name);
        return names;
    }
};

TEST_F(LargeAudioPlayerTest, MadeWhileTheEnginePlaysItShowsPauseAndTicksMadeIdleItKeepsTheFilesLook) {
    auto idle = panel();
    EXPECT_EQ(playImage(*idle), "buttonPlay");
    EXPECT_FALSE(idle->timerProgress);
    EXPECT_EQ(ui.text(byId("LargeAudioPlayerElapsed")), "00:00");
    EXPECT_EQ(ui.text(byId("LargeAudioPlayerTitle")), "Untitled recording");
    // UIKit hands remote-control events to the first responder, so the panel has to hold that role
    // to hear the lock screen.
    EXPECT_TRUE(idle->isFirstResponder());
    // The first panel goes before the second is made, since both carry the same identifiers and
    // lookups by id must find just one.
    idle->removeFromSuperview();
    idle.reset();

    load(10);
    auto p = panel();
    EXPECT_EQ(playImage(*p), "buttonPause");
    ASSERT_TRUE(p->timerProgress);
    EXPECT_EQ(ui.text(byId("LargeAudioPlayerTitle")), "Standup");
    EXPECT_EQ(ui.text(byId("LargeAudioPlayerDate")), engine()->formattedDate());
    ui.advance(2s);
    EXPECT_EQ(ui.text(byId("LargeAudioPlayerElapsed")), "00:02");
    EXPECT_EQ(ui.text(byId("LargeAudioPlayerDuration")), "00:10");
    // 2 s of 10 s is 0.2; the tolerance allows for the value being set by ticks and not
    // continuously.
    EXPECT_NEAR(p->scrubber->value(), 0.2, 0.02);
    // The tick keeps the lock screen current.
    const auto info = platform::av::NowPlayingInfoCenter::defaultCenter().nowPlayingInfo();
    ASSERT_TRUE(info && info->contains(std::string(platform::av::MPNowPlayingInfoPropertyElapsedPlaybackTime)));
}

TEST_F(LargeAudioPlayerTest, ThePlayButtonPausesAndResumesWithItsEvents) {
    load(10);
    auto p = panel();
    // The recording already plays after the load, so the first tap pauses and the second resumes;
    // the tracked events come in that order.
    ui.tap(byId("LargeAudioPlayerPlay"));
    EXPECT_EQ(engine()->state(), AudioPlayerState::paused);
    EXPECT_EQ(playImage(*p), "buttonPlay");
    EXPECT_FALSE(p->timerProgress);
    ui.tap(byId("LargeAudioPlayerPlay"));
    EXPECT_EQ(engine()->state(), AudioPlayerState::playing);
    EXPECT_EQ(playImage(*p), "buttonPause");
    EXPECT_TRUE(p->timerProgress);
    EXPECT_THAT(events(), ::testing::ElementsAre("selected_recording_pause", "selected_recording_play"));
}

// Paused elsewhere (the mini player, the lock screen, a call coming in),
// the panel shows play and its progress stands still: no tick goes on.
TEST_F(LargeAudioPlayerTest, ARecordingPausedElsewhereStopsThePanelsTicks) {
    load(10);
    auto p = panel();
    ASSERT_TRUE(p->timerProgress);
    ui.advance(2s);
    // The same outcome is checked for two causes: a pause made directly on the engine and an
    // interruption of the audio session.
    for (const bool byACall : {false, true}) {
        SCOPED_TRACE(byACall ? "a call" : "the mini player");
        if (byACall) {
            ASSERT_TRUE(platform::av::AudioSession::sharedInstance().beginInterruption());
        } else {
            engine()->pause();
        }
        EXPECT_EQ(playImage(*p), "buttonPlay");
        EXPECT_FALSE(p->timerProgress);
        // A timer still running would keep the interface from coming to rest.
        EXPECT_NO_THROW(ui.settle()) << "nothing goes on moving on the panel of a paused recording";
        // The interruption is still on here and play would be refused, so the loop leaves before
        // resuming.
        if (byACall) break;
        engine()->play();
        // The second round needs a ticking panel to stop, so the test starts the timer itself
        // after resuming the engine.
        p->startProgressTimer();
        ASSERT_TRUE(p->timerProgress);
    }
    // The session is a shared instance, so the interruption begun in the loop is ended before the
    // test returns.
    ASSERT_TRUE(platform::av::AudioSession::sharedInstance().endInterruption(true));
}

TEST_F(LargeAudioPlayerTest, ForwardLandsHalfASecondBeforeTheEndOnlyWhenItWouldPassIt) {
    struct Case {
        double duration, at, expected;
    };
    // A skip is 15 s. From 2 of 10 s it would reach 17 and lands on 9.5; from 9.8 it even moves
    // back to 9.5. From 5 of 20 s it reaches exactly 20, which does not pass the end and is kept,
    // and from 10 of 60 s it lands on 25.
    for (const auto& c : {Case{10, 9.8, 9.5}, Case{10, 2, 9.5}, Case{20, 5, 20}, Case{60, 10, 25}}) {
        SCOPED_TRACE(c.at);
        load(c.duration);
        auto p = panel();
        // Paused, so playback adds nothing to the position that is compared.
        engine()->pause();
        engine()->player->setCurrentTime(c.at);
        ui.tap(byId("LargeAudioPlayerForward"));
        EXPECT_NEAR(now(), c.expected, 1e-6);
        p->removeFromSuperview();
    }
    load(60);
    auto p = panel();
    engine()->player->setCurrentTime(40);
    std::vector<const void*> moved;
    // Observes with no sender filter, so the recorded object really shows who posted.
    auto token = platform::NotificationCenter::defaultCenter()->addObserver(
        std::string(currentTimeChangedNotification), nullptr,
        [&](const platform::Notification& n) { moved.push_back(n.object); });
    ui.tap(byId("LargeAudioPlayerRewind"));
    // Rewinding takes the same 15 s off: 40 - 15 = 25.
    EXPECT_NEAR(now(), 25, 1e-6);
    EXPECT_EQ(ui.text(byId("LargeAudioPlayerElapsed")), "00:25");
    // One skip posts exactly once, with the engine as the sender.
    EXPECT_EQ(moved, std::vector<const void*>{engine().get()});
    // The block refers to the local vector, so it must not stay registered after the test returns.
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
    EXPECT_THAT(events(), ::testing::Contains("selected_recording_rewind"));
    EXPECT_THAT(events(), ::testing::Contains("selected_recording_fastforward"));
}

TEST_F(LargeAudioPlayerTest, OnEveryScreenWidthPlayStaysCentredAndEachControlTakesItsOwnTouch) {
    // 320 points is the narrowest phone: there the forward button once lay
    // under delete, so a skip asked to delete the recording.
    load(60);
    for (double width : {320.0, 375.0, 393.0}) {
        SCOPED_TRACE(width);
        auto p = place(std::make_shared<LargeAudioPlayer>(), {0, 200, width, 330});
        bool deleteAsked = false;
        p->onDelete = [&] { deleteAsked = true; };
        const auto& play = ui.element(byId("LargeAudioPlayerPlay"));
        // Converting to nullptr gives window coordinates, so the centre is measured against the
        // whole width, for example 160 on a 320-point screen.
        EXPECT_DOUBLE_EQ(play.convert(play.bounds(), nullptr).midX(), width / 2);
        EXPECT_EQ(auditLines(ui, {AuditIssue::overlap, AuditIssue::covered}), "") << ui.screen();
        // From 10 s a forward skip gives 25 and a rewind gives 10 again, which proves that each
        // tap reached its own button and not a neighbour.
        engine()->player->setCurrentTime(10);
        ui.tap(byId("LargeAudioPlayerForward"));
        EXPECT_NEAR(now(), 25, 1e-6);
        ui.tap(byId("LargeAudioPlayerRewind"));
        EXPECT_NEAR(now(), 10, 1e-6);
        // Checked before delete is tapped, while the flag can only have been set by a skip landing
        // on the wrong control.
        EXPECT_FALSE(deleteAsked);
        ui.tap(byId("LargeAudioPlayerDelete"));
        EXPECT_TRUE(deleteAsked);
        p->removeFromSuperview();
    }
}

TEST_F(LargeAudioPlayerTest, ALongLabelShrinksToItsLineRatherThanLoseItsEnd) {
    // At 26 points a 393-point screen's line holds about 25 characters:
    // "Budget review with the" was all that showed of this label.
    load(10, "Budget review with the finance team");
    for (double width : {320.0, 393.0}) {
        SCOPED_TRACE(width);
        auto p = place(std::make_shared<LargeAudioPlayer>(), {0, 200, width, 330});
        // The label's text is the full string even when it is drawn cut off, so the audit for
        // clipping below is what shows that it fits.
        EXPECT_EQ(ui.text(byId("LargeAudioPlayerTitle")), "Budget review with the finance team");
        EXPECT_EQ(auditLines(ui, {AuditIssue::clipped, AuditIssue::overlap}), "") << ui.screen();
        p->removeFromSuperview();
    }
}

TEST_F(LargeAudioPlayerTest, TheSpeedTapSetsTheRateOrSaysThereIsNoPlayer) {
    auto idle = panel();
    ui.tap(byId("LargeAudioPlayerSpeed"));
    EXPECT_TRUE(world.console().contains("RATE - There is no active player"));
    // The tap is tracked even though there was no player to change.
    EXPECT_THAT(events(), ::testing::ElementsAre("selected_recording_playback_speed"));
    idle->removeFromSuperview();

    load(10);
    auto p = panel();
    ui.tap(byId("LargeAudioPlayerSpeed"));
    // The steps run from 1x to 1.5x to 2x. The tap on the idle panel does not count towards them,
    // as the new panel begins from the new player's own rate.
    EXPECT_FLOAT_EQ(engine()->player->rate(), 1.5F);
    ui.tap(byId("LargeAudioPlayerSpeed"));
    EXPECT_FLOAT_EQ(engine()->player->rate(), 2.0F);
    ui.advance(1s);
    // One second of virtual time at 2x moves the recording by 2 s.
    EXPECT_NEAR(now(), 2.0, 0.05);
}

TEST_F(LargeAudioPlayerTest, APanelOpenedAgainShowsTheSpeedTheRecordingPlaysAtAndGoesOnFromIt) {
    load(60);
    auto first = panel();
    ui.tap(byId("LargeAudioPlayerSpeed"));
    first->removeFromSuperview();
    // Only the panel goes; the rate belongs to the engine's player and outlives it, so 2 s at 1.5x
    // are heard as 3 s.
    first.reset();
    ui.advance(2s);  // heard at 1.5x in the mini player meanwhile
    EXPECT_NEAR(now(), 3.0, 0.05);

    auto again = panel();
    EXPECT_EQ(again->speedButton->button().title(ControlStates::normal), "1.5x");
    EXPECT_FLOAT_EQ(engine()->player->rate(), 1.5F) << "opening the panel changes nothing heard";
    // Still the single event from the first panel: taking over the speed is not tracked as a tap
    // on it.
    EXPECT_THAT(events(), ::testing::ElementsAre("selected_recording_playback_speed"));
    ui.tap(byId("LargeAudioPlayerSpeed"));
    // The next step follows 1.5x; a panel that had started over at 1x would show 1.5x again.
    EXPECT_EQ(again->speedButton->button().title(ControlStates::normal), "2x");
    EXPECT_FLOAT_EQ(engine()->player->rate(), 2.0F);
}

TEST_F(LargeAudioPlayerTest, ADragMovesOnlyTheElapsedLabelAndTheReleaseSeeks) {
    load(100);
    auto p = panel();
    engine()->pause();
    engine()->player->setCurrentTime(10);
    auto& thumb = *p->scrubber->thumb;
    // The drag is played out through the thumb's own flag and callbacks. Half of 100 s shows as
    // 00:50 while the player stays at 10 s.
    thumb.isDragging = true;
    thumb.onValueChanged(0.5F);
    EXPECT_EQ(ui.text(byId("LargeAudioPlayerElapsed")), "00:50");
    EXPECT_NEAR(now(), 10, 1e-6);
    // The flag is cleared before the release is reported, and only that report moves the player to
    // 50 s.
    thumb.isDragging = false;
    thumb.onFinishedDragging(0.5F);
    EXPECT_NEAR(now(), 50, 1e-6);
    EXPECT_EQ(ui.text(byId("LargeAudioPlayerElapsed")), "00:50");
}

TEST_F(LargeAudioPlayerTest, TheEndShowsZeroTheStartOfTheWaveformAndThePlayImage) {
    load(3);
    auto p = panel();
    ui.advance(3200ms);
    EXPECT_EQ(engine()->state(), AudioPlayerState::finishedPlaying);
    // The end shows "0:00" with one minute digit, unlike the "00:00" of a panel at rest.
    EXPECT_EQ(ui.text(byId("LargeAudioPlayerElapsed")), "0:00");
    EXPECT_EQ(ui.text(byId("LargeAudioPlayerDuration")), "00:03");
    EXPECT_EQ(p->scrubber->value(), 0.0F);
    EXPECT_EQ(playImage(*p), "buttonPlay");
    // After the end the timer object is still there but no longer valid, whereas a pause removes
    // it altogether.
    EXPECT_FALSE(p->timerProgress->isValid());
}

TEST_F(LargeAudioPlayerTest, RemoteEventsByTheirSubtypesAndTheCommandsDriveThePanel) {
    load(60);
    auto p = panel();
    auto app = platform::app::Application::shared();
    // Sends the subtype as a plain integer, so the panel has to map the numbers itself.
    auto send = [&](EventSubtype subtype) { app->sendRemoteControlEvent(static_cast<int>(subtype)); };
    send(EventSubtype::remoteControlPause);  // 101
    EXPECT_EQ(engine()->state(), AudioPlayerState::paused);
    EXPECT_FALSE(p->timerProgress);
    send(EventSubtype::remoteControlTogglePlayPause);  // 103, paused: plays
    EXPECT_EQ(engine()->state(), AudioPlayerState::playing);
    EXPECT_TRUE(p->timerProgress);
    send(EventSubtype::remoteControlTogglePlayPause);  // playing: pauses
    EXPECT_EQ(engine()->state(), AudioPlayerState::paused);
    send(EventSubtype::remoteControlPlay);  // 100
    EXPECT_EQ(engine()->state(), AudioPlayerState::playing);
    send(EventSubtype::remoteControlStop);  // 102
    // A remote stop only pauses: the player stays loaded and the seeks below can use it.
    EXPECT_EQ(engine()->state(), AudioPlayerState::paused);
    engine()->player->setCurrentTime(30);
    // A begin-seeking event acts as one 15 s skip: 30 to 15, then forward to 30 again.
    send(EventSubtype::remoteControlBeginSeekingBackward);  // 106
    EXPECT_NEAR(now(), 15, 1e-6);
    send(EventSubtype::remoteControlBeginSeekingForward);  // 108
    EXPECT_NEAR(now(), 30, 1e-6);
    send(EventSubtype::remoteControlEndSeekingForward);  // 109: nothing
    send(EventSubtype::remoteControlNextTrack);
    EXPECT_NEAR(now(), 30, 1e-6);
    // None of the remote actions is tracked; the events belong to taps on the panel's buttons.
    EXPECT_TRUE(events().empty());

    auto& commands = platform::av::RemoteCommandCenter::shared();
    commands.playCommand.fire();
    EXPECT_EQ(engine()->state(), AudioPlayerState::playing);
    EXPECT_THAT(commands.pauseCommand.fire(), ::testing::Each(platform::av::RemoteCommandHandlerStatus::success));
    EXPECT_EQ(engine()->state(), AudioPlayerState::paused);

    p->removeFromSuperview();
    // Dropping the last reference ends the panel, and with it the app's receiving of
    // remote-control events.
    p.reset();
    EXPECT_FALSE(app->isReceivingRemoteControlEvents());
    commands.playCommand.fire();  // a gone panel's handler does nothing
    EXPECT_EQ(engine()->state(), AudioPlayerState::paused);
}

TEST_F(LargeAudioPlayerTest, TheWaveformIsHandedOverOnTheNextTurnOnlyWithALoadedFile) {
    auto idle = panel();
    // Without a loaded file the request must simply come to nothing, also on the following turn.
    idle->loadWaveform();
    ui.runUntilIdle();
    idle->removeFromSuperview();
    load(4);
    auto p = panel();
    const auto before = p->scrubber->elapsedShape->path;
    p->loadWaveform();
    // Unchanged straight after the call, because the hand-over waits for a later turn of the main
    // queue.
    EXPECT_EQ(p->scrubber->elapsedShape->path, before);
    ui.settle();
    EXPECT_NE(p->scrubber->elapsedShape->path, before);
}

TEST_F(LargeAudioPlayerTest, TheWaveformStaysDrawnWhilePlaybackMovesPausesAndSeeks) {
    load(4);
    auto p = panel();
    const auto placeholder = p->scrubber->elapsedShape->path;
    p->loadWaveform();
    ui.settle();
    const auto bars = p->scrubber->elapsedShape->path;
    // Makes sure real bars replaced the placeholder; otherwise the comparisons below would hold
    // without proving anything.
    ASSERT_NE(bars, placeholder);
    ui.advance(500ms);
    EXPECT_EQ(p->scrubber->elapsedShape->path, bars) << "while playing";
    ui.tap(byId("LargeAudioPlayerPlay"));
    ui.advance(200ms);
    EXPECT_EQ(engine()->state(), AudioPlayerState::paused);
    EXPECT_EQ(p->scrubber->elapsedShape->path, bars) << "paused";
    // Seeks by fraction: 0.75 of 4 s is 3 s. Moving the position must not redraw the bars.
    p->seek(0.75F);
    ui.advance(200ms);
    EXPECT_EQ(p->scrubber->elapsedShape->path, bars) << "after a seek";
    // The played and the remaining part share one outline, so both have to keep it.
    EXPECT_EQ(p->scrubber->remainingShape->path, bars);
    // A new file starts from the placeholder again.
    p->scrubber->load(std::nullopt);
    EXPECT_EQ(p->scrubber->elapsedShape->path, placeholder);
}

}  // namespace
}  // namespace quorvo::player::test
