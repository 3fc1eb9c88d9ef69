#include "FrittelSCA/ChildControllers.hpp"

// The disappearance callbacks go through the appearance transition of the
// controller, so a controller whose view also leaves the window gets each
// callback once.
namespace frittel {

using platform::ui::View;
using platform::ui::ViewController;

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
    old->beginAppearanceTransition(false, animated);
    auto parentRef = parent.sharedAs<ViewController>();
    View::transition(*last, child->rootViewBase().sharedAs<View>(), duration, options,
                     [parentRef, child, old, animated, completion = std::move(completion)](bool) {
                         parentRef->addChild(child);
                         child->didMove(parentRef.get());
                         old->removeFromParent();
                         old->endAppearanceTransition();
                         if (completion) completion();
                     });
}

void removeFromParentController(AnyFrittelViewController& child) {
    if (!child.parent()) return;
    auto keep = child.sharedAs<AnyFrittelViewController>();
    child.willMove(nullptr);
    child.removeFromParent();
    child.rootViewBase().removeFromSuperview();
    child.beginAppearanceTransition(false, false);
    child.endAppearanceTransition();
}

}  // namespace frittel
