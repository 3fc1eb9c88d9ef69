#pragma once
// Closure actions for controls, in place of target objects written by hand.
//
// `setAction(control, events, action)` installs an ActionTrampoline as a
// target of the control for exactly that events set, replacing the one that
// an earlier call installed for the same set and leaving those of other sets
// alone. The trampolines live in a per-control table keyed by the events
// set's raw value; a set that overlaps another (touchUpInside, then
// allEvents) installs a second target, and both run when the event fires.
// Controls are made with std::make_shared, as every UI object is; a table
// ends with its control.
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

#include "Brasko/ActionTrampoline.hpp"
#include "platform/uikit/Control.hpp"

namespace brasko {

/// Types that take closure actions per control-events set: controls.
template <class T>
concept TargetActionable = std::derived_from<T, platform::ui::Control>;

namespace detail {
/// Installs the trampoline for the events set (replacing the previous one).
void installControlAction(platform::ui::Control& control, platform::ui::ControlEvents events,
                          std::shared_ptr<Trampoline> trampoline);
/// How many events sets of the control have a trampoline (for tests).
std::size_t controlActionCount(const platform::ui::Control& control);
}  // namespace detail

/// The action receives the control as its own type.
template <TargetActionable C>
void setAction(C& control, platform::ui::ControlEvents events, std::function<void(C&)> action) {
    detail::installControlAction(control, events, std::make_shared<ActionTrampoline<C>>(std::move(action)));
}

}  // namespace brasko
