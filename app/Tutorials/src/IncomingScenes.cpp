/*
 * Runs the incoming-call half of the tutorial as a chain of scenes. Each setup loads the scene's
 * content and picks how it is presented; play then queues timed steps that drive the tooltip and
 * finger shared by the scenes. A scene either asks for the next one itself at the end of its
 * steps, or gives a pulsing view a tap handler and leaves the move to the user.
 */
#include "QuorvoTutorials/IncomingScenes.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/Delay.hpp"

namespace quorvo::tutorials {

using namespace platform::ui;
using quorvo::ui::localized;
using Style = TutorialScene::PresentationStyle;

void Scene1_Incoming::setup() {
    setupView("Scene1_Incoming");
    presentationStyle = Style::FadeIn;
}

void Scene1_Incoming::play() {
    // There is nothing to tap here, so the scene moves itself on, clearing the tooltip first so
    // that it does not linger over the next scene.
    runSteps({{1.0, 0, [this] {
                   hideToolTip();
                   showNextScene();
               }}});
}

void Scene2_Incoming::setup() { setupTarget("Scene2_Incoming", Style::FadeIn, 1.7); }

void Scene2_Incoming::play() {
    // The zero duration puts the finger in its starting place without travel, before the tooltip
    // appears and the target is armed.
    runSteps({
        {1.0, 0, [this] { moveFinger(1.0, 1.0, 0); }},
        {0.3, 0, [this] { showToolTip(localized("label.answer_call"), 0.76, 0.75); }},
        {1.0, 3.0, [this] { armTarget(*pulsingView); }},
    });
}

void Scene3_Incoming::setup() { setupTarget("Scene3_Incoming", Style::FadeIn, 1.7); }

void Scene3_Incoming::play() {
    // The pulse starts a second before the tap handler is installed.
    runSteps({
        {1.0, 0, [this] { showToolTip(localized("label.goto_home_screen"), 0.5, 0.95); }},
        {1.0, 3.0,
         [this] {
             // The finger's move lasts 1.0 s, the same as the wait before the next step, so the
             // tap handler is installed as the finger arrives.
             startPulsing(*pulsingView);
             moveFinger(0.5, 0.95, 1.0);
         }},
        {1.0, 0, [this] { pulsingView->onTap = tapHandler(); }},
    });
}

void Scene4_Incoming::setup() { setupTarget("Scene4_Incoming", Style::RevealZoom, 1.7); }

void Scene4_Incoming::play() {
    runSteps({{1.0, 0, [this] {
                   showToolTip(localized("label.open_app", {quorvo::ui::appShortName()}), 0.63, 0.5, ArrowDirection::up);
                   std::weak_ptr<Scene4_Incoming> weak = weakAs<Scene4_Incoming>();
                   // Only the pulse waits the extra 0.3 s; the tap handler below is set at once,
                   // so a tap counts even before the pulse starts. The weak reference lets the
                   // delayed call lapse if the scene is gone.
                   quorvo::ui::delay(0.3, [weak] {
                       if (auto self = weak.lock()) self->startPulsing(*self->pulsingView);
                   });
                   pulsingView->onTap = tapHandler();
               }}});
}

void Scene5_Incoming::connectOutlets(const SceneOutlets& outlets) { pulsingContinueView = outlets.pulsingView; }

void Scene5_Incoming::setup() {
    setupView("Scene5_Incoming");
    presentationStyle = Style::ZoomIn;
    // The outlet is used unchecked, so it must be connected by the time setupView returns. Scale
    // and opacity are set by hand because this scene does not go through setupTarget.
    pulsingContinueView->scale = 2.2;
    pulsingContinueView->animationOpacity = 0.4f;
}

void Scene5_Incoming::play() {
    runSteps(tooltipThenArm(1.0, localized("label.record_icon"), {0.5, 0.85}, 0.5, 0, *pulsingContinueView));
}

void Scene6_Incoming::setup() { setupTarget("Scene6_Incoming", Style::RevealDown, 1.7); }

void Scene6_Incoming::play() {
    runSteps(tooltipThenArm(0.7, localized("label.call_icon"), {0.26, 0.75}, 1.5, 2.0, *pulsingView));
}

void Scene7_Incoming::setup() {
    setupView("Scene7_Incoming");
    presentationStyle = Style::FadeIn;
}

void Scene8_Incoming::setup() { setupTarget("Scene8_Incoming", Style::RevealDown, 1.7); }

void Scene8_Incoming::play() {
    // The button's caption is localized first and then inserted into the localized sentence, so
    // the two change language together.
    runSteps(tooltipThenArm(0.7, localized("label.tap_button", {localized("label.merge_call")}), {0.225, 0.5}, 1.5,
                            2.0, *pulsingView));
}

void Scene9_Incoming::setup() {
    setupView("Scene9_Incoming");
    presentationStyle = Style::FadeIn;
}

void Scene9_Incoming::play() {
    // With no target to arm, the steps end the scene: 2.1 s after the press, the tooltip and
    // finger are hidden before the next scene is requested.
    runSteps({
        {0.7, 0,
         [this] {
             showToolTip(localized("text.call_is_recording"), 0.5, 0.14);
             moveFinger(0.5, 0.26, 1.0);
         }},
        {0.5, 0, [this] { pressFinger(); }},
        {0.1 + 2.0, 0,
         [this] {
             hideToolTip();
             hideFinger();
             showNextScene();
         }},
    });
}

}  // namespace quorvo::tutorials
