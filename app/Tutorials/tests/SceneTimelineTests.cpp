// Each scene's chain on virtual time, with VoiceOver off and on: what it
// asks of the stage and what changes on it, second by second.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QuorvoTutorials/IncomingScenes.hpp"
#include "QuorvoTutorials/IntroScenes.hpp"
#include "QuorvoTutorials/OutgoingScenes.hpp"
#include "TutorialTestSupport.hpp"
#include "platform/uikit/Button.hpp"

namespace quorvo::tutorials::test {
namespace {

using Lines = std::vector<std::string>;

// One scene's expected log, for VoiceOver off and on. A line is the time in seconds with two
// decimals, then the event. Lists are compared whole, so the order of events at the same time
// matters as well.
struct Timeline {
    const char* scene;
    // A factory and not a scene, because playing changes a scene: each run needs a fresh one.
    std::function<std::shared_ptr<TutorialScene>()> make;
    Lines voiceOverOff;
    Lines voiceOverOn;
};

// The size of the simulated phone screen. Positions in the logs are fractions of it, so (0.5,
// 0.85) is the middle, 85 percent of the way down.
constexpr platform::ui::Rect screenBounds{0, 0, 280, 510};

// Wraps makeScene<T> in one common function type, so that scenes of different classes fit into the
// same table.
template <class T>
std::function<std::shared_ptr<TutorialScene>()> maker() {
    return [] { return makeScene<T>(screenBounds); };
}

/// The dialler's ten presses from `start`, 0.15 s apart.
Lines dialling(double start) {
    // The text is regrouped as digits arrive: a dash from the fourth on, and brackets round the
    // first three from the eighth on, so "555-5555" turns into "(555) 555-55".
    static const char* numbers[] = {"5",       "55",       "555",          "555-5",         "555-55",
                                    "555-555", "555-5555", "(555) 555-55", "(555) 555-555", "(555) 555-5555"};
    Lines out;
    for (int i = 0; i < 10; ++i) {
        // Rounding to two decimals gives the table's time format and hides the small errors of
        // adding 0.15 in floating point.
        const std::string t = fmt::format("{:.2f}", start + 0.15 * i);
        out.push_back(t + " press");
        out.push_back(t + " number " + numbers[i]);
    }
    return out;
}

// Puts the parts one after another without sorting, so callers must pass them in order of time.
Lines join(std::initializer_list<Lines> parts) {
    Lines out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// For targets that start to pulse and take taps at the same moment, pulse first. Scenes where the
// two come apart, such as Scene2_Outgoing (tappable at 0.00, pulse at 0.60), write out both lines
// instead.
Lines armed(const char* at) { return {std::string(at) + " pulse", std::string(at) + " tappable"}; }

// The table the tests walk through. Where the two lists differ, VoiceOver gets more time to read a
// tooltip before the next step: Scene2_ACR arms at 4.20 instead of 2.20, and Scene4_Outgoing,
// which waits longer twice, at 7.85 instead of 3.85. A change to a scene's timing has to be made
// in both lists.
const std::vector<Timeline>& timelines() {
    // Built on first use and then shared, so the returned reference stays valid for the whole run.
    static const std::vector<Timeline> table = {
        {"Scene1_ACR", maker<Scene1_ACR>(),
         join({{"0.60 tooltip \"Tap the record icon\" at (0.5, 0.85) down"}, armed("1.10")}),
         join({{"0.60 tooltip \"Tap the record icon\" at (0.5, 0.85) down"}, armed("1.10")})},
        {"Scene2_ACR", maker<Scene2_ACR>(), join({{"0.70 tooltip \"Tap Outgoing Call\" at (0.26, 0.75) down"}, armed("2.20")}),
         join({{"0.70 tooltip \"Tap Outgoing Call\" at (0.26, 0.75) down"}, armed("4.20")})},
        {"Scene3_ACR", maker<Scene3_ACR>(),
         join({{"0.70 move (0.5, 0.47) in 1"}, dialling(1.70), {"3.55 move (0.5, 0.81) in 1"},
               {"4.55 tooltip \"Dial the number and tap Call: the call is recorded\" at (0.5, 0.72) down"}, armed("5.05")}),
         join({{"0.70 move (0.5, 0.47) in 1"}, dialling(1.70), {"3.55 move (0.5, 0.81) in 1"},
               {"4.55 tooltip \"Dial the number and tap Call: the call is recorded\" at (0.5, 0.72) down"}, armed("5.05")})},
        {"Scene2_Outgoing", maker<Scene2_Outgoing>(),
         {"0.00 tappable", "0.30 tooltip \"Open Quorvo\" at (0.63, 0.5) up", "0.60 pulse"},
         {"0.00 tappable", "0.30 tooltip \"Open Quorvo\" at (0.63, 0.5) up", "0.60 pulse"}},
        {"Scene3_Outgoing", maker<Scene3_Outgoing>(),
         join({{"0.60 tooltip \"Tap the record icon\" at (0.5, 0.85) down"}, armed("1.10")}),
         join({{"0.60 tooltip \"Tap the record icon\" at (0.5, 0.85) down"}, armed("1.10")})},
        {"Scene3a_Outgoing", maker<Scene3a_Outgoing>(),
         join({{"0.70 tooltip \"Tap the call icon\" at (0.26, 0.75) down"}, armed("2.20")}),
         join({{"0.70 tooltip \"Tap the call icon\" at (0.26, 0.75) down"}, armed("4.20")})},
        {"Scene3b_Outgoing", maker<Scene3b_Outgoing>(),
         {"0.70 tooltip \"The app dials your recording line. Tap Continue once it answers\" at (0.5, 0.7) down",
          "0.70 move (0.5, 0.7) in 1"},
         {"0.70 tooltip \"The app dials your recording line. Tap Continue once it answers\" at (0.5, 0.7) down",
          "0.70 move (0.5, 0.7) in 1"}},
        {"Scene4_Outgoing", maker<Scene4_Outgoing>(),
         join({{"0.20 tooltip \"Wait until Add Call is enabled\" at (0.225, 0.47) down",
                "2.20 tooltip \"Tap Add Call\" at (0.225, 0.47) down", "2.20 picture TutorialNew.AddCall",
                "2.70 move (0.225, 0.555) in 1", "3.70 press"},
               armed("3.85")}),
         join({{"0.20 tooltip \"Wait until Add Call is enabled\" at (0.225, 0.47) down",
                "4.20 tooltip \"Tap Add Call\" at (0.225, 0.47) down", "4.20 picture TutorialNew.AddCall",
                "6.70 move (0.225, 0.555) in 1", "7.70 press"},
               armed("7.85")})},
        {"Scene5_Outgoing", maker<Scene5_Outgoing>(),
         join({{"0.70 move (0.5, 0.47) in 1"}, dialling(1.70), {"3.55 move (0.5, 0.81) in 1"},
               {"4.55 tooltip \"Call the number you want to record\" at (0.5, 0.72) down",
                "4.55 picture TutorialNew.DiallerOverlay"},
               armed("5.05")}),
         join({{"0.70 move (0.5, 0.47) in 1"}, dialling(1.70), {"3.55 move (0.5, 0.81) in 1"},
               {"4.55 tooltip \"Call the number you want to record\" at (0.5, 0.72) down",
                "4.55 picture TutorialNew.DiallerOverlay"},
               armed("5.05")})},
        {"Scene6_Outgoing", maker<Scene6_Outgoing>(),
         join({{"0.70 tooltip \"Tap Merge Calls\" at (0.225, 0.51) down", "1.20 move (0.225, 0.555) in 1.2"},
               armed("2.40")}),
         join({{"0.70 tooltip \"Tap Merge Calls\" at (0.225, 0.51) down", "3.20 move (0.225, 0.555) in 1.2"},
               armed("4.40")})},
        {"Scene7_Outgoing", maker<Scene7_Outgoing>(),
         {"0.70 tooltip \"Your call is now recording\" at (0.5, 0.14) down", "0.70 move (0.5, 0.26) in 1",
          "2.70 hide tooltip", "2.70 hide finger", "2.70 next"},
         {"0.70 tooltip \"Your call is now recording\" at (0.5, 0.14) down", "0.70 move (0.5, 0.26) in 1",
          "2.70 hide tooltip", "2.70 hide finger", "2.70 next"}},
        {"Scene1_Incoming", maker<Scene1_Incoming>(), {"1.00 hide tooltip", "1.00 next"},
         {"1.00 hide tooltip", "1.00 next"}},
        {"Scene2_Incoming", maker<Scene2_Incoming>(),
         join({{"1.00 move (1, 1) in 0", "1.30 tooltip \"Answer the call\" at (0.76, 0.75) down"}, armed("2.30")}),
         join({{"1.00 move (1, 1) in 0", "1.30 tooltip \"Answer the call\" at (0.76, 0.75) down"}, armed("5.30")})},
        {"Scene3_Incoming", maker<Scene3_Incoming>(),
         {"1.00 tooltip \"Go to the home screen\" at (0.5, 0.95) down", "2.00 move (0.5, 0.95) in 1", "2.00 pulse",
          "3.00 tappable"},
         {"1.00 tooltip \"Go to the home screen\" at (0.5, 0.95) down", "5.00 move (0.5, 0.95) in 1", "5.00 pulse",
          "6.00 tappable"}},
        {"Scene4_Incoming", maker<Scene4_Incoming>(),
         {"1.00 tooltip \"Open Quorvo\" at (0.63, 0.5) up", "1.00 tappable", "1.30 pulse"},
         {"1.00 tooltip \"Open Quorvo\" at (0.63, 0.5) up", "1.00 tappable", "1.30 pulse"}},
        {"Scene5_Incoming", maker<Scene5_Incoming>(),
         join({{"1.00 tooltip \"Tap the record icon\" at (0.5, 0.85) down"}, armed("1.50")}),
         join({{"1.00 tooltip \"Tap the record icon\" at (0.5, 0.85) down"}, armed("1.50")})},
        {"Scene6_Incoming", maker<Scene6_Incoming>(),
         join({{"0.70 tooltip \"Tap the call icon\" at (0.26, 0.75) down"}, armed("2.20")}),
         join({{"0.70 tooltip \"Tap the call icon\" at (0.26, 0.75) down"}, armed("4.20")})},
        {"Scene7_Incoming", maker<Scene7_Incoming>(),
         {"0.70 tooltip \"The app dials your recording line. Tap Continue once it answers\" at (0.5, 0.7) down",
          "0.70 move (0.5, 0.7) in 1"},
         {"0.70 tooltip \"The app dials your recording line. Tap Continue once it answers\" at (0.5, 0.7) down",
          "0.70 move (0.5, 0.7) in 1"}},
        {"Scene8_Incoming", maker<Scene8_Incoming>(),
         join({{"0.70 tooltip \"Tap Merge Calls\" at (0.225, 0.5) down"}, armed("2.20")}),
         join({{"0.70 tooltip \"Tap Merge Calls\" at (0.225, 0.5) down"}, armed("4.20")})},
        {"Scene9_Incoming", maker<Scene9_Incoming>(),
         {"0.70 tooltip \"Your call is now recording\" at (0.5, 0.14) down", "0.70 move (0.5, 0.26) in 1",
          "1.20 press", "3.30 hide tooltip", "3.30 hide finger", "3.30 next"},
         {"0.70 tooltip \"Your call is now recording\" at (0.5, 0.14) down", "0.70 move (0.5, 0.26) in 1",
          "1.20 press", "3.30 hide tooltip", "3.30 hide finger", "3.30 next"}},
    };
    return table;
}

// Runs one scene without a player: a RecordingStage takes the player's place as the scene's
// delegate and keeps the log that the tests compare.
class SceneTimeline : public TutorialTest {
protected:
    /// Plays the scene on a recording stage for 12 s of virtual time, looking
    /// at it every 50 ms.
    Lines run(const std::shared_ptr<TutorialScene>& scene, const std::shared_ptr<RecordingStage>& stage) {
        // The scene holds its delegate weakly, so the caller must keep the stage alive for as long
        // as the scene should reach it.
        scene->delegate = stage;
        // The effect log is shared between runs, so what an earlier scene left there has to go
        // before this one starts.
        platform::ui::UIEffectLog::clear();
        stage->start();
        // A first look before play() takes in the scene as it was built, at time 0.00.
        stage->look(*scene);
        scene->play();
        // 240 ticks of 0.05 s make 12 s. The times in the table are multiples of 0.05, so each
        // falls on a tick, and since the last is 7.85, the remaining seconds also show that
        // nothing further happens.
        for (int tick = 0; tick < 240; ++tick) {
            advance(0.05);
            stage->look(*scene);
        }
        return stage->log;
    }
};

TEST_F(SceneTimeline, EachSceneRunsItsStepsOnTimeWithVoiceOverOffAndOn) {
    for (const bool on : {false, true}) {
        // Set before the scenes are made and played, so that the whole chain runs under one
        // setting.
        voiceOver(on);
        for (const auto& timeline : timelines()) {
            // A new stage for each scene, so no lines carry over from the one before.
            auto stage = std::make_shared<RecordingStage>();
            auto scene = timeline.make();
            EXPECT_EQ(run(scene, stage), on ? timeline.voiceOverOn : timeline.voiceOverOff)
                << timeline.scene << (on ? " with VoiceOver" : "");
        }
    }
}

TEST_F(SceneTimeline, AnArmedTargetsTapHidesTheTooltipAndAsksForTheNextSceneEveryTime) {
    for (const auto& timeline : timelines()) {
        auto stage = std::make_shared<RecordingStage>();
        auto scene = timeline.make();
        run(scene, stage);
        std::vector<quorvo::ui::PulsingView*> targets;
        collect(*scene, targets);
        // Skips scenes that offer no tappable target: those with a continue button and those that
        // move on by themselves.
        if (targets.empty() || !targets.front()->onTap) continue;
        // Drops the 12 s of the run, leaving just what the taps cause.
        stage->log.clear();
        targets.front()->onTap();
        // The second call shows that the handler stays in place and does not guard against
        // repeats: both taps log the same two lines, at 12.00 because the clock stands still
        // between them.
        targets.front()->onTap();
        EXPECT_EQ(stage->log, (Lines{"12.00 hide tooltip", "12.00 next", "12.00 hide tooltip", "12.00 next"}))
            << timeline.scene;
    }
}

// The delay is checked from both sides: nothing after 0.10 s, then three lines at 12.15, which is
// the 12 s of the run plus 0.15 s. Unlike a target's tap, this one hides the finger too.
TEST_F(SceneTimeline, TheContinueButtonsCloseTheirScene015sLater) {
    for (auto make : {maker<Scene3b_Outgoing>(), maker<Scene7_Incoming>()}) {
        auto stage = std::make_shared<RecordingStage>();
        auto scene = make();
        auto window = show(std::make_shared<platform::ui::ViewController>());
        // The button is found and tapped through the visible screen, so the scene has to be in a
        // window's view tree.
        window->rootViewController()->view()->addSubview(scene);
        run(scene, stage);
        stage->log.clear();
        const std::string id = std::string(scene->view->accessibilityIdentifier()) + "ContinueButton";
        // A white title on a dark plate: it reads over the scene's light picture.
        auto& button = dynamic_cast<platform::ui::Button&>(ui.element(byId(id)));
        EXPECT_EQ(button.titleLabel().textColor(), platform::ui::Color::white()) << id;
        ASSERT_TRUE(button.backgroundColor()) << id;
        // The red component alone serves as the measure of a dark plate.
        EXPECT_LT(button.backgroundColor()->red, 0.2) << id;
        ui.tap(byId(id));
        advance(0.1);
        EXPECT_TRUE(stage->log.empty()) << id;
        advance(0.05);
        EXPECT_EQ(stage->log, (Lines{"12.15 hide tooltip", "12.15 hide finger", "12.15 next"})) << id;
    }
}

TEST_F(SceneTimeline, WithoutAPlayerTheStepsStillPulseAndDialButChangeNothingElse) {
    for (const auto& timeline : timelines()) {
        auto scene = timeline.make();
        {
            // The stage dies at the closing brace. Because the scene keeps no strong reference, it
            // then plays with an expired delegate.
            auto stage = std::make_shared<RecordingStage>();
            scene->delegate = stage;
        }  // the player is gone before the chain starts
        scene->play();
        advance(12);
        std::vector<quorvo::ui::PulsingView*> targets;
        collect(*scene, targets);
        // Scenes without a tappable target have nothing more to check; for them it is enough that
        // the chain ran to its end.
        if (!targets.empty() && targets.front()->onTap) {
            // Pulsing belongs to the scene's own view, so it starts without a stage to ask.
            EXPECT_TRUE(targets.front()->isAnimating) << timeline.scene;
            targets.front()->onTap();  // nothing to ask: no crash
        }
    }
    // This dialler never had a delegate at all, in contrast to the scenes above, which lost
    // theirs.
    auto dialler = makeScene<Scene5_Outgoing>(screenBounds);
    dialler->play();
    // Six seconds pass the last digit at 3.05 s and the change of picture at 4.55 s.
    advance(6);
    EXPECT_EQ(dialler->label->text(), "(555) 555-5555");
    // The label and the picture are the scene's own, so both must reach their final state without
    // a player.
    EXPECT_EQ(dialler->imageView->image()->name(), "TutorialNew.DiallerOverlay");
}

}  // namespace
}  // namespace quorvo::tutorials::test
