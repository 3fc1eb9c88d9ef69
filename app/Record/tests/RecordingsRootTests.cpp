// The recordings root container in a window: the low-volume strip around
// the start of playback and volume changes, the mini player sliding in and
// out, the keyboard spacer, and the storyboard that presents it.
#include <gtest/gtest.h>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoRecord/RecordingsRootViewController.hpp"
#include "platform/av/AudioFileWriter.hpp"
#include "platform/av/AudioSession.hpp"
#include "platform/av/PCMAudio.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

namespace {

using namespace quorvo::record;
namespace ui = platform::ui;
namespace av = platform::av;

class RecordingsRootTest : public ui::test::ScreenTest {
protected:
    void SetUp() override { quorvo::db::DatabaseManager::setupDatabase(); }
    // Works through the shared player, which outlives the test: unless it is stopped and emptied,
    // its audio and call would reach the next screen. One test also calls this by hand between
    // rounds, so it must stand being run twice.
    void TearDown() override {
        auto engine = quorvo::player::AudioPlayerManager::shared();
        engine->stop();
        engine->player = nullptr;
        engine->call = std::nullopt;
    }
    // May be called again within a test; the new root and window then replace the earlier ones.
    RecordingsRootViewController& open() {
        root = std::make_shared<RecordingsRootViewController>();
        window = show(root);
        ui.settle();
        return *root;
    }
    /// Loads a three-second tone into the shared player and starts it.
    void startPlaying() {
        const auto path = world.containerRoot() / "tone.m4a";
        av::writeAudioFile(av::PCMAudio::tone(440, 3.0, 16000, 0.4), path, av::AudioFileFormat::m4a);
        // Loading is enough to start playback: no play call follows, and the tests find the player
        // in the playing state.
        quorvo::player::AudioPlayerManager::shared()->load(platform::URL::fileURL(path.string()));
        ui.settle();
    }
    // Reads the constraint's constant, the height the strip has been given, and not the height of
    // its laid-out frame.
    double stripHeight() const { return root->constraintLowVolumeViewHeight->constant(); }
    double playerOffset() const { return root->audioPlayerBottomConstraint->constant(); }
    static av::AudioSession& session() { return av::AudioSession::sharedInstance(); }

    std::shared_ptr<RecordingsRootViewController> root;
    std::shared_ptr<ui::Window> window;
};

TEST_F(RecordingsRootTest, PlaybackStartingBelowTwoTenthsOfFullVolumeShowsTheStrip) {
    // The second value sits exactly on the threshold: 0.19 shows the strip, 0.2 does not, so the
    // comparison must be strictly below.
    for (const float volume : {0.19f, 0.2f}) {
        session().setOutputVolume(volume);
        open();
        EXPECT_EQ(stripHeight(), 0);
        startPlaying();
        ASSERT_EQ(quorvo::player::AudioPlayerManager::shared()->state(), quorvo::player::AudioPlayerState::playing);
        // Called by hand to announce the start of playback to the container, which is the moment
        // the volume is looked at.
        root->audioPlayer->onPlaying();
        ui.settle();
        EXPECT_EQ(stripHeight(), volume < 0.2f ? 40 : 0) << volume;
        EXPECT_EQ(root->lowVolumeView->alpha(), volume < 0.2f ? 1 : 0) << volume;
        // Clears the shared player between rounds, so the second volume also begins with nothing
        // loaded and a strip height of 0.
        TearDown();
    }
}

TEST_F(RecordingsRootTest, AVolumeChangeWhilePlayingHidesTheStripAndATapStopsWatching) {
    session().setOutputVolume(0.1f);
    open();
    startPlaying();
    root->audioPlayer->onPlaying();
    ui.settle();
    ASSERT_EQ(stripHeight(), 40);
    session().setOutputVolume(0.05f);  // further down: still hides
    ui.settle();
    EXPECT_EQ(stripHeight(), 0);

    // While paused nothing happens.
    root->audioPlayer->onPlaying();
    // Paused after the strip is up again and before the volume moves, so the change from 0.05 to
    // 0.06 must leave the height at 40.
    quorvo::player::AudioPlayerManager::shared()->pause();
    session().setOutputVolume(0.06f);
    ui.settle();
    EXPECT_EQ(stripHeight(), 40);

    // A tap hides it and ends the watching; a later low start shows it again.
    root->lowVolumeView->onTouch();
    ui.settle();
    EXPECT_EQ(stripHeight(), 0);
    EXPECT_FALSE(root->volumeMonitor->isMonitoring);
    quorvo::player::AudioPlayerManager::shared()->play();
    root->audioPlayer->onPlaying();
    // While being watched, a change during playback would hide the strip, as 0.05 did above. The
    // tap ended the watching, so this one leaves it up.
    session().setOutputVolume(0.07f);
    ui.settle();
    EXPECT_EQ(stripHeight(), 40) << "no monitor: only a tap hides it now";
}

TEST_F(RecordingsRootTest, TheMiniPlayerSlidesInOnStateChangesAndOutWhenTheTableAsks) {
    open();
    // The offset is negative while the bar is hidden below the container's foot, and 0 when it
    // rests on it.
    EXPECT_EQ(playerOffset(), RecordingsRootViewController::audioPlayerHiddenOffset);
    startPlaying();
    EXPECT_EQ(playerOffset(), 0);
    // On screen at the container's foot, its buttons within a finger's reach.
    const auto bar = root->audioPlayer->convert(root->audioPlayer->bounds(), nullptr);
    // The bar's lower edge, in window coordinates, must meet the bottom of the container exactly.
    EXPECT_EQ(bar.origin.y + bar.size.height, root->view()->bounds().size.height);
    ui.tap(ui::test::byId("AudioPlayerPlayButton"));  // a real touch: not covered
    ui.settle();
    auto navigation = root->navigationView.lock();
    ASSERT_TRUE(navigation);
    // Checked first because the test calls this callback directly, in place of the table.
    ASSERT_TRUE(navigation->onShouldHideAudioPlayer);
    EXPECT_EQ(navigation->audioPlayer.lock(), root->audioPlayer);
    navigation->onShouldHideAudioPlayer();
    ui.settle();
    EXPECT_EQ(playerOffset(), -95);
    EXPECT_FALSE(ui.exists(ui::test::byId("AudioPlayerPlayButton"))) << "no part of it left at the foot";
    // Asking again while the bar is hidden must not move it further: the offset is set to -95, not
    // lowered by 95 each time.
    navigation->onShouldHideAudioPlayer();
    ui.settle();
    EXPECT_EQ(playerOffset(), -95);
}

TEST_F(RecordingsRootTest, OnAppearingTheBarIsTitledByTheCallsLabelOrItsDate) {
    open();
    startPlaying();
    auto engine = quorvo::player::AudioPlayerManager::shared();
    // Three kinds of label: a text, none at all, and an empty one. The last two must both fall
    // back to the formatted date.
    for (const auto& label : std::vector<std::optional<std::string>>{"Budget with Dana", std::nullopt, ""}) {
        quorvo::sdk::Call call;
        call.id = "c";
        call.created = platform::Date::withTimeIntervalSince1970(1767225600);
        call.label = label;
        engine->call = call;
        // Called directly so that the title is worked out again for each call without presenting
        // the screen anew.
        root->viewWillAppear(false);
        const std::string expected = label && !label->empty() ? *label : engine->formattedDate();
        EXPECT_EQ(root->audioPlayer->titleLabel->text(), expected) << label.value_or("(none)");
        EXPECT_EQ(root->audioPlayer->durationLabel->text(), "3 seconds");
    }
}

TEST_F(RecordingsRootTest, TheKeyboardSpacerFollowsTheKeyboardWithItsDefaults) {
    open();
    const double inset = window->safeAreaInsets().bottom;
    // With an inset of 0, falling back to the inset could not be told from a spacer that was never
    // set.
    ASSERT_GT(inset, 0);
    EXPECT_EQ(root->keyboardSpacerView->alpha(), 0);
    auto center = platform::NotificationCenter::defaultCenter();
    center->post(ui::Keyboard::willShowNotification, nullptr, {});
    ui.settle();
    EXPECT_EQ(root->constraintKeyboardSpacerViewHeight->constant(), inset) << "no end frame: the safe-area inset";
    // Only the height of the end frame matters: the spacer becomes 291 points, whatever the
    // frame's origin at 400.
    center->post(ui::Keyboard::willShowNotification, nullptr,
                 {{ui::Keyboard::frameEndKey, ui::Rect{0, 400, 375, 291}}});
    ui.settle();
    EXPECT_EQ(root->constraintKeyboardSpacerViewHeight->constant(), 291);
    EXPECT_EQ(root->keyboardSpacerView->alpha(), 1);
    // No settling follows, unlike after the show notifications: the hide must take effect at once,
    // bringing back the inset height and an alpha of 0.
    center->post(ui::Keyboard::didHideNotification, nullptr, {});
    EXPECT_EQ(root->constraintKeyboardSpacerViewHeight->constant(), inset);
    EXPECT_EQ(root->keyboardSpacerView->alpha(), 0);
}

TEST_F(RecordingsRootTest, TheRecordingsStoryboardStartsWithTheContainer) {
    // Has to come before the storyboard is opened by name, since this registers its controllers.
    registerRecordingsStoryboard();
    auto initial = ui::Storyboard("Recordings").instantiateInitialViewController();
    EXPECT_TRUE(std::dynamic_pointer_cast<RecordingsRootViewController>(initial));
    EXPECT_TRUE(ui::Storyboard::hasController("Recordings", "search"));
    EXPECT_TRUE(ui::Storyboard::hasController("Recordings", "search_results"));
}

}  // namespace
