#include "FrittelSCA/ChildControllers.hpp"

// The disappearance callbacks of a controller on screen go through its
// appearance transition, so one whose view also leaves the window gets each
// callback once; one that never appeared (or already disappeared) gets them
// directly, once each.
namespace frittel {

using platform::ui::AppearanceState;
using platform::ui::View;
using platform::ui::ViewController;

namespace {

/// Will-disappear; true when the controller was on screen (its did-disappear
/// then ends the appearance transition).
bool beginDisappearing(ViewController& controller, bool animated) {
    if (controller.appearanceState() == AppearanceState::disappeared) {
        controller.viewWillDisappear(animated);
        return false;
    }
    controller.beginAppearanceTransition(false, animated);
    return true;
}

void endDisappearing(ViewController& controller, bool wasShown, bool animated) {
    if (wasShown) {
        controller.endAppearanceTransition();
    } else {
        controller.viewDidDisappear(animated);
    }
}

}  // namespace

void embedChild(ViewController& parent, const std::shared_ptr<AnyFrittelViewController>& child, View& container) {
    parent.addChild(child);
    container.addSubview(child->rootViewBase().sharedAs<View>());
    child->didMove(&parent);
}

void transitionToChild(ViewController& parent, const std::shared_ptr<AnyFrittelViewController>& child,
                       View& container, double duration, platform::ui::AnimationOptions options,
                       std::function<void()> completion) {
    if (container.subviews().empty()) return;
    auto last = container.subviews().back();
    auto* contract = dynamic_cast<AnyFrittelView*>(last.get());
    if (!contract) return;
    auto* oldRaw = contract->viewController();
    if (!oldRaw) return;
    auto old = oldRaw->sharedAs<ViewController>();
    const bool animated = duration > 0;
    old->willMove(nullptr);
    const bool wasShown = beginDisappearing(*old, animated);
    auto parentRef = parent.sharedAs<ViewController>();
    View::transition(*last, child->rootViewBase().sharedAs<View>(), duration, options,
                     [parentRef, child, old, wasShown, animated, completion = std::move(completion)](bool) {
                         parentRef->addChild(child);
                         child->didMove(parentRef.get());
                         old->removeFromParent();
                         endDisappearing(*old, wasShown, animated);
                         if (completion) completion();
                     });
}

void removeFromParentController(AnyFrittelViewController& child) {
    if (!child.parent()) return;
    auto keep = child.sharedAs<AnyFrittelViewController>();
    child.willMove(nullptr);
    child.removeFromParent();
    child.rootViewBase().removeFromSuperview();
    const bool wasShown = beginDisappearing(child, false);
    endDisappearing(child, wasShown, false);
}

}  // namespace frittel
