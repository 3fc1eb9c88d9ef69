/*
 * The base of the tutorial's scenes: it loads a scene's content, runs timed chains of steps and
 * passes requests for the tooltip, the finger and the next scene to the delegate. A scene's play
 * typically hands steps to runSteps, which performs them one after another on the main queue. A
 * tap on an armed target, or on the continue button of an AccessNumberScene, then asks the
 * delegate to move on. The delegate is held weakly, so these requests do nothing once it is gone.
 */
#include "QuorvoTutorials/TutorialScene.hpp"

#include <fmt/core.h>

#include "NibLoading.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoTutorials/FingerView.hpp"
#include "QuorvoUI/PulsingView.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/core/Console.hpp"
#include "platform/uikit/Accessibility.hpp"
#include "platform/uikit/Touch.hpp"

namespace quorvo::tutorials {

using namespace platform::ui;

std::string_view presentationStyleName(TutorialScene::PresentationStyle style) {
    using S = TutorialScene::PresentationStyle;
    switch (style) {
        case S::FadeIn: return "FadeIn";
        case S::RevealDown: return "RevealDown";
        case S::RevealZoom: return "RevealZoom";
        case S::SlideUp: return "SlideUp";
        case S::ZoomIn: return "ZoomIn";
        case S::None: return "None";
    }
    // Reached only by a value that matches none of the cases above.
    return "None";
}

TutorialScene::TutorialScene(Rect frame) : View(frame) {}

std::shared_ptr<View> TutorialScene::loadViewFromNib(std::string_view name) { return loadFirstView(name, this); }

// The loaded file calls connectOutlets on this scene, so outlets may be used only after this
// returns.
void TutorialScene::setupView(std::string_view nibName) { view = embedNibContent(*this, nibName, true); }

void TutorialScene::touchesBegan(const Touches& touches, const Event& event) {
    View::touchesBegan(touches, event);
    // The size check also guards the divisions below.
    if (touches.empty() || bounds().width() <= 0 || bounds().height() <= 0) return;
    const Point at = touches.front()->location(this);
    // Prints the touch as fractions of the scene, the same units that moveFinger and showToolTip
    // take. A touch at (140, 459) in a scene of 280 by 510 prints (0.50, 0.90).
    platform::console::print(fmt::format("({:.2f}, {:.2f})", at.x / bounds().width(), at.y / bounds().height()));
}

// --- Chains ------------------------------------------------------------------------

void TutorialScene::runSteps(std::vector<Step> steps) {
    // The chain owns both the scene and the steps until its last action has run, which is why
    // actions may capture a plain this. An empty list ends at once.
    scheduleStep(sharedAs<TutorialScene>(), std::make_shared<std::vector<Step>>(std::move(steps)), 0);
}

void TutorialScene::scheduleStep(std::shared_ptr<TutorialScene> scene, std::shared_ptr<std::vector<Step>> steps,
                                 std::size_t index) {
    if (index >= steps->size()) return;
    const Step& step = (*steps)[index];
    // A wait counts from the end of the step before, not from the start of the chain: waits of 0.7
    // and 1.0 fire at about 0.7 and 1.7 seconds. VoiceOver is asked anew for each step.
    const double wait = step.wait + (Accessibility::isVoiceOverRunning() ? step.voiceOverExtra : 0);
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + wait, [scene, steps, index] {
        (*steps)[index].action();
        scheduleStep(scene, steps, index + 1);
    });
}

// --- The stage --------------------------------------------------------------------------

void TutorialScene::showToolTip(std::string text, double x, double y, ArrowDirection arrow) {
    if (auto player = delegate.lock()) player->showToolTip(std::move(text), ScreenPoint{x, y}, arrow);
}

void TutorialScene::hideToolTip() {
    // A missing position is what tells the player to hide the tooltip.
    if (auto player = delegate.lock()) player->showToolTip(std::nullopt, std::nullopt, std::nullopt);
}

void TutorialScene::moveFinger(double x, double y, double duration) {
    if (auto player = delegate.lock()) player->moveFinger(x, y, duration);
}

void TutorialScene::pressFinger() {
    auto player = delegate.lock();
    if (!player) return;
    if (auto* finger = player->finger()) finger->click(defaultClickDuration);
}

void TutorialScene::hideFinger() {
    if (auto player = delegate.lock()) player->hideFinger();
}

void TutorialScene::showNextScene() {
    if (auto player = delegate.lock()) player->showNextScene();
}

void TutorialScene::finishOnTap() {
    // The tooltip goes first, because showNextScene starts the next scene, which may show one of
    // its own.
    hideToolTip();
    showNextScene();
}

std::function<void()> TutorialScene::tapHandler() {
    // The target belongs to the scene and keeps this handler, so a strong pointer here would form
    // a cycle.
    std::weak_ptr<TutorialScene> weak = weakAs<TutorialScene>();
    return [weak] {
        if (auto scene = weak.lock()) scene->finishOnTap();
    };
}

void TutorialScene::startPulsing(ui::PulsingView& target) {
    // The disc is made on the target's first layout, which the screen has
    // long done by the time a step asks for the pulse.
    target.layoutIfNeeded();
    target.startPulsing();
}

void TutorialScene::armTarget(ui::PulsingView& target) {
    // The tap handler is set only now, so an earlier tap on the target does not move the tutorial
    // on.
    startPulsing(target);
    target.onTap = tapHandler();
}

std::vector<TutorialScene::Step> TutorialScene::tooltipThenArm(double wait, std::string text, ScreenPoint at,
                                                               double armWait, double voiceOverExtra,
                                                               ui::PulsingView& target) {
    // The steps capture this and the target by reference, so run them through runSteps of this
    // same scene and pass a target it owns. armWait counts from the tooltip; voiceOverExtra is
    // added to it while VoiceOver runs, leaving time to hear the text.
    return {{wait, 0, [this, text = std::move(text), at] { showToolTip(text, at.x, at.y); }},
            {armWait, voiceOverExtra, [this, &target] { armTarget(target); }}};
}

std::vector<TutorialScene::Step> TutorialScene::diallerSteps(const std::shared_ptr<Label>& label,
                                                             ui::PulsingView& target,
                                                             std::function<void()> atCallButton) {
    static const char* const dialled[] = {"5",       "55",       "555",          "555-5",         "555-55",
                                          "555-555", "555-5555", "(555) 555-55", "(555) 555-555", "(555) 555-5555"};
    std::vector<Step> steps{{0.7, 0, [this] { moveFinger(0.5, 0.47, 1.0); }}};
    for (std::size_t i = 0; i < std::size(dialled); ++i) {
        const char* text = dialled[i];
        // The first press waits 1.0 second, as long as the finger's move to the keypad takes, and
        // the others follow 0.15 apart. Counted from the start: move at 0.7, first text at 1.7,
        // last at 1.7 + 9 * 0.15 = 3.05, move to the call button at 3.55, atCallButton at 4.55,
        // target armed at 5.05.
        steps.push_back({i == 0 ? 1.0 : 0.15, 0, [this, label, text] {
                             pressFinger();
                             label->setText(std::string(text));
                         }});
    }
    steps.push_back({0.5, 0, [this] { moveFinger(0.5, 0.81, 1.0); }});
    steps.push_back({1.0, 0, std::move(atCallButton)});
    steps.push_back({0.5, 0, [this, &target] { armTarget(target); }});
    return steps;
}

// --- Scene families --------------------------------------------------------------------------

void TargetScene::setupTarget(std::string_view nibName, PresentationStyle style, std::optional<double> scale,
                              std::optional<float> opacity) {
    // pulsingView is set while the file loads, so this comes before the values below, and the
    // named file must have a target. An omitted scale or opacity leaves the view's own value.
    setupView(nibName);
    presentationStyle = style;
    if (scale) pulsingView->scale = *scale;
    if (opacity) pulsingView->animationOpacity = *opacity;
}

void AccessNumberScene::connectOutlets(const SceneOutlets& outlets) {
    std::weak_ptr<AccessNumberScene> weak = weakAs<AccessNumberScene>();
    // Requires a file with a continue button; the pointer is used without a check.
    outlets.continueButton->addTarget(
        [weak](Control&) {
            if (auto self = weak.lock()) self->continueButtonTapped();
        },
        ControlEvent::touchUpInside);
}

void AccessNumberScene::play() {
    // No target is armed here: the scene waits for its continue button.
    runSteps({{0.7, 0, [this] {
                   showToolTip(quorvo::ui::localized("label.dial_access_number"), 0.5, 0.7);
                   moveFinger(0.5, 0.7, 1.0);
               }}});
}

void AccessNumberScene::continueButtonTapped() {
    // The short wait lets the tap finish on screen before the scene changes. runSteps keeps the
    // scene alive through it, although the button's handler holds it weakly.
    runSteps({{0.1 + 0.05, 0, [this] {
                   hideToolTip();
                   hideFinger();
                   showNextScene();
               }}});
}

}  // namespace quorvo::tutorials
