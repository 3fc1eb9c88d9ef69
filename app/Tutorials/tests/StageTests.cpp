// The stage: tooltip size and placement, the tooltip's trip from the phone's
// screen onto the player's stage, the stage on the smallest screen, the finger's press, the play button's
// touch tracking, the presentation styles, and nib-backed scenes.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QuorvoTutorials/IntroScenes.hpp"
#include "QuorvoTutorials/OutgoingScenes.hpp"
#include "QuorvoTutorials/TutorialPlayButton.hpp"
#include "QuorvoTutorials/TutorialViewController.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "TutorialTestSupport.hpp"
#include "platform/uikit/AnimationLog.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/testing/Printers.hpp"
#include "platform/uikit/testing/ScreenSizes.hpp"
#include "platform/screenshot/Screenshot.hpp"

namespace quorvo::tutorials::test {
namespace {

using namespace platform::ui;
using Style = TutorialScene::PresentationStyle;

// Fixture for tests that need the whole tutorial screen or a bare window. Tests that measure a
// single view, such as the ToolTipView ones, build that view themselves and use only the clock and
// logs inherited from TutorialTest.
class Stage : public TutorialTest {
protected:
    /// The tutorial screen in a window of its own.
    std::shared_ptr<TutorialViewController> showPlayer() {
        auto player = std::make_shared<TutorialViewController>();
        // Set before the window shows the controller, so the flag is already in place when the
        // screen comes up.
        player->animateDisplay = false;
        window_ = show(player);
        return player;
    }

    // Holds the window for the rest of the test. Tests that call showPlayer() in a loop let go of
    // the previous window here.
    std::shared_ptr<Window> window_;
};

// --- Tooltip ---------------------------------------------------------------------------------

TEST_F(Stage, ATooltipStaysTenPointsInsideTheSidesAndItsArrowPointsAtTheAnchor) {
    struct Case {
        double x;
        // Expected left edge. The bubble is centred on the anchor and moved only when that would
        // carry it over a side. At 0.02 the anchor is 6, the centred left is 6 - 100 = -94, and it
        // becomes 10. At 0.98 it would be 194 and becomes 300 - 200 - 10 = 90. At 0.35 it is 105 -
        // 100 = 5, which is still on the screen, so it stays 5 and is not pushed to 10.
        double left;
    };
    // A 200-point bubble on a 300-point screen.
    const Case cases[] = {{0.02, 10}, {0.98, 90}, {0.35, 5}, {0.5, 50}, {0.0, 10}};
    auto screen = std::make_shared<View>(Rect{0, 0, 300, 500});
    for (const auto& c : cases) {
        auto tooltip = std::make_shared<ToolTipView>();
        screen->addSubview(tooltip);
        tooltip->setFrame({0, 0, 200, 60});
        tooltip->position(ArrowDirection::down, c.x, 0.6);
        // The vertical place does not depend on x: the anchor is 500 * 0.6 = 300, the bubble's 60
        // points go above it, and a gap of 10 remains, giving 230.
        EXPECT_EQ(tooltip->frame(), (Rect{c.left, 300 - 60 - 10, 200, 60})) << c.x;
        // The arrow's tip (its centre) stands over the anchor.
        const double tip = c.left + tooltip->constraintArrowLeading->constant() + tooltip->arrow->frame().width() / 2;
        // When the bubble has been moved, the arrow has to make up the difference and may leave
        // the bubble. At 0.02 the bubble starts at 10 but the anchor is 6, so the arrow's centre
        // lies 4 points left of the bubble's own edge.
        EXPECT_DOUBLE_EQ(tip, 300 * c.x) << c.x;
        // Both arrows get the same offset, so the horizontal result holds whichever of them is
        // shown.
        EXPECT_EQ(tooltip->constraintArrowUpLeading->constant(), tooltip->constraintArrowLeading->constant());
        // The test asks for no layout pass, so the arrow's frame has to agree with its constraint
        // as soon as it is read after position().
        EXPECT_DOUBLE_EQ(tooltip->arrow->frame().origin.x, tooltip->constraintArrowLeading->constant()) << c.x;
        tooltip->removeFromSuperview();
    }
}

// The expected top is 500 * 0.5 - 50 - 10 = 190 for all three directions; the direction changes
// nothing but which arrow is visible. One tooltip serves every case, so position() must also hide
// the arrow that the case before had shown.
TEST_F(Stage, TheArrowDirectionPicksTheArrowButTheBubbleAlwaysSitsAboveTheAnchor) {
    struct Case {
        ArrowDirection direction;
        bool down;
        bool up;
    };
    const Case cases[] = {{ArrowDirection::down, true, false}, {ArrowDirection::up, false, true},
                          {ArrowDirection::none, false, false}};
    auto screen = std::make_shared<View>(Rect{0, 0, 300, 500});
    auto tooltip = std::make_shared<ToolTipView>();
    screen->addSubview(tooltip);
    for (const auto& c : cases) {
        // Puts the origin back to zero, so that a correct place cannot be left over from the
        // previous case.
        tooltip->setFrame({0, 0, 100, 50});
        tooltip->position(c.direction, 0.5, 0.5);
        EXPECT_EQ(tooltip->frame().origin.y, 250 - 50 - 10);
        EXPECT_EQ(!tooltip->arrow->isHidden(), c.down);
        EXPECT_EQ(!tooltip->arrowUp->isHidden(), c.up);
    }
}

TEST_F(Stage, WithoutASuperviewTheTooltipIsNotPlacedAndMeasuresAgainstSixtyPoints) {
    auto tooltip = std::make_shared<ToolTipView>();
    tooltip->setFrame({7, 8, 120, 50});
    // Fractions need a superview to be fractions of. Without one the call has to leave the frame
    // exactly as it was, instead of moving the bubble to some origin worked out from a zero size.
    tooltip->position(ArrowDirection::down, 0.9, 0.9);
    EXPECT_EQ(tooltip->frame(), (Rect{7, 8, 120, 50}));
    tooltip->label->setText("A rather long explanation of the step");
    // The bubble is its label plus padding, 30 points across and 40 down. With no superview the
    // label is measured against a width of 60, so the bubble cannot get wider than 60 + 30 = 90.
    // The height given here is large enough to set no limit.
    const auto fits = tooltip->label->sizeThatFits({60, 1e9});
    tooltip->sizeToFit();
    EXPECT_EQ(tooltip->frame(), (Rect{7, 8, fits.width + 30, fits.height + 40}));
    EXPECT_LE(tooltip->frame().width(), 90);

    auto screen = std::make_shared<View>(Rect{0, 0, 300, 500});
    screen->addSubview(tooltip);
    // The same text is measured again, now with a superview 300 wide: the label may take 300 - 40
    // = 260 points and the bubble 290. Growing past 90 proves that the narrow fallback is no
    // longer used. The origin plays no part in sizing.
    tooltip->sizeToFit();
    EXPECT_GT(tooltip->frame().width(), 90);
    EXPECT_LE(tooltip->frame().width(), 300 - 40 + 30);
    // The test sets only the inner label's text, so the tooltip has to take its spoken label from
    // there.
    EXPECT_EQ(tooltip->accessibilityLabel(), "A rather long explanation of the step");
    EXPECT_TRUE(tooltip->accessibilityTraits() & AccessibilityTrait::updatesFrequently);
}

TEST_F(Stage, ShowingATooltipMovesItOutOfThePhoneAndTellsVoiceOver) {
    auto player = showPlayer();
    auto& screen = *player->phoneSimulator->screen;
    EXPECT_EQ(player->toolTipView->superview(), &screen);
    // Both logs are emptied after the player is up, so that the counts and the last animation
    // below belong to showToolTip() alone.
    UIEffectLog::clear();
    AnimationLog::clear();
    player->showToolTip("Tap the record icon", ScreenPoint{0.5, 0.85}, std::nullopt);
    auto& tooltip = *player->toolTipView;
    // The tooltip starts inside the phone's screen, which is where its fractions are measured, and
    // ends on the stage. The move between parents must keep its place as seen by the user.
    EXPECT_EQ(tooltip.superview(), player->stageView.get());
    EXPECT_FALSE(tooltip.isHidden());
    EXPECT_FALSE(tooltip.arrow->isHidden());  // no arrow given: down
    // Placed on the screen, then carried over into the root view's coordinates.
    const Rect onScreen = screen.convert(tooltip.frame(), player->view().get());
    (void)onScreen;
    // The tooltip's frame is in the stage's coordinates and this origin is in the root view's.
    // They can be compared directly because on the default screen the stage covers the root view
    // at full size; on a shrunken stage the sum below would not hold.
    const Point screenOrigin = screen.convert(Point{0, 0}, player->view().get());
    EXPECT_DOUBLE_EQ(tooltip.frame().origin.y,
                     screenOrigin.y + screen.bounds().height() * 0.85 - tooltip.frame().height() - 10);
    // The finger stays above the bubble.
    EXPECT_EQ(player->stageView->subviews().back().get(), player->fingerView.get());
    const auto posts = UIEffectLog::records("accessibility.post");
    // The order matters as well as the count: the screen change comes first, and the layout change
    // that follows carries an argument, while nothing is asked of the first one's.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].field("notification"), "screenChanged");
    EXPECT_EQ(posts[1].field("notification"), "layoutChanged");
    EXPECT_NE(posts[1].field("argument"), "");
    // It grows from a point with a spring.
    const auto spring = AnimationLog::last();
    ASSERT_TRUE(spring);
    EXPECT_EQ(spring->kind, "spring");
    EXPECT_EQ(spring->duration, 0.7);
    EXPECT_EQ(spring->dampingRatio, std::optional<double>(0.7));
    // No time has passed since the call. An animated property reads as its end value at once, so
    // identity here means that the spring ends at full size.
    EXPECT_TRUE(tooltip.transform().isIdentity());
}

TEST_F(Stage, ATooltipWithoutTextIsPlacedButHiddenAndWithoutAPointOnlyGoesBackIntoTheScreen) {
    auto player = showPlayer();
    auto& tooltip = *player->toolTipView;
    // A missing text hides the bubble but does not cut the call short: it still moves to the stage
    // and still picks its arrow. A later call that brings a text therefore starts from the same
    // state as after any other placement.
    player->showToolTip(std::nullopt, ScreenPoint{0.5, 0.5}, ArrowDirection::up);
    EXPECT_TRUE(tooltip.isHidden());
    EXPECT_EQ(tooltip.superview(), player->stageView.get());
    EXPECT_TRUE(tooltip.arrow->isHidden());
    EXPECT_FALSE(tooltip.arrowUp->isHidden());

    player->showToolTip("Shown", ScreenPoint{0.5, 0.5}, std::nullopt);
    UIEffectLog::clear();
    // With all three arguments empty this is the request to hide. The tooltip goes back to the
    // phone's screen, so that the next placement can again be measured in that screen's fractions.
    player->showToolTip(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_TRUE(tooltip.isHidden());
    EXPECT_EQ(tooltip.superview(), player->phoneSimulator->screen.get());
    // Hiding posts one notification where showing posts two.
    EXPECT_EQ(UIEffectLog::records("accessibility.post").size(), 1u);
}

// --- Screen sizes ----------------------------------------------------------------------------------

Rect onScreen(const View& view) { return view.convert(view.bounds(), nullptr); }

// On the design's screen the stage covers the root view at full size, so that
// every frame on it is the root view's; the phone stands centred.
TEST_F(Stage, OnTheDesignsScreenTheStageIsTheRootViewAtFullSize) {
    auto player = showPlayer();
    ui.settle();
    EXPECT_EQ(player->stageView->frame(), player->view()->bounds());
    EXPECT_TRUE(player->stageView->transform().isIdentity());
    // The numbers follow from centring on a 393 x 852 screen: (393 - 300) / 2 = 46.5 and (852 -
    // 610) / 2 = 121.
    EXPECT_EQ(onScreen(*player->phoneSimulator), (Rect{46.5, 121, 300, 610}));
}

/// The audit's findings but the design's own: the arrow above the bubble
/// stands outside it.
std::string auditFindings(const platform::ui::test::Driver& ui) {
    // Collects one line per finding, so an empty string means that the audit found nothing
    // unexpected and a failed comparison prints the findings themselves.
    std::string lines;
    for (const auto& finding : ui.audit()) {
        // Both conditions are needed: another kind of finding on the up arrow, or clipping of
        // another view, is still reported.
        const bool arrowUp = finding.issue == platform::ui::test::AuditIssue::clipped &&
                             finding.identifier == ToolTipView::arrowUpIdentifier;
        if (!arrowUp) lines += finding.description() + "\n";
    }
    return lines;
}

// Centred on a 320 x 568 screen the 610-point phone would run past its top
// and bottom and under the close button: the stage moves below the button's
// row and shrinks until the phone fits; the button keeps its size, what the
// user taps on the smaller phone still takes the tap, the finger aims at it,
// and the next scene's bubble stays on the screen, clear of the button.
TEST_F(Stage, OnTheSmallestScreenThePhoneShrinksBelowTheCloseButtonAndTakesTaps) {
    struct Case {
        const char* button;
        const char* next;
        const char* event;
        bool bubble;  // the next scene shows its bubble within 1.5 s
    };
    const Case cases[] = {{Scene_Intro::outgoingButtonIdentifier, "Scene2_Outgoing", "tutorial_play_outbound", true},
                          {Scene_Intro::incomingButtonIdentifier, "Scene1_Incoming", "tutorial_play_incoming", false}};
    // Must match the size chosen on the next line, since the containment checks below are made
    // against this rectangle.
    const Rect screen{0, 0, 320, 568};
    // Chosen before the player is made, so that its window is laid out for the small screen from
    // the start.
    platform::ui::test::useScreenSize(world, platform::ui::test::smallestScreen);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto player = showPlayer();
        ui.settle();
        const Rect phone = onScreen(*player->phoneSimulator);
        const Rect close = onScreen(*player->closeButton);
        // An intersection equal to the phone's own rectangle means that no part of the phone lies
        // outside the screen.
        EXPECT_EQ(screen.intersection(phone), phone) << formatRect(phone);
        EXPECT_DOUBLE_EQ(phone.midX(), 160);
        EXPECT_EQ(close.size, (Size{44, 44}));
        EXPECT_LE(close.maxY(), phone.minY());
        // The bounds keep the design's 300 x 610 while the rectangle on the screen is smaller. The
        // shrinking is thus done by a transform and not by a new layout, and scenes inside the
        // phone can go on using the design's coordinates.
        EXPECT_EQ(player->phoneSimulator->bounds().size, (Size{300, 610}));
        for (const char* id : {Scene_Intro::outgoingButtonIdentifier, Scene_Intro::incomingButtonIdentifier}) {
            const Rect button = onScreen(ui.element(byId(id)));
            // The shorter side is checked after scaling, because 44 points in the phone's own
            // coordinates would be fewer under the finger of the user.
            EXPECT_GE(std::min(button.width(), button.height()), 44) << id << " " << formatRect(button);
        }
        EXPECT_EQ(auditFindings(ui), "") << ui.screen();
        // The finger aims at the smaller phone's screen.
        player->moveFinger(0.25, 0.5, 0);
        // This rectangle is already scaled, so a quarter of its width is a quarter of what the
        // user sees. An aim worked out from the unscaled 300-point phone would miss it.
        const Rect display = onScreen(*player->phoneSimulator->screen);
        // A view's centre is given in its superview's coordinates, so the conversion has to start
        // from the superview and not from the finger.
        const Point aim = player->fingerView->superview()->convert(player->fingerView->center(), nullptr);
        EXPECT_DOUBLE_EQ(aim.x, display.minX() + display.width() * 0.25);
        EXPECT_DOUBLE_EQ(aim.y, display.midY());

        // Drops events from the setup and from the previous case, so that the exact lists below
        // can be compared in full.
        clearEvents();
        ui.tap(byId(c.button));
        EXPECT_EQ(events(), (std::vector<std::string>{c.event}));
        ASSERT_TRUE(player->currentScene);
        EXPECT_EQ(player->currentScene->className(), c.next);
        // Enough time for the outgoing scene to show its bubble, while the incoming one has not
        // shown any by then; the flag in the table records this difference.
        advance(1.5);
        ui.settle();
        EXPECT_EQ(!player->toolTipView->isHidden(), c.bubble);
        if (c.bubble) {
            const Rect bubble = onScreen(*player->toolTipView);
            EXPECT_EQ(screen.intersection(bubble), bubble) << formatRect(bubble);
            EXPECT_FALSE(bubble.intersects(close)) << formatRect(bubble);
        }
        EXPECT_EQ(auditFindings(ui), "") << ui.screen();
        ui.tap(byId(TutorialViewController::closeButtonIdentifier));
        // The log was not cleared after the first tap, so this also shows that nothing else was
        // sent between starting the scene and closing it.
        EXPECT_EQ(events(), (std::vector<std::string>{c.event, "tutorial_dismiss"}));
    }
}

// The close button's cross is drawn in the palette's text colour, so that it
// shows on either palette's background: drawn pixels inside the button that
// stand far from the background.
TEST_F(Stage, TheCloseButtonsCrossShowsOnEitherPalettesBackground) {
    using Palette = quorvo::ui::PaletteManager::Palette;
    auto& palettes = quorvo::ui::PaletteManager::shared();
    // The palette is shared by everything in the process, so the old one is kept here and put back
    // after the loop.
    const auto kept = palettes.palette;
    for (const auto& [name, palette] : {std::pair{"light", Palette::light()}, std::pair{"dark", Palette::dark()}}) {
        // Changed before the player is built, so that its views and the colour compared against
        // come from the same palette.
        palettes.palette = palette;
        auto player = showPlayer();
        ui.settle();
        const auto picture = platform::screenshot::drawScreen();
        // Counts pixels in the button's area that differ from the background. A cross in the
        // background's own colour would give 0, and the limit of 8 asks for more than a few stray
        // pixels.
        const int drawn =
            platform::screenshot::pixelsUnlike(picture, onScreen(*player->closeButton), palette.backgroundColor);
        EXPECT_GT(drawn, 8) << "the cross is not seen on the " << name << " palette's background";
    }
    palettes.palette = kept;
}

// The drawn phone is seen around its screen on either palette's stage: a
// grey body with rounded corners, wider and taller than the screen it holds.
TEST_F(Stage, ThePhonesBodyIsSeenAroundItsScreen) {
    using Palette = quorvo::ui::PaletteManager::Palette;
    auto& palettes = quorvo::ui::PaletteManager::shared();
    const auto kept = palettes.palette;
    for (const auto& [name, palette] : {std::pair{"light", Palette::light()}, std::pair{"dark", Palette::dark()}}) {
        SCOPED_TRACE(name);
        palettes.palette = palette;
        auto player = showPlayer();
        ui.settle();
        const auto picture = platform::screenshot::drawScreen();
        const Rect phone = onScreen(*player->phoneSimulator);
        const Rect screen = onScreen(*player->phoneSimulator->screen);
        // The strip measured next leaves out 2 points on each side of the bezel to keep clear of
        // blended edge pixels, so it is 4 narrower than the bezel. A bezel of 10 points gives a
        // strip of 6; one of 4 or less would give no area, and a count of 0 would prove nothing.
        ASSERT_GT(screen.minX() - phone.minX(), 4);
        // The middle of the bezel left of the screen, and the stage beside it.
        const Rect bezel{{phone.minX() + 2, screen.midY() - 20}, {screen.minX() - phone.minX() - 4, 40}};
        // The body has the same grey on both palettes; only the stage around it changes.
        const Color body = quorvo::ui::colorFromHex("3A3A3C");
        EXPECT_EQ(platform::screenshot::pixelsUnlike(picture, bezel, body), 0) << "the body beside the screen";
        // All of this 6-point square must lie outside the curve. For a circular corner the
        // square's inner corner, 6 points in from both edges, is clear of the body only when the
        // radius is above about 20.5, so a slightly rounded corner fails too.
        const Rect corner{phone.origin, {6, 6}};
        EXPECT_EQ(platform::screenshot::pixelsUnlike(picture, corner, palette.backgroundColor), 0)
            << "the stage shows at the rounded corner";
        // As wide as the screen and 4 points in from the phone's top and the screen's top. A
        // single pixel unlike the stage is enough here, in contrast to the exact colour asked for
        // beside the screen.
        const Rect top{{screen.minX(), phone.minY() + 4}, {screen.width(), screen.minY() - phone.minY() - 8}};
        EXPECT_GT(platform::screenshot::pixelsUnlike(picture, top, palette.backgroundColor), 0) << "the body above the screen";
    }
    palettes.palette = kept;
}

// The intro's play buttons show their glyph, drawn white as a template, on
// the light-grey disc that pulses behind it: the middle of the icon holds
// both the white glyph and the disc around it (a white disc would hold no
// other colour).
TEST_F(Stage, TheIntrosPlayButtonsShowTheirGlyphOnTheirDisc) {
    auto player = showPlayer();
    ui.settle();
    // The disc starts to pulse a tenth of a second after the button appears, so a picture taken at
    // once could miss it.
    advance(0.2);
    ui.settle();
    const auto picture = platform::screenshot::drawScreen();
    for (const char* id : {Scene_Intro::outgoingButtonIdentifier, Scene_Intro::incomingButtonIdentifier}) {
        SCOPED_TRACE(id);
        std::vector<TutorialPlayButton*> buttons;
        // The identifier may lead to the play button itself or to a view around it. collect()
        // looks at the root as well as its descendants, so both work, and the size check makes
        // sure that there is just one.
        collect(ui.element(byId(id)), buttons);
        ASSERT_EQ(buttons.size(), 1u);
        const auto& icon = *buttons.front()->iconPlay;
        const Rect whole = onScreen(icon);
        // Takes a quarter off each side, leaving the middle half in both directions, so that the
        // icon's margins do not count.
        const Rect middle{{whole.minX() + whole.width() / 4, whole.minY() + whole.height() / 4},
                          {whole.width() / 2, whole.height() / 2}};
        // White glyph on a white disc would bring this down to 0.
        const int notWhite = platform::screenshot::pixelsUnlike(picture, middle, Color::white());
        const int notBlack = platform::screenshot::pixelsUnlike(picture, middle, Color::black());
        EXPECT_GT(notWhite, 20) << "the glyph's surroundings are white too";
        EXPECT_GT(notBlack, 20) << "no glyph is drawn";
    }
}

// --- Finger -------------------------------------------------------------------------------------

TEST_F(Stage, APressSwapsTheFingerImageForItsDurationAndFiresOneMediumImpact) {
    struct Case {
        std::optional<double> duration;
        double back;
    };
    for (const auto& c : {Case{std::nullopt, 0.3}, Case{0.1, 0.1}}) {
        // A finger on its own, in no window: the press needs neither a stage nor a scene.
        FingerView finger;
        UIEffectLog::clear();
        finger.click(c.duration);
        EXPECT_EQ(finger.imageView->image()->name(), "Finger.Clicked");
        const auto haptics = UIEffectLog::records("haptic.impact");
        ASSERT_EQ(haptics.size(), 1u);
        EXPECT_EQ(haptics[0].field("style"), "medium");
        // Checks both sides of the moment of change. With no duration given the pressed image
        // still stands at 0.29 seconds and is gone at 0.30; with 0.1 it stands at 0.09 and is gone
        // at 0.10.
        advance(c.back - 0.01);
        EXPECT_EQ(finger.imageView->image()->name(), "Finger.Clicked");
        advance(0.01);
        EXPECT_EQ(finger.imageView->image()->name(), "Finger.Default");
    }
}

TEST_F(Stage, MovingTheFingerAimsAtTheScreenFractionAndHidingItFadesItOut) {
    auto player = showPlayer();
    AnimationLog::clear();
    player->moveFinger(0.5, 0.25, 1.0);
    auto& screen = *player->phoneSimulator->screen;
    const Point origin = screen.convert(Point{0, 0}, player->view().get());
    // The centre is read right after the call and is already the target, even though the move
    // lasts a second. As with the tooltip, the stage's and the root view's coordinates agree here
    // because the stage is at full size.
    EXPECT_EQ(player->fingerView->center(),
              (Point{origin.x + screen.bounds().width() * 0.5, origin.y + screen.bounds().height() * 0.25}));
    EXPECT_EQ(AnimationLog::last()->duration, 1.0);
    player->hideFinger();
    EXPECT_EQ(player->fingerView->alpha(), 0);
    // The one-second move has barely begun, so hiding the finger does not wait for it to end.
    advance(0.01);
    EXPECT_TRUE(player->fingerView->isHidden());
}

// --- Play button ----------------------------------------------------------------------------------

class PlayButton : public Stage {
protected:
    // Replaces the tutorial screen with a plain controller holding one button. The button is 120
    // points wide, and the drags below are worked out from that. The caption gets an identifier
    // because it is the handle from which they start.
    void SetUp() override {
        Stage::SetUp();
        auto root = std::make_shared<ViewController>();
        window_ = show(root);
        button = TutorialPlayButton::make({100, 100, 120, 150});
        button->label->setAccessibilityIdentifier("caption");
        button->onPressed = [this] { ++pressed; };
        root->view()->addSubview(button);
    }

    std::shared_ptr<TutorialPlayButton> button;
    // GoogleTest builds a new fixture for every test, so the count starts at 0 each time.
    int pressed = 0;
};

TEST_F(PlayButton, ItPulsesAfterATenthOfASecondAndATapOnTheDiscPressesIt) {
    ui.screen();
    EXPECT_FALSE(button->pulsingView->isAnimating);
    advance(0.1);
    EXPECT_TRUE(button->pulsingView->isAnimating);
    // Calls the disc's handler directly. The disc lies inside the button and has a tap of its own,
    // so it has to pass that tap on or a touch there would do nothing.
    button->pulsingView->onTap();
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(button->label->textColor(), Color::white());
    EXPECT_EQ(button->iconPlay->image()->renderingMode(), ImageRenderingMode::alwaysTemplate);
}

TEST_F(PlayButton, ReleasingTwentyPointsOutsidePressesWhileThePressedLookHolds) {
    UIEffectLog::clear();
    // From the caption's centre (60, 122 in the button) to 20 points past the right edge.
    ui.drag(byId("caption"), {{40, 0}, {80, 0}});
    EXPECT_EQ(pressed, 1);
    // The play button's touch gives a light impact, the drawn finger's press a medium one.
    EXPECT_EQ(UIEffectLog::records("haptic.impact").front().field("style"), "light");
    advance(0.2);
    // The pressed look is cleared within 0.2 seconds of the release, also when the release was
    // outside the button.
    EXPECT_FALSE(button->isPressed);
}

// The two limits work together: while the look holds, a release 20 points out still presses, but
// once it is lost the same place no longer does. The offsets put the finger at 60 + 40 = 100,
// inside, then at 60 + 95 = 155, which is 35 past the edge and over the limit of 30, and last at
// 140, 20 past it.
TEST_F(PlayButton, LeavingMoreThanThirtyPointsEndsThePressedLookAndThenTwentyIsTooFar) {
    ui.drag(byId("caption"), {{40, 0}, {95, 0}, {80, 0}});
    EXPECT_EQ(pressed, 0);
    // A press and release in place. It shows that the lost touch before it left nothing behind
    // that would block the next one.
    ui.drag(byId("caption"), {{0, 0}});
    EXPECT_EQ(pressed, 1);
}

TEST_F(PlayButton, ThePressedLookScalesTheButtonOnlyOnChanges) {
    button->setPressed(true);
    EXPECT_EQ(button->transform(), AffineTransform::scale(0.97, 0.97));
    // Setting the same value again must not switch the look off, and a single release has to end
    // it however often it was set.
    button->setPressed(true);
    EXPECT_TRUE(button->isPressed);
    button->setPressed(false);
    EXPECT_TRUE(button->transform().isIdentity());
}

// --- Presentation styles ------------------------------------------------------------------------------

TEST_F(Stage, EachStyleBringsTheSceneInAndItsCompletionRemovesTheOtherScenes) {
    struct Case {
        Style style;
        double duration;
        // Runs straight after present(), before the clock moves, so it sees the animation's end
        // values while the old scene is still in the screen.
        std::function<void(TutorialScene& current, TutorialScene& next, View& screen)> check;
    };
    const Case cases[] = {
        {Style::FadeIn, 0.3,
         [](TutorialScene&, TutorialScene& next, View& screen) {
             EXPECT_EQ(screen.subviews().back().get(), &next);
             EXPECT_EQ(next.alpha(), 1);
         }},
        {Style::RevealDown, 0.3,
         [](TutorialScene& current, TutorialScene& next, View&) {
             // The old scene ends exactly one screen height down, just out of sight, and the new
             // one is at rest beneath it from the start.
             EXPECT_EQ(current.frame(), (Rect{0, 510, 280, 510}));
             EXPECT_EQ(next.frame(), (Rect{0, 0, 280, 510}));
         }},
        {Style::RevealZoom, 0.5,
         [](TutorialScene& current, TutorialScene&, View&) {
             EXPECT_EQ(current.alpha(), 0);
             EXPECT_EQ(current.transform(), AffineTransform::scale(0.5, 0.5));
             // The centre ends at -255 + 255 = 0, on the screen's top edge: the old scene shrinks
             // to half its size and fades while it rises.
             EXPECT_DOUBLE_EQ(current.center().y, -0.5 * 510 + 255);
         }},
        {Style::SlideUp, 0.5,
         [](TutorialScene&, TutorialScene& next, View& screen) {
             EXPECT_EQ(screen.subviews().back().get(), &next);
             EXPECT_EQ(next.frame(), (Rect{0, 0, 280, 510}));
         }},
        {Style::ZoomIn, 0.3,
         [](TutorialScene&, TutorialScene& next, View&) { EXPECT_TRUE(next.transform().isIdentity()); }},
    };
    for (const auto& c : cases) {
        auto player = showPlayer();
        auto& screen = *player->phoneSimulator->screen;
        auto current = player->currentScene;
        auto next = makeScene<Scene7_Outgoing>(screen.bounds());
        next->presentationStyle = c.style;
        // The player's own list is replaced, so that the scenes to remove on completion are known
        // exactly.
        player->scenes = {current, next};
        AnimationLog::clear();
        player->present(next);
        EXPECT_EQ(player->currentScene, next);
        EXPECT_EQ(next->superview(), &screen);
        // For these two styles it is the old scene that moves away, so the new one must lie under
        // it to be uncovered. The other three bring the new scene in on top.
        const bool below = c.style == Style::RevealDown || c.style == Style::RevealZoom;
        const auto& subviews = screen.subviews();
        // Gives a position in the subviews, and comparing two positions tells which view is
        // further back. A view that is not there gives the end, which counts as in front of all
        // others.
        const auto at = [&](const View* v) { return std::find_if(subviews.begin(), subviews.end(), [v](const auto& s) { return s.get() == v; }); };
        EXPECT_EQ(at(next.get()) < at(current.get()), below) << presentationStyleName(c.style);
        EXPECT_EQ(AnimationLog::last()->duration, c.duration) << presentationStyleName(c.style);
        c.check(*current, *next, screen);
        // The old scene has to stay until the animation is over, or there would be nothing to move
        // away or cover. It must be gone once exactly the style's duration has passed.
        EXPECT_EQ(current->superview(), &screen) << presentationStyleName(c.style);
        advance(c.duration);
        EXPECT_EQ(current->superview(), nullptr) << presentationStyleName(c.style);
        EXPECT_EQ(next->superview(), &screen);
    }
}

TEST_F(Stage, StyleNoneRemovesTheOthersAtOnceAndARevealWithoutACurrentSceneFallsBackToIt) {
    auto player = showPlayer();
    auto& screen = *player->phoneSimulator->screen;
    auto intro = player->currentScene;
    auto next = makeScene<Scene7_Outgoing>(screen.bounds());
    next->presentationStyle = Style::None;
    player->scenes = {intro, next};
    player->present(next);
    // Checked without moving the clock: this style has no animation whose completion could do the
    // removal later.
    EXPECT_EQ(intro->superview(), nullptr);

    // A reveal moves the current scene out of the way, and without one there is nothing to move.
    // The new scene must then simply fill the screen and the others go at once, with no wait for a
    // completion.
    player->currentScene = nullptr;
    auto reveal = makeScene<Scene3a_Outgoing>(screen.bounds());
    player->scenes = {next, reveal};
    player->present(reveal);
    EXPECT_EQ(next->superview(), nullptr);
    EXPECT_EQ(reveal->frame(), screen.bounds());
    EXPECT_EQ(player->currentScene, reveal);
}

// --- Nib-backed scenes --------------------------------------------------------------------------------

TEST_F(Stage, ANibWithoutAViewGivesAnEmptyViewAndTheStepsRunAllTheSame) {
    // The factory gives no top-level views at all, which differs from a nib that was never
    // registered. The scene has to make a view of its own, so that steps working on that view
    // still have one.
    Nib::registerNib("Scene7_Outgoing", [](Responder*) { return std::vector<std::shared_ptr<View>>{}; });
    auto scene = makeScene<Scene7_Outgoing>({0, 0, 280, 510});
    ASSERT_TRUE(scene->view);
    EXPECT_TRUE(scene->view->subviews().empty());
    EXPECT_EQ(scene->view->frame(), scene->bounds());
    EXPECT_TRUE(scene->view->clipsToBounds());
    auto stage = std::make_shared<RecordingStage>();
    scene->delegate = stage;
    // Started right before play(), so that the stamps count from the scene's first step.
    stage->start();
    scene->play();
    advance(3);
    // Three seconds have passed but the last entry is from 2.70, so the scene asks for nothing
    // after it has asked for the next one.
    EXPECT_EQ(stage->log.back(), "2.70 next");
    // The registration goes by name and does not end with the test's objects, so it is taken back
    // by hand.
    Nib::unregister("Scene7_Outgoing");
}

TEST_F(Stage, TouchingASceneWritesWhereInFractionsOfItsSize) {
    auto root = std::make_shared<ViewController>();
    window_ = show(root);
    auto scene = makeScene<Scene7_Outgoing>({0, 0, 280, 510});
    root->view()->addSubview(scene);
    // The scene sits at the window's origin, so the tap's point divided by 280 x 510 is the
    // fraction: 140 / 280 and 255 / 510 are both 0.50. The second tap gives 28 / 280 = 0.10 and
    // 459 / 510 = 0.90.
    ui.tapAt({140, 255});
    EXPECT_TRUE(world.console().contains("(0.50, 0.50)"));
    ui.tapAt({28, 459});
    EXPECT_TRUE(world.console().contains("(0.10, 0.90)"));
}

TEST_F(Stage, TheIntroShowsTheShortAppNameAndItsButtonsCallTheirClosures) {
    auto intro = makeScene<Scene_Intro>({0, 0, 280, 510});
    EXPECT_EQ(intro->label->text(), "Learn how to record calls with Quorvo");
    EXPECT_EQ(intro->incomingPlayButton->label->text(), "Recording incoming calls");
    EXPECT_EQ(intro->outgoingPlayButton->accessibilityIdentifier(), "TutorialOutgoingPlayButton");
    EXPECT_EQ(intro->presentationStyle, Style::None);
    std::vector<std::string> pressed;
    // The closures are set after the scene has built its buttons, so a button must look its
    // closure up when pressed and not keep the empty one from the start.
    intro->onPressedIncoming = [&] { pressed.push_back("incoming"); };
    intro->onPressedOutgoing = [&] { pressed.push_back("outgoing"); };
    intro->outgoingPlayButton->onPressed();
    intro->incomingPlayButton->onPressed();
    EXPECT_EQ(pressed, (std::vector<std::string>{"outgoing", "incoming"}));
}

TEST_F(Stage, TheTitleScenesPlayButtonSwitchesToRevealDownAndMovesOn) {
    auto title = makeScene<Scene1_Outgoing>({0, 0, 280, 510});
    EXPECT_EQ(title->label->text(), "How to record calls with Quorvo");
    EXPECT_EQ(title->button->accessibilityLabel(), "Play");
    auto stage = std::make_shared<RecordingStage>();
    title->delegate = stage;
    stage->start();
    title->button->sendActions(ControlEvent::touchUpInside);
    // The style changes on the title scene itself, and only through this button.
    EXPECT_EQ(title->presentationStyle, Style::RevealDown);
    // The request comes within the press, with no time passing, and is the only thing asked of the
    // stage.
    EXPECT_EQ(stage->log, (std::vector<std::string>{"0.00 next"}));
}

}  // namespace
}  // namespace quorvo::tutorials::test
