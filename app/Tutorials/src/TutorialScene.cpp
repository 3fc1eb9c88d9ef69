#include "QuorvoTutorials/TutorialScene.hpp"

#include <fmt/core.h>

#include "NibLoading.hpp"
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
    return "None";
}

TutorialScene::TutorialScene(Rect frame) : View(frame) {}

std::shared_ptr<View> TutorialScene::loadViewFromNib(std::string_view name) { return loadFirstView(name, this); }

void TutorialScene::setupView(std::string_view nibName) { view = embedNibContent(*this, nibName, true); }

void TutorialScene::touchesBegan(const Touches& touches, const Event& event) {
    View::touchesBegan(touches, event);
    if (touches.empty() || bounds().width() <= 0 || bounds().height() <= 0) return;
    const Point at = touches.front()->location(this);
    platform::console::print(fmt::format("({:.2f}, {:.2f})", at.x / bounds().width(), at.y / bounds().height()));
}

// --- Chains ------------------------------------------------------------------------

void TutorialScene::runSteps(std::vector<Step> steps) {
    scheduleStep(sharedAs<TutorialScene>(), std::make_shared<std::vector<Step>>(std::move(steps)), 0);
}

void TutorialScene::scheduleStep(std::shared_ptr<TutorialScene> scene, std::shared_ptr<std::vector<Step>> steps,
                                 std::size_t index) {
    if (index >= steps->size()) return;
    const Step& step = (*steps)[index];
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
    hideToolTip();
    showNextScene();
}

std::function<void()> TutorialScene::tapHandler() {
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
    startPulsing(target);
    target.onTap = tapHandler();
}

std::vector<TutorialScene::Step> TutorialScene::typingSteps(const std::shared_ptr<Label>& label, Step after) {
    static const char* const dialled[] = {"5",        "55",           "555",           "555-5",
                                          "555-55",   "555-555",      "555-5555",      "(555) 555-55",
                                          "(555) 555-555", "(555) 555-5555"};
    std::vector<Step> steps;
    std::weak_ptr<Label> weakLabel = label;
    for (std::size_t i = 0; i < std::size(dialled); ++i) {
        const char* text = dialled[i];
        steps.push_back({i == 0 ? 1.0 : 0.15, 0, [this, weakLabel, text] {
                             pressFinger();
                             if (auto l = weakLabel.lock()) l->setText(std::string(text));
                         }});
    }
    after.wait = 0.5;
    steps.push_back(std::move(after));
    return steps;
}

}  // namespace quorvo::tutorials
