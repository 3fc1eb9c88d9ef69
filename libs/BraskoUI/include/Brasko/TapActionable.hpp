#pragma once
// A closure action for a bar-button item: `setAction(item, action)` makes an
// ActionTrampoline the item's target (its action closure holds it), so a
// second call replaces, and releases, the first. An item has at most one
// closure action.
#include <concepts>
#include <functional>
#include <memory>
#include <utility>

#include "Brasko/ActionTrampoline.hpp"
#include "platform/uikit/BarButtonItem.hpp"

namespace brasko {

/// Types that take one closure action: bar-button items.
template <class T>
concept TapActionable = std::same_as<T, platform::ui::BarButtonItem>;

template <TapActionable I>
void setAction(I& item, std::function<void(I&)> action) {
    auto trampoline = std::make_shared<ActionTrampoline<I>>(std::move(action));
    I* sender = &item;
    item.action = [trampoline, sender] { trampoline->actionWithSender(std::any(sender)); };
}

}  // namespace brasko
