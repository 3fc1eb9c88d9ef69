#include "QuorvoTutorials/IntroScenes.hpp"

#include "QuorvoLocalization/Localization.hpp"

namespace quorvo::tutorials {

using namespace platform::ui;
using quorvo::ui::localized;

// --- Intro ---------------------------------------------------------------------------

void Scene_Intro::setup() {
    setupView("Scene_Intro");
    if (label) label->setText(localized("text.learn_how_to_record", {quorvo::ui::appShortName()}));
    std::weak_ptr<Scene_Intro> weak = weakAs<Scene_Intro>();
    if (incomingPlayButton) {
        if (incomingPlayButton->label) incomingPlayButton->label->setText(localized("text.recording_incoming_calls"));
        incomingPlayButton->onPressed = [weak] {
            auto self = weak.lock();
            if (self && self->onPressedIncoming) self->onPressedIncoming();
        };
        incomingPlayButton->setAccessibilityIdentifier(incomingButtonIdentifier);
    }
    if (outgoingPlayButton) {
        if (outgoingPlayButton->label) outgoingPlayButton->label->setText(localized("text.recording_outgoing_calls"));
        outgoingPlayButton->onPressed = [weak] {
            auto self = weak.lock();
            if (self && self->onPressedOutgoing) self->onPressedOutgoing();
        };
        outgoingPlayButton->setAccessibilityIdentifier(outgoingButtonIdentifier);
    }
    presentationStyle = PresentationStyle::None;
}

// --- Automatic recording -----------------------------------------------------------------

void Scene1_ACR::connectOutlets(const SceneOutlets& outlets) { pulsingView = outlets.pulsingView; }

void Scene1_ACR::setup() {
    setupView("Scene1_ACR");
    presentationStyle = PresentationStyle::ZoomIn;
    pulsingView->scale = 1.4;
    pulsingView->animationOpacity = 0.4f;
}

void Scene1_ACR::play() {
    runSteps({
        {0.6, 0, [this] { showToolTip(localized("label.record_icon"), 0.5, 0.85); }},
        {0.5, 0, [this] { armTarget(*pulsingView); }},
    });
}

void Scene2_ACR::connectOutlets(const SceneOutlets& outlets) { pulsingView = outlets.pulsingView; }

void Scene2_ACR::setup() {
    setupView("Scene2_ACR");
    presentationStyle = PresentationStyle::RevealDown;
    pulsingView->scale = 1.7;
}

void Scene2_ACR::play() {
    runSteps({
        {0.7, 0, [this] { showToolTip(localized("label.tap_outgoing_call"), 0.26, 0.75); }},
        {1.5, 2.0, [this] { armTarget(*pulsingView); }},
    });
}

void Scene3_ACR::connectOutlets(const SceneOutlets& outlets) {
    pulsingView = outlets.pulsingView;
    imageView = outlets.imageView;
    label = outlets.label;
}

void Scene3_ACR::setup() {
    setupView("Scene3_ACR");
    label->setText(std::nullopt);
    presentationStyle = PresentationStyle::SlideUp;
    pulsingView->scale = 1.7;
}

void Scene3_ACR::play() {
    label->setText(std::nullopt);
    std::vector<Step> steps{{0.7, 0, [this] { moveFinger(0.5, 0.47, 1.0); }}};
    auto typing = typingSteps(label, {0, 0, [this] { moveFinger(0.5, 0.81, 1.0); }});
    steps.insert(steps.end(), typing.begin(), typing.end());
    steps.push_back({1.0, 0, [this] { showToolTip(localized("label.tap_call_and_record"), 0.5, 0.72); }});
    steps.push_back({0.5, 0, [this] { armTarget(*pulsingView); }});
    runSteps(std::move(steps));
}

}  // namespace quorvo::tutorials
