/*
 * Sets up the intro page with its two play buttons, and the three scenes of the
 * automatic-recording sequence. The intro queues no steps: it waits for a press and forwards it to
 * a closure supplied from outside. The other scenes hand their target and tooltip to shared step
 * builders and run the result.
 */
#include "QuorvoTutorials/IntroScenes.hpp"

#include "QuorvoLocalization/Localization.hpp"

namespace quorvo::tutorials {

using namespace platform::ui;
using quorvo::ui::localized;
using Style = TutorialScene::PresentationStyle;

// --- Intro ---------------------------------------------------------------------------

void Scene_Intro::setup() {
    setupView("Scene_Intro");
    if (label) label->setText(localized("text.learn_how_to_record", {quorvo::ui::appShortName()}));
    std::weak_ptr<Scene_Intro> weak = weakAs<Scene_Intro>();
    // Wires either button. The closure is passed as a pointer to member and read only when the
    // button is pressed, so it may be assigned after setup; while it is unset a press does
    // nothing. The handler holds the scene weakly, so the button does not keep it alive.
    const auto connect = [&weak](TutorialPlayButton* button, const char* caption, const char* identifier,
                                 std::function<void()> Scene_Intro::*closure) {
        if (!button) return;
        if (button->label) button->label->setText(localized(caption));
        if (button->pulsingView) button->pulsingView->setAccessibilityLabel(localized(caption));
        button->onPressed = [weak, closure] {
            auto self = weak.lock();
            if (self && (*self).*closure) ((*self).*closure)();
        };
        button->setAccessibilityIdentifier(identifier);
    };
    connect(incomingPlayButton.get(), "text.recording_incoming_calls", incomingButtonIdentifier,
            &Scene_Intro::onPressedIncoming);
    connect(outgoingPlayButton.get(), "text.recording_outgoing_calls", outgoingButtonIdentifier,
            &Scene_Intro::onPressedOutgoing);
    presentationStyle = Style::None;
}

// --- Automatic recording -----------------------------------------------------------------

void Scene1_ACR::setup() { setupTarget("Scene1_ACR", Style::ZoomIn, 1.4, 0.4f); }

void Scene1_ACR::play() { runSteps(tooltipThenArm(0.6, localized("label.record_icon"), {0.5, 0.85}, 0.5, 0, *pulsingView)); }

void Scene2_ACR::setup() { setupTarget("Scene2_ACR", Style::RevealDown, 1.7); }

void Scene2_ACR::play() {
    runSteps(tooltipThenArm(0.7, localized("label.tap_outgoing_call"), {0.26, 0.75}, 1.5, 2.0, *pulsingView));
}

void Scene3_ACR::connectOutlets(const SceneOutlets& outlets) {
    // The base still has to connect its own outlets; this override only adds the image and the
    // label.
    TargetScene::connectOutlets(outlets);
    imageView = outlets.imageView;
    label = outlets.label;
}

void Scene3_ACR::setup() {
    setupTarget("Scene3_ACR", Style::SlideUp, 1.7);
    label->setText(std::nullopt);
}

void Scene3_ACR::play() {
    // Setup empties the label too; doing it again here makes each play start without text left by
    // an earlier run.
    label->setText(std::nullopt);
    runSteps(diallerSteps(label, *pulsingView,
                          [this] { showToolTip(localized("label.tap_call_and_record"), 0.5, 0.72); }));
}

}  // namespace quorvo::tutorials
