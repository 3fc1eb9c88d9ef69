// The tutorial screen, driven by taps on virtual time: the automatic-recording
// settings mode, the choice between the automatic-recording and the outgoing
// sequence, whole runs back to the intro, closing (modal and embedded), and
// scenes that outlive the screen.
#include <memory>
#include <string>
#include <vector>

#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoTutorials/IncomingScenes.hpp"
#include "QuorvoTutorials/IntroScenes.hpp"
#include "QuorvoTutorials/OnboardingTutorialViewController.hpp"
#include "QuorvoTutorials/OutgoingScenes.hpp"
#include "QuorvoTutorials/TutorialViewController.hpp"
#include "TutorialTestSupport.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/AnimationLog.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::tutorials::test {
namespace {

using namespace platform::ui;
using platform::PropertyList;
using Names = std::vector<std::string>;

// Fixture for the tests below. A test first sets up whatever the screen reads (VoiceOver, text
// size, account, remote values), then calls open(), taps through ui and moves the virtual clock
// with advance(). Nothing moves between two advance() calls, so the checks can look at a state
// halfway through an animation.
class Player : public TutorialTest {
protected:
    /// The screen from its storyboard, presented over full screen from a
    /// plain screen, its appear animation done.
    void open(bool fromAutomaticRecordingSettings = false) {
        // The results go into the fields because ASSERT_TRUE needs a function that returns void.
        base = std::make_shared<ViewController>();
        window = show(base);
        player = Storyboard(TutorialViewController::storyboardName)
                     .instantiateViewController<TutorialViewController>(TutorialViewController::storyboardIdentifier);
        ASSERT_TRUE(player);
        // Set before present(), so the flag is already in place when the screen loads and appears.
        // With it the sequence has no intro scene.
        player->shownFromACRSettings = fromAutomaticRecordingSettings;
        player->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
        base->present(player, true);
        // One second outlasts the 0.9 s spring of the appear animation.
        advance(1.0);
    }

    // Gives an empty name when no scene is showing, so a comparison fails with a readable message
    // instead of following a null pointer.
    std::string current() const { return player->currentScene ? player->currentScene->className() : ""; }

    Names sequence() const {
        Names out;
        for (const auto& scene : player->scenes) out.push_back(scene->className());
        return out;
    }

    /// Waits until the current scene takes taps, then taps its target (or
    /// its continue button).
    void goOn() {
        // The name is taken before the wait, because both button identifiers are built from it.
        // Scenes that move on by themselves must not be driven through here: they would be gone
        // before the tap.
        const std::string scene = current();
        // Ten seconds cover the slowest scene: Scene4_Outgoing with VoiceOver on takes taps from
        // 7.85 s.
        advance(10);
        // Scene3b_Outgoing and Scene7_Incoming have a continue button in place of a pulsing
        // target.
        if (ui.exists(byId(scene + "ContinueButton"))) {
            ui.tap(byId(scene + "ContinueButton"));
        } else {
            ui.tap(byId(scene + "TargetButton"));
        }
        // A continue button asks for the next scene 0.15 s after its tap, so 0.2 s is enough for
        // both kinds. After a target's tap, which acts at once, the next scene is already 0.2 s
        // into its chain when this returns; later waits have to count that in.
        advance(0.2);
    }

    /// Who automatic recording is offered to, and whether it is on.
    void automaticRecording(std::optional<PropertyList> remoteValue, bool available, bool on) {
        managers::RemoteConfiguration configs{
            {"acr_allowed_country_codes", PropertyList(PropertyList::Array{PropertyList("US")})}};
        // Without a value the key is left out altogether, which is a different case from sending
        // false.
        if (remoteValue) configs.emplace(TutorialViewController::automaticRecordingEnabledKey, *remoteValue);
        remote(configs);
        auto info = std::make_shared<sdk::AccountInfoObject>();
        info->phoneNumber = available ? "+1 555 010 2030" : "+49 30 1234567";
        sdk::AccountManager::shared()->info = info;
        platform::UserDefaults::standard()->set(PropertyList(on), managers::SettingsManager::keyIsAutomaticCallRecordingOn);
    }

    std::shared_ptr<ViewController> base;
    std::shared_ptr<Window> window;
    // A strong reference, so the screen stays alive after it is dismissed until the test resets
    // this field or ends.
    std::shared_ptr<TutorialViewController> player;
};

// The order matters beyond the comparison: tests index into it, and Scene5_Outgoing is expected at
// position 6 of the player's scenes.
const Names outgoingSequence{"Scene_Intro",      "Scene2_Outgoing", "Scene3_Outgoing", "Scene3a_Outgoing", "Scene3b_Outgoing",
                             "Scene4_Outgoing",  "Scene5_Outgoing", "Scene6_Outgoing", "Scene7_Outgoing"};
// The sequence as started from the intro's button. From the settings the same three scenes play
// without Scene_Intro in front.
const Names automaticSequence{"Scene_Intro", "Scene1_ACR", "Scene2_ACR", "Scene3_ACR"};

TEST_F(Player, FromTheAutomaticRecordingSettingsItPlaysThreeScenesAndClosesItself) {
    // Cleared before opening, so the single event expected at the end also shows that opening and
    // playing in this mode report nothing.
    clearEvents();
    open(true);
    EXPECT_EQ(sequence(), (Names{"Scene1_ACR", "Scene2_ACR", "Scene3_ACR"}));
    EXPECT_EQ(current(), "Scene1_ACR");
    for (const char* scene : {"Scene1_ACR", "Scene2_ACR", "Scene3_ACR"}) {
        EXPECT_EQ(current(), scene);
        goOn();
    }
    EXPECT_EQ(events(), (Names{"tutorial_dismiss"}));
    EXPECT_TRUE(player->closeButton->isHidden());
    advance(0.5);
    EXPECT_EQ(base->presentedViewController(), nullptr);
    // Checked again once the screen is gone: the dismissal itself must not report a second time.
    EXPECT_EQ(events(), (Names{"tutorial_dismiss"}));
}

// A remote true wins over the country (case 1 plays automatic recording for the +49 number), and a
// remote false wins over it too (case 3). With no value the country decides (cases 5 and 6). A
// string or a number counts as no value: "true" gives the same results in cases 8 and 9. In every
// case the setting must also be on.
TEST_F(Player, TheOutgoingButtonPlaysAutomaticRecordingOnlyWhenOfferedAndOn) {
    struct Case {
        std::optional<PropertyList> remoteValue;
        bool available;
        bool on;
        bool automatic;
    };
    const Case cases[] = {
        {PropertyList(true), true, false, false},   {PropertyList(true), false, true, true},
        {PropertyList(true), false, false, false},  {PropertyList(false), true, true, false},
        {PropertyList(false), false, true, false},  {std::nullopt, true, true, true},
        {std::nullopt, false, true, false},         {std::nullopt, true, false, false},
        {PropertyList("true"), true, true, true},   {PropertyList("true"), false, true, false},
        {PropertyList(1L), false, true, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        automaticRecording(c.remoteValue, c.available, c.on);
        open();
        // Drops whatever opening reported, so that the tap's own event is the only one left to
        // compare.
        clearEvents();
        ui.tap(byId("TutorialOutgoingPlayButton"));
        const std::string label = "case " + std::to_string(i);
        EXPECT_EQ(events(), (Names{c.automatic ? "tutorial_play_acr" : "tutorial_play_outbound"})) << label;
        EXPECT_EQ(sequence(), c.automatic ? automaticSequence : outgoingSequence) << label;
        // Play starts at the second entry, since the intro at the front is the scene already
        // showing.
        EXPECT_EQ(current(), c.automatic ? "Scene1_ACR" : "Scene2_Outgoing") << label;
        // The front scene is the intro. Its style is what makes the last scene slide down and
        // uncover it at the end of a run.
        EXPECT_EQ(player->scenes.front()->presentationStyle, TutorialScene::PresentationStyle::RevealDown);
        // The loop opens a new screen for each case, so the old one has to be fully dismissed
        // first.
        base->dismiss(false);
        advance(1);
    }
}

TEST_F(Player, AFullOutgoingRunEndsWithTheIntroSlidingBackAndTheButtonsWorkAgain) {
    open();
    // Kept to show that the run returns to this very intro object and not to a new one.
    auto intro = player->currentScene;
    ui.tap(byId("TutorialOutgoingPlayButton"));
    // A copy of the list, which keeps the first run's scenes alive. Otherwise a new scene could be
    // given a freed one's address and the comparison at the end would mean nothing.
    const auto firstRun = player->scenes;
    // Runs over positions 1 to 7 and stops short of Scene7_Outgoing, which has no button to tap.
    for (std::size_t i = 1; i + 1 < outgoingSequence.size(); ++i) {
        EXPECT_EQ(current(), outgoingSequence[i]);
        goOn();
    }
    EXPECT_EQ(current(), "Scene7_Outgoing");
    auto last = player->currentScene;
    AnimationLog::clear();
    // The last goOn() left 0.2 s on this scene's clock, so this reaches 2.9 s. The scene asked for
    // the next one at 2.7 s, and its 0.3 s slide is still under way.
    advance(2.7);  // Scene7 moves on by itself
    EXPECT_EQ(player->currentScene, intro);
    // The frame holds the end value as soon as the animation starts: 510 is the full height of the
    // phone's screen, so the scene ends just below it.
    EXPECT_EQ(last->frame().origin.y, 510);
    EXPECT_EQ(AnimationLog::last()->duration, 0.3);
    // Passes the end of the slide, which is when the old scene is taken out of the view tree.
    advance(0.3);
    EXPECT_EQ(last->superview(), nullptr);
    EXPECT_EQ(intro->superview(), player->phoneSimulator->screen.get());

    ui.tap(byId("TutorialOutgoingPlayButton"));
    EXPECT_EQ(current(), "Scene2_Outgoing");
    EXPECT_NE(player->scenes[1], firstRun[1]) << "a second run uses new scenes";
}

/// The audit's findings of one kind on the visible screen.
Names tutorialFindings(const platform::ui::test::Driver& ui, platform::ui::test::AuditIssue issue) {
    Names out;
    for (const auto& finding : ui.audit())
        if (finding.issue == issue) out.push_back(finding.description());
    return out;
}

TEST_F(Player, EveryPlayButtonAndTargetTellsVoiceOverWhatItIs) {
    open();
    advance(0.2);  // the play buttons pulse
    EXPECT_EQ(tutorialFindings(ui, platform::ui::test::AuditIssue::unlabelled), Names{}) << ui.screen();
    auto outgoing = std::dynamic_pointer_cast<Scene_Intro>(player->currentScene)->outgoingPlayButton;
    ASSERT_TRUE(outgoing && outgoing->pulsingView && outgoing->pulsingView->button);
    // The button itself shows no text, so VoiceOver must read the same words as the label beside
    // it.
    EXPECT_EQ(outgoing->pulsingView->button->accessibilityLabel(), outgoing->label->text());
    ui.tap(byId("TutorialOutgoingPlayButton"));
    for (std::size_t i = 1; i + 1 < outgoingSequence.size(); ++i) {
        advance(10);
        EXPECT_EQ(tutorialFindings(ui, platform::ui::test::AuditIssue::unlabelled), Names{}) << current();
        // Scenes with a continue button have no target, so the label is checked just where one
        // exists.
        if (ui.exists(byId(current() + "TargetButton"))) {
            EXPECT_EQ(ui.element(byId(current() + "TargetButton")).accessibilityLabel(), "Continue");
        }
        goOn();
    }
}

TEST_F(Player, AtTheLargestTextSizeTheBubbleOverTheTargetLetsItsTapThrough) {
    // Set before the screen is opened, so the scenes are laid out at this size from the start.
    ASSERT_TRUE(platform::ui::Screen::setPreferredContentSizeCategory("accessibilityExtraExtraExtraLarge"));
    open();
    ui.tap(byId("TutorialOutgoingPlayButton"));
    advance(10);
    ASSERT_EQ(current(), "Scene2_Outgoing");
    // No element may lie over another that takes taps. The real tap below then proves that the
    // target is reached through the bubble.
    EXPECT_EQ(tutorialFindings(ui, platform::ui::test::AuditIssue::covered), Names{}) << ui.screen();
    ui.tap(byId("Scene2_OutgoingTargetButton"));
    advance(0.2);
    EXPECT_EQ(current(), "Scene3_Outgoing");
}

TEST_F(Player, AFullIncomingRunWithVoiceOverEndsBackAtTheIntro) {
    // VoiceOver lengthens the waits in several scenes, so it is switched on before any chain
    // starts.
    voiceOver(true);
    open();
    clearEvents();
    ui.tap(byId("TutorialIncomingPlayButton"));
    EXPECT_EQ(events(), (Names{"tutorial_play_incoming"}));
    EXPECT_EQ(sequence(), (Names{"Scene_Intro", "Scene1_Incoming", "Scene2_Incoming", "Scene3_Incoming", "Scene4_Incoming",
                                 "Scene5_Incoming", "Scene6_Incoming", "Scene7_Incoming", "Scene8_Incoming",
                                 "Scene9_Incoming"}));
    advance(1.0);  // the opening scene moves on by itself
    for (const char* scene : {"Scene2_Incoming", "Scene3_Incoming", "Scene4_Incoming", "Scene5_Incoming",
                              "Scene6_Incoming", "Scene7_Incoming", "Scene8_Incoming"}) {
        EXPECT_EQ(current(), scene);
        goOn();
    }
    EXPECT_EQ(current(), "Scene9_Incoming");
    // Scene9_Incoming moves on at 3.3 s, and with the 0.2 s left over from goOn() the clock stands
    // at 3.5 s.
    advance(3.3);
    EXPECT_EQ(current(), "Scene_Intro");
}

TEST_F(Player, TheHomeScreenTargetIgnoresATapBeforeItsHandlerAndTheOpenAppTargetTakesOneEarly) {
    voiceOver(true);
    open();
    ui.tap(byId("TutorialIncomingPlayButton"));
    advance(1.0);
    goOn();  // answer the call
    ASSERT_EQ(current(), "Scene3_Incoming");
    // With goOn()'s 0.2 s this is 5.5 s into the scene: the pulse began at 5.0 s, but the tap
    // handler arrives at 6.0 s.
    advance(5.3);  // pulsing since 5.0, no handler yet
    ui.tap(byId("Scene3_IncomingTargetButton"));
    EXPECT_EQ(current(), "Scene3_Incoming");
    // Brings the scene to 6.0 s, exactly when its handler is set.
    advance(0.5);
    ui.tap(byId("Scene3_IncomingTargetButton"));
    EXPECT_EQ(current(), "Scene4_Incoming");
    // Here the order is the other way round: Scene4_Incoming takes taps from 1.0 s and pulses from
    // 1.3 s, so a tap at 1.1 s must already count.
    advance(1.1);
    ui.tap(byId("Scene4_IncomingTargetButton"));
    EXPECT_EQ(current(), "Scene5_Incoming");
}

TEST_F(Player, CloseReportsAndDismissesAfterThePhoneShrinksAway) {
    open();
    clearEvents();
    int closes = 0;
    player->onClose = [&] { ++closes; };
    ui.tap(byId(TutorialViewController::closeButtonIdentifier));
    EXPECT_EQ(events(), (Names{"tutorial_dismiss"}));
    EXPECT_EQ(closes, 1);
    // The phone swells slightly before it shrinks. The event and onClose come at the tap, not
    // after the animation.
    EXPECT_EQ(player->phoneSimulator->transform(), AffineTransform::scale(1.15, 1.15));
    advance(0.1);
    EXPECT_EQ(player->phoneSimulator->transform(), AffineTransform::scale(0.01, 0.01));
    EXPECT_EQ(player->view()->alpha(), 0);
    // The shrinking is still running at this point, and the screen must stay presented until it
    // ends.
    EXPECT_EQ(base->presentedViewController().get(), player.get());
    advance(0.3);
    EXPECT_EQ(base->presentedViewController(), nullptr);
}

TEST_F(Player, TheAppearAnimationRunsOnEveryAppearance) {
    // Built directly and never presented, so viewWillAppear can be called by hand as often as
    // needed.
    auto screen = std::make_shared<TutorialViewController>();
    screen->loadViewIfNeeded();
    for (int i = 0; i < 2; ++i) {
        AnimationLog::clear();
        screen->viewWillAppear(false);
        const auto spring = AnimationLog::last();
        ASSERT_TRUE(spring);
        EXPECT_EQ(spring->kind, "spring");
        EXPECT_EQ(spring->duration, 0.9);
        EXPECT_EQ(spring->dampingRatio, std::optional<double>(0.7));
        // No time has passed, yet the transforms are already at identity: properties take their
        // end values when the animation starts.
        EXPECT_TRUE(screen->phoneSimulator->transform().isIdentity());
        EXPECT_TRUE(screen->closeButton->transform().isIdentity());
    }
    // The embedded tutorial in onboarding runs with this flag off, and then appearing must start
    // no animation at all.
    screen->animateDisplay = false;
    AnimationLog::clear();
    screen->viewWillAppear(false);
    EXPECT_FALSE(AnimationLog::last());
}

TEST_F(Player, EmbeddedInOnboardingClosingOnlyReportsAndContinuesEveryTime) {
    auto step = Storyboard(OnboardingTutorialViewController::storyboardName)
                    .instantiateViewController<OnboardingTutorialViewController>(
                        OnboardingTutorialViewController::storyboardIdentifier);
    ASSERT_TRUE(step);
    int continued = 0;
    step->onContinue = [&] { ++continued; };
    window = show(step);
    auto tutorial = step->tutorial();
    ASSERT_TRUE(tutorial);
    EXPECT_FALSE(tutorial->animateDisplay);
    EXPECT_EQ(tutorial->parent(), step.get());
    EXPECT_EQ(tutorial->view()->frame(), step->containerView->bounds());
    clearEvents();
    // Closing twice shows that the embedded screen stays usable: its close button remains visible,
    // and every tap reports and continues again, as when the user comes back to this step.
    for (int i = 1; i <= 2; ++i) {
        ui.tap(byId(TutorialViewController::closeButtonIdentifier));
        advance(1);
        EXPECT_EQ(continued, i);
        EXPECT_FALSE(tutorial->closeButton->isHidden());
        EXPECT_TRUE(ui.exists(byId(TutorialViewController::viewIdentifier)));
    }
    EXPECT_EQ(events(), (Names{"tutorial_dismiss", "tutorial_dismiss"}));
}

TEST_F(Player, WithoutATutorialScreenTheOnboardingStepWritesALineAndStaysEmpty) {
    // The name is registered again with a factory that makes a plain ViewController, so the step
    // cannot get a TutorialViewController out of it.
    Storyboard::unregister(TutorialViewController::storyboardName);
    Storyboard::registerStoryboard(TutorialViewController::storyboardName, {},
                                   {{"tutorial", [] { return std::make_shared<ViewController>(); }}});
    auto step = std::make_shared<OnboardingTutorialViewController>();
    window = show(step);
    EXPECT_TRUE(world.console().contains(OnboardingTutorialViewController::missingTutorialLine));
    EXPECT_TRUE(step->containerView->subviews().empty());
    // Registrations are shared by name and would outlast this test, so the replacement is removed.
    Storyboard::unregister(TutorialViewController::storyboardName);
}

TEST_F(Player, ScenesThatOutliveTheScreenChangeOnlyThemselves) {
    open();
    ui.tap(byId("TutorialOutgoingPlayButton"));
    std::shared_ptr<TutorialScene> scene = player->currentScene;
    // Position 6 is Scene5_Outgoing. Holding it here is what lets it outlive the player.
    auto dialler = std::dynamic_pointer_cast<Scene5_Outgoing>(player->scenes[6]);
    // The screen goes while the dialler is mid-chain.
    player->present(dialler);
    dialler->play();
    advance(2.0);
    // Dialling starts at 1.70 s with a press every 0.15 s, so the third digit falls at 2.00 s.
    EXPECT_EQ(dialler->label->text(), "555");
    base->dismiss(false);
    advance(0.5);
    std::weak_ptr<TutorialViewController> gone = player;
    // Drops the test's own reference. If a scene or a pending step still held the screen, the weak
    // pointer below would not expire.
    player.reset();
    advance(0.1);
    ASSERT_TRUE(gone.expired());
    EXPECT_TRUE(dialler->delegate.expired());
    // The chain is now 6.6 s in, past the last digit at 3.05 s and the pulse at 5.05 s.
    advance(4);
    EXPECT_EQ(dialler->label->text(), "(555) 555-5555");
    std::vector<quorvo::ui::PulsingView*> targets;
    collect(*dialler, targets);
    ASSERT_FALSE(targets.empty());
    EXPECT_TRUE(targets.front()->isAnimating);
    // Called directly, because the scene is no longer on a screen that could be tapped. With the
    // delegate gone the handler must do nothing.
    targets.front()->onTap();  // asks nobody
}

}  // namespace
}  // namespace quorvo::tutorials::test

namespace quorvo::tutorials::test {
namespace {

TEST_F(Player, TheStoryboardsTutorialIsTheOneTheAutomaticRecordingSettingsOpen) {
    auto screen = Storyboard(TutorialViewController::storyboardName)
                      .instantiateViewController(TutorialViewController::storyboardIdentifier);
    // The cast goes through the interface in record, so it fails if the storyboard's screen stops
    // implementing it.
    auto* tutorial = dynamic_cast<record::AutomaticRecordingTutorial*>(screen.get());
    ASSERT_TRUE(tutorial);
    // Off by default: whoever opens the tutorial from the settings has to set it.
    EXPECT_FALSE(tutorial->shownFromACRSettings);
    EXPECT_EQ(std::dynamic_pointer_cast<TutorialViewController>(screen)->analyticsScreen().rawValue, "screen_tutorial");
}

}  // namespace
}  // namespace quorvo::tutorials::test
