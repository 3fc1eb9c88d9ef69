/*
 * Runs the outgoing-call half of the tutorial, from a title page with a play button to the call
 * being recorded. Each setup loads a scene's content and picks its presentation; play queues timed
 * steps that move the tooltip and finger shared by the scenes. The title waits for its button,
 * scenes with a target make its pulsing view tappable, and the last scene moves on by itself.
 * Outlets are mostly used unchecked, so they must be connected before setup or play touches them.
 */
#include "QuorvoTutorials/OutgoingScenes.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/Delay.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Image.hpp"

namespace quorvo::tutorials {

using namespace platform::ui;
using quorvo::ui::localized;
using Style = TutorialScene::PresentationStyle;

namespace {

// Falls back to a 280 by 510 image of the same name when the lookup finds none, so a step has a
// picture to set either way.
Image sceneAsset(const char* name) { return Image::named(name).value_or(Image(name, {280, 510})); }

}  // namespace

// --- Title ------------------------------------------------------------------------------

void Scene1_Outgoing::connectOutlets(const SceneOutlets& outlets) {
    button = outlets.button;
    label = outlets.label;
    // The button stores this action and the scene holds the button, so a strong capture would form
    // a cycle.
    std::weak_ptr<Scene1_Outgoing> weak = weakAs<Scene1_Outgoing>();
    button->addTarget(
        [weak](Control&) {
            if (auto self = weak.lock()) self->pressedPlay();
        },
        ControlEvent::touchUpInside);
}

void Scene1_Outgoing::setup() {
    setupView("Scene1_Outgoing");
    button->setAccessibilityLabel(localized("accessibility.play_label"));
    button->setAccessibilityHint(localized("accessibility.play_tutorial_hint"));
    label->setText(localized("text.how_to_record", {quorvo::ui::appShortName()}));
    label->setFont(Font::preferredFont(TextStyle::largeTitle));
    // Text and font are set before this pass so that the layout takes both into account.
    layoutIfNeeded();
    button->imageView().contentMode = ContentMode::scaleAspectFit;
    presentationStyle = Style::None;
}

void Scene1_Outgoing::pressedPlay() {
    // The scene comes in with style None and changes to RevealDown only on the press. The
    // assignment has to precede showNextScene, so that the new style is already set while the
    // switch is handled.
    presentationStyle = Style::RevealDown;
    showNextScene();
}

void Scene1_Outgoing::traitCollectionDidChange(const TraitCollection& previous) {
    TutorialScene::traitCollectionDidChange(previous);
    // The preferred font depends on the user's text size, so it is fetched again when traits
    // change. The check covers a change that arrives before the label is connected.
    if (label) label->setFont(Font::preferredFont(TextStyle::largeTitle));
    layoutIfNeeded();
}

// --- Open the app, record icon, call icon, access number ----------------------------------------

void Scene2_Outgoing::setup() {
    setupTarget("Scene2_Outgoing", Style::FadeIn, std::nullopt);
    // Tappable from the start; the pulse follows the tooltip.
    pulsingView->onTap = tapHandler();
    pulsingView->scale = 2.0;
}

void Scene2_Outgoing::play() {
    runSteps({{0.3, 0, [this] {
                   showToolTip(localized("label.open_app", {quorvo::ui::appShortName()}), 0.63, 0.5, ArrowDirection::up);
                   std::weak_ptr<Scene2_Outgoing> weak = weakAs<Scene2_Outgoing>();
                   // The delayed call outlives the step that made it, so it holds the scene weakly
                   // and does nothing once the scene is gone.
                   quorvo::ui::delay(0.3, [weak] {
                       if (auto self = weak.lock()) self->startPulsing(*self->pulsingView);
                   });
               }}});
}

void Scene3_Outgoing::setup() { setupTarget("Scene3_Outgoing", Style::ZoomIn, 1.4, 0.4f); }

void Scene3_Outgoing::play() {
    runSteps(tooltipThenArm(0.6, localized("label.record_icon"), {0.5, 0.85}, 0.5, 0, *pulsingView));
}

void Scene3a_Outgoing::setup() { setupTarget("Scene3a_Outgoing", Style::RevealDown, 1.7); }

void Scene3a_Outgoing::play() {
    runSteps(tooltipThenArm(0.7, localized("label.call_icon"), {0.26, 0.75}, 1.5, 2.0, *pulsingView));
}

void Scene3b_Outgoing::setup() {
    setupView("Scene3b_Outgoing");
    presentationStyle = Style::FadeIn;
}

// --- Add a call, dial, merge, recording --------------------------------------------------------

void Scene4_Outgoing::connectOutlets(const SceneOutlets& outlets) {
    // The base call keeps the target's connection; the image is added because play swaps its
    // picture.
    TargetScene::connectOutlets(outlets);
    imageView = outlets.imageView;
}

void Scene4_Outgoing::setup() { setupTarget("Scene4_Outgoing", Style::SlideUp, 1.7); }

void Scene4_Outgoing::play() {
    // The finger's move takes 1.0 s and the press waits the same 1.0 s, so it falls as the finger
    // arrives. The target is armed 0.15 s after the press.
    runSteps({
        {0.2, 0, [this] { showToolTip(localized("text.wait_until_enabled"), 0.225, 0.47); }},
        {2.0, 2.0,
         [this] {
             // Picture and tooltip change in one step, so the prompt to tap does not appear over
             // the earlier picture.
             imageView->setImage(sceneAsset("TutorialNew.AddCall"));
             showToolTip(localized("label.tap_button", {localized("label.add_call")}), 0.225, 0.47);
         }},
        {0.5, 2.0, [this] { moveFinger(0.225, 0.555, 1.0); }},
        {1.0, 0, [this] { pressFinger(); }},
        {0.1 + 0.05, 0, [this] { armTarget(*pulsingView); }},
    });
}

void Scene5_Outgoing::connectOutlets(const SceneOutlets& outlets) {
    TargetScene::connectOutlets(outlets);
    imageView = outlets.imageView;
    label = outlets.label;
}

void Scene5_Outgoing::setup() {
    setupTarget("Scene5_Outgoing", Style::SlideUp, 1.7);
    label->setText(std::nullopt);
}

void Scene5_Outgoing::play() {
    // Emptied at each play as well as in setup, so text from an earlier run is not left in the
    // label.
    label->setText(std::nullopt);
    // The shared dialler steps take the label and the target; the callback adds what is particular
    // to this scene, the overlay picture and a tooltip pointing down.
    runSteps(diallerSteps(label, *pulsingView, [this] {
        imageView->setImage(sceneAsset("TutorialNew.DiallerOverlay"));
        showToolTip(localized("text.call_number_to_record"), 0.5, 0.72, ArrowDirection::down);
    }));
}

void Scene6_Outgoing::setup() { setupTarget("Scene6_Outgoing", Style::RevealDown, 1.7); }

void Scene6_Outgoing::play() {
    // The finger travels for 1.2 s and the last step waits the same 1.2 s, so the target is armed
    // on arrival. Change the two figures together.
    runSteps({
        {0.7, 0, [this] { showToolTip(localized("label.tap_button", {localized("label.merge_call")}), 0.225, 0.51); }},
        {0.5, 2.0, [this] { moveFinger(0.225, 0.555, 1.2); }},
        {1.2, 0, [this] { armTarget(*pulsingView); }},
    });
}

void Scene7_Outgoing::setup() {
    setupView("Scene7_Outgoing");
    presentationStyle = Style::FadeIn;
}

void Scene7_Outgoing::play() {
    // Nothing is tapped here, so the scene ends itself. The closing step comes 2.0 s after the
    // finger's 1.0 s move begins, which leaves it at rest for about a second; the tooltip and
    // finger are hidden before the next scene is requested.
    runSteps({
        {0.7, 0,
         [this] {
             showToolTip(localized("text.call_is_recording"), 0.5, 0.14);
             moveFinger(0.5, 0.26, 1.0);
         }},
        {2.0, 0,
         [this] {
             hideToolTip();
             hideFinger();
             showNextScene();
         }},
    });
}

}  // namespace quorvo::tutorials
