/*
 * Runs the tutorial screen: a simulated phone whose display shows one scene at a time, with a
 * tooltip and a finger on the stage around it. setupScenes starts either the call recording
 * sequence or the intro, whose two buttons replace the scene list with the outgoing or incoming
 * sequence. Scenes call back through TutorialSceneDelegate; showNextScene finds currentScene in
 * the list, presents its successor and plays it. After the last scene the screen closes or returns
 * to the intro. The controller owns the scenes, while they refer back to it weakly.
 */
#include "QuorvoTutorials/TutorialViewController.hpp"

#include <algorithm>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/RemoteValues.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoTutorials/IncomingScenes.hpp"
#include "QuorvoTutorials/IntroScenes.hpp"
#include "QuorvoTutorials/OutgoingScenes.hpp"
#include "TutorialPalette.hpp"
#include "platform/uikit/Accessibility.hpp"

namespace quorvo::tutorials {

using namespace platform::ui;
using managers::AnalyticsEvent;
using Style = TutorialScene::PresentationStyle;

namespace {

void track(AnalyticsEvent event) { managers::AnalyticsManager::shared()->trackEvent(event, {}, false); }

constexpr unsigned tutorialFlexibleSize = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;

constexpr Size phoneSize{300, 610};
/// What a smaller stage keeps free below the close button's row and inside
/// the screen's edges.
constexpr double stageMargin = 8;

struct StagePlacement {
    Size size;
    Point center;
    double scale = 1;
};

/// Where the stage stands in a root view of `bounds`: over the whole root
/// view at full size when the phone centred there stays between `top` (below
/// the close button's row) and `bottom`; else over the room between them,
/// scaled down as far as the phone needs to fit it.
StagePlacement placeStage(Rect bounds, double top, double bottom) {
    const StagePlacement whole{bounds.size, {bounds.midX(), bounds.midY()}, 1};
    // For a root of 393 by 852 with the room from 60 to 844, the centred phone spans 426 - 305 =
    // 121 to 426 + 305 = 731 and fits, so the stage covers the whole root.
    const bool fitsCentred = bounds.midY() - phoneSize.height / 2 >= top &&
                             bounds.midY() + phoneSize.height / 2 <= bottom && phoneSize.width <= bounds.width();
    const Rect room{bounds.minX() + stageMargin, top, bounds.width() - 2 * stageMargin, bottom - top};
    // A room without any area would give a zero or negative scale and a division by it, so the
    // full placement is used instead.
    if (fitsCentred || room.width() <= 0 || room.height() <= 0) return whole;
    // For a root of 320 by 568 with the room from 60 to 560, the room is 304 by 500 and the scale
    // is min(1, 304 / 300, 500 / 610), about 0.82. The 1 keeps the phone from being enlarged.
    const double scale = std::min({1.0, room.width() / phoneSize.width, room.height() / phoneSize.height});
    // The size is divided by the scale so that the stage, once scaled, covers exactly the room:
    // with a scale of about 0.82 it is some 371 by 610 and appears as 304 by 500.
    return {{room.width() / scale, room.height() / scale}, {room.midX(), room.midY()}, scale};
}

}  // namespace

bool playsAutomaticRecordingSequence() {
    auto settings = managers::SettingsManager::shared();
    const auto remote = managers::remoteBool(managers::CorvaneManager::shared()->configs,
                                             TutorialViewController::automaticRecordingEnabledKey);
    // A remote value, when there is one, replaces the local availability in either direction. The
    // user's own setting must be on in both cases: remote true with the setting off still gives
    // false.
    const bool offered = remote ? *remote : settings->isAutomaticCallRecordingAvailable();
    return offered && settings->isAutomaticCallRecordingOn();
}

// --- The storyboard's layout ---------------------------------------------------------------

void TutorialViewController::loadView() {
    auto root = std::make_shared<View>(Rect{0, 0, 393, 852});
    root->autoresizingMask = tutorialFlexibleSize;
    // The phone, the tooltip and the finger stand on a stage of their own,
    // which viewDidLayoutSubviews places and scales as one.
    auto stage = std::make_shared<View>(root->bounds());
    root->addSubview(stage);
    auto phone = std::make_shared<PhoneSimulator>();
    phone->setTranslatesAutoresizingMaskIntoConstraints(false);
    stage->addSubview(phone);
    // Tied to the stage's centre, the phone stays in the middle whenever viewDidLayoutSubviews
    // gives the stage a new size.
    constraintPhoneSimulatorCenterX = phone->centerXAnchor().constraint(stage->centerXAnchor());
    constraintPhoneSimulatorCenterY = phone->centerYAnchor().constraint(stage->centerYAnchor());
    LayoutConstraint::activate({constraintPhoneSimulatorCenterX, constraintPhoneSimulatorCenterY,
                                phone->widthAnchor().constraint(phoneSize.width),
                                phone->heightAnchor().constraint(phoneSize.height)});
    auto tooltip = std::make_shared<ToolTipView>();
    stage->addSubview(tooltip);
    auto finger = std::make_shared<FingerView>();
    stage->addSubview(finger);
    auto close = std::make_shared<Button>();
    // The cross takes the palette's text colour: the catalogue draws it
    // black, which the dark palette's black background would swallow.
    close->setImage(
        Image::named("Icon.Close").value_or(Image("Icon.Close", {24, 24})).withRenderingMode(ImageRenderingMode::alwaysTemplate));
    close->setTintColor(tutorialPalette().textColor);
    close->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Added after the stage and to the root, so the button lies above the phone and is not scaled
    // with the stage.
    root->addSubview(close);
    auto& safe = root->safeAreaLayoutGuide();
    LayoutConstraint::activate({close->topAnchor().constraint(safe.topAnchor(), 8),
                                close->trailingAnchor().constraint(root->trailingAnchor(), -16),
                                close->widthAnchor().constraint(44), close->heightAnchor().constraint(44)});
    // The controller owns the button and the button keeps this handler; a strong pointer would
    // keep the controller alive for good.
    std::weak_ptr<TutorialViewController> weak = weakAs<TutorialViewController>();
    close->addTarget(
        [weak](Control&) {
            if (auto self = weak.lock()) self->pressedClose();
        },
        ControlEvent::touchUpInside);
    stageView = stage;
    phoneSimulator = phone;
    toolTipView = tooltip;
    fingerView = finger;
    closeButton = close;
    setView(root);
}

void TutorialViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(tutorialPalette().backgroundColor);
    closeButton->setAccessibilityLabel(quorvo::ui::localized("accessibility.close_label"));
    closeButton->setAccessibilityHint(quorvo::ui::localized("accessibility.close_hint"));
    // The bubble only explains: a touch on it reaches the scene's target below.
    toolTipView->setUserInteractionEnabled(false);
    // Nothing shows the finger again: the scenes still move and press it.
    fingerView->setHidden(true);
    // The tooltip starts out on the phone's display, whose coordinates showToolTip positions it
    // in.
    toolTipView->removeFromSuperview();
    phoneSimulator->screen->addSubview(toolTipView);
    // Comes after the tooltip and the finger are prepared, because the recording sequence begins
    // to play inside this call.
    setupScenes();
    view()->setAccessibilityIdentifier(viewIdentifier);
    closeButton->setAccessibilityIdentifier(closeButtonIdentifier);
    stageView->setAccessibilityIdentifier(stageIdentifier);
}

void TutorialViewController::viewDidLayoutSubviews() {
    BaseViewController::viewDidLayoutSubviews();
    View& root = *view();
    // The close button's row, read without the transform of its appear animation.
    const double closeBottom = closeButton->center().y + closeButton->bounds().height() / 2;
    // The larger of the two, so that a device without a bottom safe area still keeps the stage
    // margin.
    const double bottomInset = std::max(root.safeAreaInsets().bottom, stageMargin);
    const StagePlacement placement =
        placeStage(root.bounds(), closeBottom + stageMargin, root.bounds().maxY() - bottomInset);
    // Bounds and centre are set instead of the frame, since a frame is not meaningful on a view
    // with a scaling transform. The bounds are in the stage's own unscaled points.
    stageView->setBounds({{0, 0}, placement.size});
    stageView->setCenter(placement.center);
    stageView->setTransform(AffineTransform::scale(placement.scale, placement.scale));
}

void TutorialViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    if (!animateDisplay) return;
    // A scale of 0.01 looks like nothing but, unlike 0, remains an invertible transform. Both
    // views start there and grow to full size.
    closeButton->setTransform(AffineTransform::scale(0.01, 0.01));
    phoneSimulator->setTransform(AffineTransform::scale(0.01, 0.01));
    auto close = closeButton;
    auto phone = phoneSimulator;
    View::animate(0.9, 0, 0.7, 0, AnimationOptions{}, [close, phone] {
        close->setTransform(AffineTransform::identity());
        phone->setTransform(AffineTransform::identity());
    });
}

quorvo::ui::AnalyticsScreen TutorialViewController::analyticsScreen() const {
    return quorvo::ui::AnalyticsScreen("screen_tutorial");
}

StatusBarStyle TutorialViewController::preferredStatusBarStyle() const { return tutorialPalette().altStatusBarStyle2; }

// --- Sequences -------------------------------------------------------------------------------

Rect TutorialViewController::sceneFrame() const { return phoneSimulator->screen->bounds(); }

std::weak_ptr<TutorialSceneDelegate> TutorialViewController::asDelegate() {
    // The result converts to a weak pointer, so a scene's delegate does not keep the controller
    // that owns the scene alive.
    return std::static_pointer_cast<TutorialSceneDelegate>(sharedAs<TutorialViewController>());
}

void TutorialViewController::setupScenes() {
    // The old scenes leave the display before the list forgets them, since removeScenes only
    // reaches scenes that are in the list.
    for (const auto& scene : scenes) scene->removeFromSuperview();
    scenes.clear();
    const Rect frame = sceneFrame();
    if (shownFromACRSettings) {
        scenes = {makeScene<Scene1_ACR>(frame), makeScene<Scene2_ACR>(frame), makeScene<Scene3_ACR>(frame)};
        // The first scene has no predecessor to play it through showNextScene, so it is presented
        // and played here. This sequence has no intro.
        present(scenes.front());
        scenes.front()->play();
        return;
    }
    auto intro = makeScene<Scene_Intro>(frame);
    std::weak_ptr<TutorialViewController> weak = weakAs<TutorialViewController>();
    // The intro stores this handler itself, so capturing a shared pointer to the intro would form
    // a cycle. The plain pointer is valid while the handler can be called from the intro, and
    // sharedAs turns it back into an owning one.
    intro->onPressedOutgoing = [weak, intro = intro.get()] {
        if (auto self = weak.lock()) self->playOutgoingTutorial(intro->sharedAs<Scene_Intro>());
    };
    intro->onPressedIncoming = [weak, intro = intro.get()] {
        if (auto self = weak.lock()) self->playIncomingTutorial(intro->sharedAs<Scene_Intro>());
    };
    scenes = {intro};
    // The intro is only presented, not played; it waits for one of its two buttons.
    present(intro);
}

void TutorialViewController::playOutgoingTutorial(const std::shared_ptr<Scene_Intro>& intro) {
    const Rect frame = sceneFrame();
    // Takes effect when the intro comes back after the last scene: that scene then slides down and
    // uncovers it.
    intro->presentationStyle = Style::RevealDown;
    if (playsAutomaticRecordingSequence()) {
        track(AnalyticsEvent::tutorialPlayACR);
        // The list starts with the intro because it is the current scene: showNextScene looks it
        // up and goes on to the one after it. The scenes are made anew for every run, so none
        // carries over the state of an earlier one.
        scenes = {intro, makeScene<Scene1_ACR>(frame), makeScene<Scene2_ACR>(frame), makeScene<Scene3_ACR>(frame)};
    } else {
        track(AnalyticsEvent::tutorialPlayOutbound);
        scenes = {intro,
                  makeScene<Scene2_Outgoing>(frame),
                  makeScene<Scene3_Outgoing>(frame),
                  makeScene<Scene3a_Outgoing>(frame),
                  makeScene<Scene3b_Outgoing>(frame),
                  makeScene<Scene4_Outgoing>(frame),
                  makeScene<Scene5_Outgoing>(frame),
                  makeScene<Scene6_Outgoing>(frame),
                  makeScene<Scene7_Outgoing>(frame)};
    }
    showNextScene();
}

void TutorialViewController::playIncomingTutorial(const std::shared_ptr<Scene_Intro>& intro) {
    const Rect frame = sceneFrame();
    track(AnalyticsEvent::tutorialPlayIncoming);
    // As in the outgoing sequence, this decides how the intro returns at the end, and the list
    // must again begin with it.
    intro->presentationStyle = Style::RevealDown;
    scenes = {intro,
              makeScene<Scene1_Incoming>(frame),
              makeScene<Scene2_Incoming>(frame),
              makeScene<Scene3_Incoming>(frame),
              makeScene<Scene4_Incoming>(frame),
              makeScene<Scene5_Incoming>(frame),
              makeScene<Scene6_Incoming>(frame),
              makeScene<Scene7_Incoming>(frame),
              makeScene<Scene8_Incoming>(frame),
              makeScene<Scene9_Incoming>(frame)};
    showNextScene();
}

// --- Presenting ----------------------------------------------------------------------------------

void TutorialViewController::present(std::shared_ptr<TutorialScene> scene) {
    // Set before the scene is shown or played, because its requests go nowhere without a delegate.
    scene->delegate = asDelegate();
    View& screen = *phoneSimulator->screen;
    // Also undoes the shift of a scene that was moved off the display earlier, such as the intro
    // when it returns.
    scene->setFrame(screen.bounds());
    scene->autoresizingMask = tutorialFlexibleSize;
    std::weak_ptr<TutorialViewController> weak = weakAs<TutorialViewController>();
    // Used only to compare addresses in removeScenes; it is never dereferenced.
    const TutorialScene* kept = scene.get();
    auto removeOthers = [weak, kept](bool) {
        if (auto self = weak.lock()) self->removeScenes(kept);
    };
    auto current = currentScene;
    // The reveal styles animate the old scene away from above the new one. That needs an old scene
    // which differs from the new one and is still on the display; otherwise the style falls back
    // to None.
    const bool revealsCurrent = current && current != scene && current->superview() == &screen;
    Style style = scene->presentationStyle;
    if ((style == Style::RevealDown || style == Style::RevealZoom) && !revealsCurrent) style = Style::None;
    switch (style) {
        case Style::FadeIn:
            scene->setAlpha(0);
            // The new scene goes on top while the old one stays beneath it, and the others are
            // removed only when the animation has ended. Removing them earlier would bare the
            // empty display.
            screen.addSubview(scene);
            View::animate(0.3, [scene] { scene->setAlpha(1); }, removeOthers);
            break;
        case Style::RevealDown:
            // The new scene is inserted below the current one, which then moves down by its own
            // height, from y = 0 to y = 510 on a display of that height, where the display clips
            // it.
            screen.insertSubview(scene, current.get());
            View::animate(
                0.3,
                [current] {
                    const Rect f = current->frame();
                    current->setFrame({f.origin.x, f.height(), f.width(), f.height()});
                },
                removeOthers);
            break;
        case Style::RevealZoom:
            screen.insertSubview(scene, current.get());
            View::animate(
                0.5,
                [current] {
                    // The frame is moved up by half a height before the scale is set, because the
                    // frame is read and written here while the transform is still untouched.
                    const Rect f = current->frame();
                    current->setFrame({f.origin.x, -0.5 * f.height(), f.width(), f.height()});
                    current->setTransform(AffineTransform::scale(0.5, 0.5));
                    current->setAlpha(0);
                },
                removeOthers);
            break;
        case Style::SlideUp: {
            const Rect f = scene->frame();
            // Starts one full height down, just out of sight, and moves up to y = 0.
            scene->setFrame({f.origin.x, f.height(), f.width(), f.height()});
            screen.addSubview(scene);
            View::animate(
                0.5,
                [scene] {
                    const Rect g = scene->frame();
                    scene->setFrame({g.origin.x, 0, g.width(), g.height()});
                },
                removeOthers);
            break;
        }
        case Style::ZoomIn:
            scene->setTransform(AffineTransform::scale(0.01, 0.01));
            screen.addSubview(scene);
            View::animate(0.3, [scene] { scene->setTransform(AffineTransform::identity()); }, removeOthers);
            break;
        case Style::None:
            screen.addSubview(scene);
            // Nothing is animated, so the other scenes can go at once.
            removeScenes(scene.get());
            break;
    }
    // Has to be set before the scene's play runs, since showNextScene finds its place in the list
    // through it. The animations above keep their own pointer to the previous scene.
    currentScene = scene;
}

void TutorialViewController::removeScenes(const TutorialScene* except) {
    for (const auto& scene : scenes) {
        if (scene.get() != except) scene->removeFromSuperview();
    }
}

void TutorialViewController::showNextScene() {
    if (!currentScene) return;
    // Found by identity. Without a current scene, or with one that is no longer in the list, the
    // request is ignored.
    const auto found = std::find(scenes.begin(), scenes.end(), currentScene);
    if (found == scenes.end()) return;
    if (std::next(found) != scenes.end()) {
        auto next = *std::next(found);
        present(next);
        next->play();
        return;
    }
    if (scenes.empty()) return;
    // The last scene either closes the screen or leads back to the first entry, the intro. That
    // one is presented without play, and a press on its buttons builds a new list.
    if (shownFromACRSettings) {
        close();
    } else {
        present(scenes.front());
    }
}

void TutorialViewController::pressedClose() { close(); }

void TutorialViewController::close() {
    track(AnalyticsEvent::tutorialDismiss);
    // The callback comes before any animation, and with dismissOnClose false it is the last thing
    // that happens here.
    if (onClose) onClose();
    if (!dismissOnClose) return;
    // Hidden at once, so that it cannot be pressed again while the phone animates away.
    closeButton->setHidden(true);
    std::weak_ptr<TutorialViewController> weak = weakAs<TutorialViewController>();
    auto phone = phoneSimulator;
    // The phone first swells to 1.15 within 0.1 seconds, then shrinks to almost nothing as the
    // root fades over 0.3. Only then does the screen dismiss, without an animation of its own. The
    // controller is held weakly throughout and may be gone by any of these stages.
    View::animate(
        0.1, [phone] { phone->setTransform(AffineTransform::scale(1.15, 1.15)); },
        [weak, phone](bool) {
            auto root = [weak]() -> std::shared_ptr<View> {
                auto self = weak.lock();
                return self ? self->view() : nullptr;
            }();
            View::animate(
                0.3,
                [phone, root] {
                    phone->setTransform(AffineTransform::scale(0.01, 0.01));
                    if (root) root->setAlpha(0);
                },
                [weak](bool) {
                    if (auto self = weak.lock()) self->dismiss(false);
                });
        });
}

// --- The stage ---------------------------------------------------------------------------------------

void TutorialViewController::showToolTip(std::optional<std::string> text, std::optional<ScreenPoint> at,
                                         std::optional<ArrowDirection> arrow) {
    View& screen = *phoneSimulator->screen;
    // Back onto the display first: position is given fractions of the display, and an earlier call
    // may have left the tooltip on the stage.
    toolTipView->removeFromSuperview();
    screen.addSubview(toolTipView);
    Accessibility::post(AccessibilityNotification::screenChanged);
    // No position means hide. A position without a text also leaves the tooltip hidden, though it
    // is still laid out.
    if (!at) {
        toolTipView->setHidden(true);
        return;
    }
    toolTipView->setHidden(!text.has_value());
    if (toolTipView->label) toolTipView->label->setText(text);
    // The size has to follow the new text before the tooltip is positioned.
    toolTipView->sizeToFit();
    toolTipView->position(arrow.value_or(ArrowDirection::down), at->x, at->y);
    // Out of the phone, so that the phone does not clip it, onto the stage.
    Rect frame = toolTipView->frame();
    // Adds the phone's origin in the stage and the display's origin in the phone. On a stage of
    // 393 by 852 that is 46.5 + 10 = 56.5 across and 121 + 50 = 171 down.
    frame.origin.x += phoneSimulator->frame().origin.x + screen.frame().origin.x;
    frame.origin.y += phoneSimulator->frame().origin.y + screen.frame().origin.y;
    toolTipView->removeFromSuperview();
    stageView->addSubview(toolTipView);
    // Adding the tooltip put it on top, so the finger is raised over it again.
    if (auto* parent = fingerView->superview()) parent->bringSubviewToFront(fingerView.get());
    // The frame is set before the transform, because it would be misread on a view that is already
    // scaled down.
    toolTipView->setFrame(frame);
    toolTipView->setTransform(AffineTransform::scale(0.01, 0.01));
    auto tooltip = toolTipView;
    View::animate(0.7, 0, 0.7, 0, AnimationOptions{}, [tooltip] { tooltip->setTransform(AffineTransform::identity()); });
    Accessibility::post(AccessibilityNotification::layoutChanged, toolTipView->dumpLine());
}

void TutorialViewController::moveFinger(double x, double y, double duration) {
    View& screen = *phoneSimulator->screen;
    View* container = screen.superview();
    if (!container) return;
    // The display's frame is in its superview's coordinates, so it is converted from there to the
    // stage, where the finger lives. On a stage of 393 by 852 the origin is (56.5, 171), and (0.5,
    // 0.9) leads to (56.5 + 140, 171 + 459) = (196.5, 630). The stage's own scale plays no part.
    const Point origin = container->convert(screen.frame().origin, stageView.get());
    const Point target{origin.x + screen.bounds().width() * x, origin.y + screen.bounds().height() * y};
    auto finger = fingerView;
    View::animate(duration, 0, AnimationOptions{}, [finger, target] { finger->setCenter(target); });
}

void TutorialViewController::hideFinger() {
    auto finger = fingerView;
    // With a duration of 0 the finger vanishes without a visible fade, and it is marked hidden
    // once the animation completes.
    View::animate(0, [finger] { finger->setAlpha(0); }, [finger](bool) { finger->setHidden(true); });
}

}  // namespace quorvo::tutorials
