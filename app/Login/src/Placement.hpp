#pragma once
// Building the login screens' views in code: a new view of type V with a
// frame and an identifier, added to `parent`.
#include <memory>

#include "platform/uikit/View.hpp"

namespace quorvo::login::detail {

template <class V>
std::shared_ptr<V> placeChild(platform::ui::View& parent, platform::ui::Rect frame, const char* identifier) {
    auto view = std::make_shared<V>();
    view->setFrame(frame);
    view->setAccessibilityIdentifier(identifier);
    parent.addSubview(view);
    return view;
}

}  // namespace quorvo::login::detail
