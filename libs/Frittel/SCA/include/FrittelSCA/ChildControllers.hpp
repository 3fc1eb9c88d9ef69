#pragma once
// Embedding and swapping store-driven child controllers inside a container
// view of a parent controller. Main thread only.
//
//   frittel::embedChild(*parent, child, *parent->containerView);
//   frittel::transitionToChild(*parent, next, *parent->containerView, 0.3,
//                              platform::ui::AnimationOption::transitionCrossDissolve, [] { ... });
//   frittel::removeFromParentController(*child);
#include <functional>
#include <memory>

#include "FrittelSCA/FrittelViewController.hpp"
#include "platform/uikit/AnimationOptions.hpp"
#include "platform/uikit/View.hpp"

namespace frittel {

/// The parent adopts the child, its root view goes into the container, and
/// the child is told it moved to the parent.
void embedChild(platform::ui::ViewController& parent, const std::shared_ptr<AnyFrittelViewController>& child,
                platform::ui::View& container);

/// Replaces the controller whose root view is the container's last subview
/// with `child`, through a view transition of the given duration and
/// options. Does nothing at all (the completion is not called) when the
/// container is empty or its last subview has no controller of this
/// contract.
void transitionToChild(platform::ui::ViewController& parent, const std::shared_ptr<AnyFrittelViewController>& child,
                       platform::ui::View& container, double duration, platform::ui::AnimationOptions options,
                       std::function<void()> completion = {});

/// Takes the child out of its parent and its root view out of its
/// superview, then calls its disappearance callbacks (not animated). Does
/// nothing without a parent.
void removeFromParentController(AnyFrittelViewController& child);

}  // namespace frittel
