#include "QuorvoTutorials/IncomingScenes.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/Delay.hpp"

namespace quorvo::tutorials {

using namespace platform::ui;
using quorvo::ui::localized;

void Scene1_Incoming::setup() {
    setupView("Scene1_Incoming");
    presentationStyle = PresentationStyle::FadeIn;
}

void Scene1_Incoming::play() {
    runSteps({{1.0, 0, [this] {
                   hideToolTip();
                   showNextScene();
               }}});
}

void Scene2_Incoming::connectOutlets(const SceneOutlets& outlets) { pulsingView = outlets.pulsingView; }

void Scene2_Incoming::setup() {
    setupView("Scene2_Incoming");
    presentationStyle = PresentationStyle::FadeIn;
    pulsingView->scale = 1.7;
}

void Scene2_Incoming::play() {
    runSteps({
        {1.0, 0, [this] { moveFinger(1.0, 1.0, 0); }},
        {0.3, 0, [this] { showToolTip(localized("label.answer_call"), 0.76, 0.75); }},
        {1.0, 3.0, [this] { armTarget(*pulsingView); }},
    });
}

void Scene3_Incoming::connectOutlets(const SceneOutlets& outlets) { pulsingView = outlets.pulsingView; }

void Scene3_Incoming::setup() {
    setupView("Scene3_Incoming");
    presentationStyle = PresentationStyle::FadeIn;
    pulsingView->scale = 1.7;
}

void Scene3_Incoming::play() {
    // The pulse starts a second before the tap handler is installed.
    runSteps({
        {1.0, 0, [this] { showToolTip(localized("label.goto_home_screen"), 0.5, 0.95); }},
        {1.0, 3.0,
         [this] {
             startPulsing(*pulsingView);
             moveFinger(0.5, 0.95, 1.0);
         }},
        {1.0, 0, [this] { pulsingView->onTap = tapHandler(); }},
    });
}

void Scene4_Incoming::connectOutlets(const SceneOutlets& outlets) { pulsingView = outlets.pulsingView; }

void Scene4_Incoming::setup() {
    setupView("Scene4_Incoming");
    presentationStyle = PresentationStyle::RevealZoom;
    pulsingView->scale = 1.7;
}

void Scene4_Incoming::play() {
    runSteps({{1.0, 0, [this] {
                   showToolTip(localized("label.open_app", {quorvo::ui::appShortName()}), 0.63, 0.5, ArrowDirection::up);
                   std::weak_ptr<Scene4_Incoming> weak = weakAs<Scene4_Incoming>();
                   quorvo::ui::delay(0.3, [weak] {
                       if (auto self = weak.lock()) self->startPulsing(*self->pulsingView);
                   });
                   pulsingView->onTap = tapHandler();
               }}});
}

void Scene5_Incoming::connectOutlets(const SceneOutlets& outlets) { pulsingContinueView = outlets.pulsingView; }

void Scene5_Incoming::setup() {
    setupView("Scene5_Incoming");
    presentationStyle = PresentationStyle::ZoomIn;
    pulsingContinueView->scale = 2.2;
    pulsingContinueView->animationOpacity = 0.4f;
}

void Scene5_Incoming::play() {
    runSteps({
        {1.0, 0, [this] { showToolTip(localized("label.record_icon"), 0.5, 0.85); }},
        {0.5, 0, [this] { armTarget(*pulsingContinueView); }},
    });
}

void Scene6_Incoming::connectOutlets(const SceneOutlets& outlets) { pulsingView = outlets.pulsingView; }

void Scene6_Incoming::setup() {
    setupView("Scene6_Incoming");
    presentationStyle = PresentationStyle::RevealDown;
    pulsingView->scale = 1.7;
}

void Scene6_Incoming::play() {
    runSteps({
        {0.7, 0, [this] { showToolTip(localized("label.call_icon"), 0.26, 0.75); }},
        {1.5, 2.0, [this] { armTarget(*pulsingView); }},
    });
}

void Scene7_Incoming::connectOutlets(const SceneOutlets& outlets) {
    std::weak_ptr<Scene7_Incoming> weak = weakAs<Scene7_Incoming>();
    outlets.continueButton->addTarget(
        [weak](Control&) {
            if (auto self = weak.lock()) self->continueButtonTapped();
        },
        ControlEvent::touchUpInside);
}

void Scene7_Incoming::setup() {
    setupView("Scene7_Incoming");
    presentationStyle = PresentationStyle::FadeIn;
}

void Scene7_Incoming::play() {
    runSteps({{0.7, 0, [this] {
                   showToolTip(localized("label.dial_access_number"), 0.5, 0.7);
                   moveFinger(0.5, 0.7, 1.0);
               }}});
}

void Scene7_Incoming::continueButtonTapped() {
    runSteps({{0.1 + 0.05, 0, [this] {
                   hideToolTip();
                   hideFinger();
                   showNextScene();
               }}});
}

void Scene8_Incoming::connectOutlets(const SceneOutlets& outlets) { pulsingView = outlets.pulsingView; }

void Scene8_Incoming::setup() {
    setupView("Scene8_Incoming");
    presentationStyle = PresentationStyle::RevealDown;
    pulsingView->scale = 1.7;
}

void Scene8_Incoming::play() {
    runSteps({
        {0.7, 0, [this] { showToolTip(localized("label.tap_button", {localized("label.merge_call")}), 0.225, 0.5); }},
        {1.5, 2.0, [this] { armTarget(*pulsingView); }},
    });
}

void Scene9_Incoming::setup() {
    setupView("Scene9_Incoming");
    presentationStyle = PresentationStyle::FadeIn;
}

void Scene9_Incoming::play() {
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
