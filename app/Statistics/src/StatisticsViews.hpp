#pragma once
// What the statistics screens share when they build their views in code.
#include <memory>
#include <string>
#include <string_view>

#include "platform/uikit/View.hpp"

namespace quorvo::statistics {

/// A new view placed by constraints, with its accessibility identifier.
template <class V>
std::shared_ptr<V> makeConstrained(std::string_view identifier) {
    auto view = std::make_shared<V>();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setAccessibilityIdentifier(std::string(identifier));
    return view;
}

}  // namespace quorvo::statistics
