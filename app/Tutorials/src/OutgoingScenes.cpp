#include "QuorvoTutorials/OutgoingScenes.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/Delay.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Image.hpp"

namespace quorvo::tutorials {

using namespace platform::ui;
using quorvo::ui::localized;

namespace {

Image asset(const char* name) { return Image::named(name).value_or(Image(name, {280, 510})); }

}  // namespace

// --- Title ------------------------------------------------------------------------------

void Scene1_Outgoing::connectOutlets(const SceneOutlets& outlets) {
    button = outlets.button;
    label = outlets.label;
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
    layoutIfNeeded();
    button->imageView().contentMode = ContentMode::scaleAspectFit;
    presentationStyle = PresentationStyle::None;
}

void Scene1_Outgoing::pressedPlay() {
    presentationStyle = PresentationStyle::RevealDown;
    showNextScene();
}

void Scene1_Outgoing::traitCollectionDidChange(const TraitCollection& previous) {
    TutorialScene::traitCollectionDidChange(previous);
    if (label) label->setFont(Font::preferredFont(TextStyle::largeTitle));
    layoutIfNeeded();
}

// --- Open the app, record icon, call icon ---------------------------------------------------

void Scene2_Outgoing::connectOutlets(const SceneOutlets& outlets) { pulsingView = outlets.pulsingView; }

void Scene2_Outgoing::setup() {
    setupView("Scene2_Outgoing");
    presentationStyle = PresentationStyle::FadeIn;
    // Tappable from the start; the pulse follows the tooltip.
    pulsingView->onTap = tapHandler();
    pulsingView->scale = 2.0;
}

void Scene2_Outgoing::play() {
    runSteps({{0.3, 0, [this] {
                   showToolTip(localized("label.open_app", {quorvo::ui::appShortName()}), 0.63, 0.5, ArrowDirection::up);
                   std::weak_ptr<Scene2_Outgoing> weak = weakAs<Scene2_Outgoing>();
                   quorvo::ui::delay(0.3, [weak] {
                       if (auto self = weak.lock()) self->startPulsing(*self->pulsingView);
                   });
               }}});
}

void Scene3_Outgoing::connectOutlets(const SceneOutlets& outlets) { pulsingView = outlets.pulsingView; }

void Scene3_Outgoing::setup() {
    setupView("Scene3_Outgoing");
    presentationStyle = PresentationStyle::ZoomIn;
    pulsingView->scale = 1.4;
    pulsingView->animationOpacity = 0.4f;
}

void Scene3_Outgoing::play() {
    runSteps({
        {0.6, 0, [this] { showToolTip(localized("label.record_icon"), 0.5, 0.85); }},
        {0.5, 0, [this] { armTarget(*pulsingView); }},
    });
}

void Scene3a_Outgoing::connectOutlets(const SceneOutlets& outlets) { pulsingView = outlets.pulsingView; }

void Scene3a_Outgoing::setup() {
    setupView("Scene3a_Outgoing");
    presentationStyle = PresentationStyle::RevealDown;
    pulsingView->scale = 1.7;
}

void Scene3a_Outgoing::play() {
    runSteps({
        {0.7, 0, [this] { showToolTip(localized("label.call_icon"), 0.26, 0.75); }},
        {1.5, 2.0, [this] { armTarget(*pulsingView); }},
    });
}

// --- Access number ----------------------------------------------------------------------------

void Scene3b_Outgoing::connectOutlets(const SceneOutlets& outlets) {
    std::weak_ptr<Scene3b_Outgoing> weak = weakAs<Scene3b_Outgoing>();
    outlets.continueButton->addTarget(
        [weak](Control&) {
            if (auto self = weak.lock()) self->continueButtonTapped();
        },
        ControlEvent::touchUpInside);
}

void Scene3b_Outgoing::setup() {
    setupView("Scene3b_Outgoing");
    presentationStyle = PresentationStyle::FadeIn;
}

void Scene3b_Outgoing::play() {
    runSteps({{0.7, 0, [this] {
                   showToolTip(localized("label.dial_access_number"), 0.5, 0.7);
                   moveFinger(0.5, 0.7, 1.0);
               }}});
}

void Scene3b_Outgoing::continueButtonTapped() {
    runSteps({{0.1 + 0.05, 0, [this] {
                   hideToolTip();
                   hideFinger();
                   showNextScene();
               }}});
}

// --- Add a call, dial, merge, recording --------------------------------------------------------

void Scene4_Outgoing::connectOutlets(const SceneOutlets& outlets) {
    imageView = outlets.imageView;
    pulsingView = outlets.pulsingView;
}

void Scene4_Outgoing::setup() {
    setupView("Scene4_Outgoing");
    presentationStyle = PresentationStyle::SlideUp;
    pulsingView->scale = 1.7;
}

void Scene4_Outgoing::play() {
    runSteps({
        {0.2, 0, [this] { showToolTip(localized("text.wait_until_enabled"), 0.225, 0.47); }},
        {2.0, 2.0,
         [this] {
             imageView->setImage(asset("TutorialNew.AddCall"));
             showToolTip(localized("label.tap_button", {localized("label.add_call")}), 0.225, 0.47);
         }},
        {0.5, 2.0, [this] { moveFinger(0.225, 0.555, 1.0); }},
        {1.0, 0, [this] { pressFinger(); }},
        {0.1 + 0.05, 0, [this] { armTarget(*pulsingView); }},
    });
}

void Scene5_Outgoing::connectOutlets(const SceneOutlets& outlets) {
    pulsingView = outlets.pulsingView;
    imageView = outlets.imageView;
    label = outlets.label;
}

void Scene5_Outgoing::setup() {
    setupView("Scene5_Outgoing");
    presentationStyle = PresentationStyle::SlideUp;
    pulsingView->scale = 1.7;
    label->setText(std::nullopt);
}

void Scene5_Outgoing::play() {
    label->setText(std::nullopt);
    std::vector<Step> steps{{0.7, 0, [this] { moveFinger(0.5, 0.47, 1.0); }}};
    auto typing = typingSteps(label, {0, 0, [this] { moveFinger(0.5, 0.81, 1.0); }});
    steps.insert(steps.end(), typing.begin(), typing.end());
    steps.push_back({1.0, 0, [this] {
                         imageView->setImage(asset("TutorialNew.DiallerOverlay"));
                         showToolTip(localized("text.call_number_to_record"), 0.5, 0.72, ArrowDirection::down);
                     }});
    steps.push_back({0.5, 0, [this] { armTarget(*pulsingView); }});
    runSteps(std::move(steps));
}

void Scene6_Outgoing::connectOutlets(const SceneOutlets& outlets) { pulsingView = outlets.pulsingView; }

void Scene6_Outgoing::setup() {
    setupView("Scene6_Outgoing");
    presentationStyle = PresentationStyle::RevealDown;
    pulsingView->scale = 1.7;
}

void Scene6_Outgoing::play() {
    runSteps({
        {0.7, 0, [this] { showToolTip(localized("label.tap_button", {localized("label.merge_call")}), 0.225, 0.51); }},
        {0.5, 2.0, [this] { moveFinger(0.225, 0.555, 1.2); }},
        {1.2, 0, [this] { armTarget(*pulsingView); }},
    });
}

void Scene7_Outgoing::setup() {
    setupView("Scene7_Outgoing");
    presentationStyle = PresentationStyle::FadeIn;
}

void Scene7_Outgoing::play() {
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
