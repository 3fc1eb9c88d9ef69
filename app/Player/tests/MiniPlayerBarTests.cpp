// The mini player bar on the real engine and decoded files: making a bar
// stops the engine, the looks follow the engine's state, skips land within
// the file, labels change only for the current call, remote controls and
// the host's hand-offs.
#include <gmock/gmock.h>

#include "PlayerInterfaceFiles.hpp"
#include "PlayerTestSupport.hpp"
#include "QuorvoPlayer/AudioPlayer.hpp"
#include "platform/app/Application.hpp"
#include "platform/av/RemoteCommandCenter.hpp"
#include "platform/uikit/AnimationLog.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/UIEffectLog.hpp"

namespace quorvo::player::test {
namespace {

using namespace platform::ui;

// Drives an AudioPlayer bar with taps, swipes, notifications and remote events, then checks both
// what the bar shows and what the engine does. The engine is the one AudioPlayerManager::shared(),
// so every bar in a test acts on the same player and call. A bar has to exist before play() runs,
// because making one stops the engine and clears its player and call. Playback runs on the test's
// clock, which ui.advance moves forward.
class MiniPlayerBarTest : public PlayerTest {
protected:
    MiniPlayerBarTest() {
        // playImage tells the looks apart by image name, so both names are registered before a
        // test makes its first bar.
        for (const char* name : {"bigIconPlay", "bigIconPause"}) Image::registerNamed(name, Image(name, {24, 24}));
    }
    std::shared_ptr<AudioPlayer> bar() { return place(std::make_shared<AudioPlayer>(), {0, 600, 375, 64}); }
    sdk::Call call(const std::string& id, std::optional<std::string> label) {
        sdk::Call c;
        c.id = id;
        c.label = std::move(label);
        return c;
    }
    /// What a host does when the user picks a recording.
    void play(AudioPlayer& b, double seconds, std::optional<std::string> label = "Standup") {
        // The call goes in before the load: loading alone already makes a bar show the current
        // call's label as its title.
        engine()->call = call("c1", std::move(label));
        engine()->load(fixture("call.m4a", PCMAudio::tone(330, seconds, 16000, 0.4)));
        b.refreshForLoadedPlayer();
    }
    std::string playImage(AudioPlayer& b) {
        auto image = b.playButton->image(ControlStates::normal);
        // A button without an image gives an empty name, so a comparison fails instead of
        // dereferencing null.
        return image ? image->name() : "";
    }
    // Needs a loaded player; before play() or after a new bar is made, engine()->player is empty.
    double now() { return engine()->player->currentTime(); }
};

TEST_F(MiniPlayerBarTest, MakingABarStopsTheEngineAndShowsTheIdleLook) {
    auto first = bar();
    play(*first, 10);
    // The recorder starts after play(), so it holds only the states posted from here on, not those
    // of the load.
    StateRecorder posted;
    // Held in a local because the engine has let go of its player by the time isPlaying() is
    // asked.
    auto played = engine()->player;
    auto second = bar();
    // The engine stops; the first bar answers "finishedPlaying" with its pause.
    EXPECT_THAT(posted.states, ::testing::Contains("finishedPlaying"));
    EXPECT_FALSE(played->isPlaying());
    EXPECT_FALSE(engine()->player);
    EXPECT_FALSE(engine()->call);
    EXPECT_FALSE(second->playButton->isEnabled());
    EXPECT_EQ(playImage(*second), "bigIconPlay");
    EXPECT_EQ(second->playButton->tintColor(), palette().audioPlayerDisabledColor);
    // 0.3 is the dimmed look without a recording; with one loaded the skip labels are at 1.0.
    EXPECT_DOUBLE_EQ(second->skipBackButton->label->alpha(), 0.3);
    EXPECT_EQ(second->accessibilityIdentifier(), "AudioPlayer");
    EXPECT_TRUE(second->isFirstResponder());
}

TEST_F(MiniPlayerBarTest, TheLooksFollowTheEngineThroughPlayPauseAndTheEnd) {
    auto b = bar();
    int playing = 0;
    // Loaded without play() and its refresh, so what the bar shows comes from the engine's own
    // signals.
    b->onPlaying = [&] { ++playing; };
    engine()->call = call("c1", "Standup");
    engine()->load(fixture("call.m4a", PCMAudio::tone(330, 6.0, 16000, 0.4)));
    // Loading starts playback by itself, and the host hears of it exactly once.
    EXPECT_EQ(playing, 1);
    EXPECT_EQ(playImage(*b), "bigIconPause");
    EXPECT_TRUE(b->timerProgress);
    EXPECT_EQ(ui.text(byId("AudioPlayerTitle")), "Standup");
    EXPECT_EQ(ui.text(byId("AudioPlayerDuration")), "6 seconds");
    EXPECT_DOUBLE_EQ(b->skipForwardButton->label->alpha(), 1.0);

    ui.advance(3s);
    // Three of six seconds are half; the tolerance of 0.02, about 0.12 seconds, leaves room for
    // progress that moves in timer ticks.
    EXPECT_NEAR(b->progressView->progress(), 0.5, 0.02);
    ui.tap(byId("AudioPlayerPlayButton"));
    EXPECT_EQ(engine()->state(), AudioPlayerState::paused);
    EXPECT_EQ(playImage(*b), "bigIconPlay");
    EXPECT_FALSE(b->timerProgress);
    ui.advance(2s);
    // Two seconds pass while paused, and the position stays where the tap left it.
    EXPECT_NEAR(now(), 3.0, 1e-6);
    ui.tap(byId("AudioPlayerPlayButton"));
    EXPECT_EQ(engine()->state(), AudioPlayerState::playing);
    // 3.0 + 3.1 = 6.1 seconds, just past the end of the six-second tone.
    ui.advance(3100ms);
    // Finished: the bar shows the paused look (skip buttons still enabled),
    // and its pause leaves the engine paused.
    EXPECT_EQ(engine()->state(), AudioPlayerState::paused);
    EXPECT_EQ(playImage(*b), "bigIconPlay");
    EXPECT_TRUE(b->playButton->isEnabled());
    EXPECT_DOUBLE_EQ(b->skipForwardButton->label->alpha(), 1.0);
    // The progress does not stay at the last tick's 99 %: the finished
    // player is back at its start.
    EXPECT_EQ(b->progressView->progress(), 0.0F);
}

TEST_F(MiniPlayerBarTest, TheTitleAndDurationStayBetweenTheIndicatorAndTheShareButtonAtEveryWidth) {
    // Made without a size (as the screens make it) and sized by its host.
    for (const double width : {320.0, 375.0, 393.0, 430.0}) {
        SCOPED_TRACE(width);
        auto b = place(std::make_shared<AudioPlayer>(), {0, 600, width, 85});
        play(*b, 4, "Call 1 with Dana");
        // The new title and duration change what the labels need, so the frames are read only
        // after a layout pass.
        b->layoutIfNeeded();
        const View& share = ui.element(byId("AudioPlayerShare"));
        for (auto* label : {b->titleLabel.get(), b->durationLabel.get()}) {
            // Touching edges are allowed; only crossing the indicator or the share button fails.
            EXPECT_GE(label->frame().minX(), b->playingIndicatorView->frame().maxX());
            EXPECT_LE(label->frame().maxX(), share.frame().minX());
        }
        const auto lines = b->titleLabel->visibleLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines.front().starts_with("Call 1")) << lines.front();
        // Taken off the screen so that byId finds only the next width's bar.
        b->removeFromSuperview();
    }
}

TEST_F(MiniPlayerBarTest, ABarSizedByItsHostInStepsFillsItWithItsContent) {
    // A host's constraints may give the width before the height.
    auto b = std::make_shared<AudioPlayer>();
    b->setFrame({0, 600, 393, 0});
    b->setFrame({0, 600, 393, 85});
    place(b, b->frame());
    // The first frame had no height, so the content has to grow from 0 to 85 points with the bar.
    EXPECT_EQ(b->view->frame(), b->bounds());
    // The full-screen button, at the trailing edge, takes a tap.
    int opened = 0;
    b->onFullScreenTapped = [&] { ++opened; };
    play(*b, 4);
    ui.tap(byId("AudioPlayerFullScreen"));
    EXPECT_EQ(opened, 1);
}

TEST_F(MiniPlayerBarTest, ALongTitleIsShownWholeAndEveryControlIsAWholeTouchTarget) {
    // At 320 points the indicator makes way: with it, the title had 32
    // points and showed "00:2" for the duration. The longest duration text
    // a recording gets is "59 seconds".
    const std::pair<const char*, double> cases[] = {{"Call 1 with Dana", 4}, {"December 17, 2026 at 1:00 PM", 59}};
    for (const double width : {320.0, 375.0, 393.0}) {
        for (const auto& [title, seconds] : cases) {
            SCOPED_TRACE(std::to_string(width) + " " + title);
            auto b = place(std::make_shared<AudioPlayer>(), {0, 600, width, 85});
            play(*b, seconds, title);
            b->layoutIfNeeded();
            // Collected into one string, so a failure lists every finding of that width and title
            // at once. Only the four kinds tested below count.
            std::string findings;
            for (const auto& finding : ui.audit()) {
                using platform::ui::test::AuditIssue;
                if (finding.issue == AuditIssue::clipped || finding.issue == AuditIssue::small ||
                    finding.issue == AuditIssue::overlap || finding.issue == AuditIssue::covered)
                    findings += finding.description() + "\n";
            }
            EXPECT_EQ(findings, "");
            b->removeFromSuperview();
        }
    }
}

TEST_F(MiniPlayerBarTest, SkipsLandWithinTheRecording) {
    auto b = bar();
    play(*b, 60);
    engine()->player->setCurrentTime(50);
    // Read from the player, since an encoded file need not last exactly the 60 seconds asked for.
    const double duration = engine()->player->duration();
    ui.tap(byId("AudioPlayerSkipForward"));
    // The step from 50 would run past the end, so it stops half a second before it, at about 59.5.
    EXPECT_NEAR(now(), duration - 0.5, 1e-6);
    EXPECT_NEAR(b->progressView->progress(), (duration - 0.5) / duration, 1e-4);
    engine()->player->setCurrentTime(5);
    ui.tap(byId("AudioPlayerSkipBack"));
    // A step back from 5 seconds stops at the start instead of going below zero.
    EXPECT_NEAR(now(), 0.0, 1e-6);
    EXPECT_NEAR(b->progressView->progress(), 0.0, 1e-6);
    // seek takes a fraction of the duration: 0.25 of about 60 seconds is about 15. NaN is ignored
    // and leaves the position there.
    b->seek(0.25F);
    EXPECT_NEAR(now(), duration / 4, 1e-6);
    b->seek(NAN);
    EXPECT_NEAR(now(), duration / 4, 1e-6);
}

TEST_F(MiniPlayerBarTest, WithoutAPlayerTheBarShowsTheTinyDurationAndProgressStaysAtZero) {
    auto b = bar();
    b->refreshForLoadedPlayer();
    EXPECT_EQ(ui.text(byId("AudioPlayerDuration")), "0 seconds");
    // Called directly, not tapped: without a player both calls have to leave the progress at zero.
    b->skipForward();
    b->skipBack();
    EXPECT_EQ(b->progressView->progress(), 0.0F);
    EXPECT_TRUE(world.console().contains("PLAY - There is no active player"));
}

TEST_F(MiniPlayerBarTest, ALabelChangeRetitlesOnlyTheCurrentCall) {
    auto b = bar();
    play(*b, 10);
    auto post = [](const sdk::Call& updated) {
        platform::NotificationCenter::defaultCenter()->post(std::string(recordingLabelChangedNotification), nullptr,
                                                            {{std::string(updatedCallKey), updated}});
    };
    // The call's id decides, so a new label for another id leaves the title alone.
    post(call("other", "Elsewhere"));
    EXPECT_EQ(ui.text(byId("AudioPlayerTitle")), "Standup");
    post(call("c1", "Renamed"));
    EXPECT_EQ(ui.text(byId("AudioPlayerTitle")), "Renamed");
    // An empty label falls back to the engine's formatted date. The last check makes sure that two
    // empty strings are not being compared.
    post(call("c1", ""));
    EXPECT_EQ(ui.text(byId("AudioPlayerTitle")), engine()->formattedDate());
    EXPECT_FALSE(engine()->formattedDate().empty());
}

TEST_F(MiniPlayerBarTest, RemoteControlsAndCommandsDriveTheEngine) {
    auto b = bar();
    play(*b, 60);
    auto app = platform::app::Application::shared();
    // Asserted, because the checks below mean nothing if the event reaches no one.
    ASSERT_TRUE(app->sendRemoteControlEvent(static_cast<int>(EventSubtype::remoteControlPause)));
    EXPECT_EQ(engine()->state(), AudioPlayerState::paused);
    app->sendRemoteControlEvent(static_cast<int>(EventSubtype::remoteControlTogglePlayPause));
    EXPECT_EQ(engine()->state(), AudioPlayerState::playing);
    engine()->player->setCurrentTime(30);
    app->sendRemoteControlEvent(static_cast<int>(EventSubtype::remoteControlBeginSeekingBackward));
    // Begin seeking backward acts as one step of 15 seconds: 30 - 15 = 15.
    EXPECT_NEAR(now(), 15.0, 1e-6);
    app->sendRemoteControlEvent(static_cast<int>(EventSubtype::remoteControlNextTrack));
    // Next track does not move the position.
    EXPECT_NEAR(now(), 15.0, 1e-6);

    auto& commands = platform::av::RemoteCommandCenter::shared();
    // Each also holds for an empty list, so the paused state on the next line is what shows that a
    // handler ran.
    EXPECT_THAT(commands.pauseCommand.fire(), ::testing::Each(platform::av::RemoteCommandHandlerStatus::success));
    EXPECT_EQ(engine()->state(), AudioPlayerState::paused);
    commands.playCommand.fire();
    EXPECT_EQ(engine()->state(), AudioPlayerState::playing);

    // The screen holds a reference too, so the bar is removed before the last one is dropped; its
    // end also stops the remote events.
    b->removeFromSuperview();
    b.reset();
    EXPECT_FALSE(app->isReceivingRemoteControlEvents());
}

TEST_F(MiniPlayerBarTest, ShareFullScreenAndDismissGoToTheHost) {
    auto b = bar();
    std::vector<std::string> calls;
    b->onShare = [&] { calls.push_back("share"); };
    b->onFullScreenTapped = [&] { calls.push_back("full"); };
    b->onDismiss = [&] { calls.push_back("dismiss"); };
    ui.tap(byId("AudioPlayerShare"));
    ui.tap(byId("AudioPlayerFullScreen"));
    // Swiping up asks for the full screen just as the button does, which is why "full" is expected
    // twice; swiping down dismisses. No recording is loaded for any of this.
    ui.swipe(byId("AudioPlayer"), SwipeDirection::up);
    ui.swipe(byId("AudioPlayer"), SwipeDirection::down);
    EXPECT_EQ(calls, (std::vector<std::string>{"share", "full", "full", "dismiss"}));
}

}  // namespace
}  // namespace quorvo::player::test
