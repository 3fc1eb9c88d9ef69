#pragma once
// Building the calendar screens' views in code: a new view of type V for
// Auto Layout (or at a frame), with an accessibility identifier, added to
// `parent`.
#include <memory>
#include <string_view>

#include "platform/uikit/View.hpp"

namespace quorvo::calendar::detail {

template <class V>
std::shared_ptr<V> place(platform::ui::View& parent, std::string_view identifier) {
    auto view = std::make_shared<V>();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (!identifier.empty()) view->setAccessibilityIdentifier(std::string(identifier));
    parent.addSubview(view);
    return view;
}

template <class V>
std::shared_ptr<V> placeAt(platform::ui::View& parent, platform::ui::Rect frame, std::string_view identifier) {
    auto view = std::make_shared<V>();
    view->setFrame(frame);
    if (!identifier.empty()) view->setAccessibilityIdentifier(std::string(identifier));
    parent.addSubview(view);
    return view;
}

}  // namespace quorvo::calendar::detail
