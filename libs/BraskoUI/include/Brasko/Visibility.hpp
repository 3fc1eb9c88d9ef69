#pragma once
// Showing and hiding views and layers by a positive flag: visible is the
// negation of hidden, read and written.
#include "platform/uikit/Layer.hpp"
#include "platform/uikit/View.hpp"

namespace brasko {

inline bool isVisible(const platform::ui::View& view) { return !view.isHidden(); }
inline void setVisible(platform::ui::View& view, bool visible) { view.setHidden(!visible); }

inline bool isVisible(const platform::ui::Layer& layer) { return !layer.isHidden(); }
inline void setVisible(platform::ui::Layer& layer, bool visible) { layer.setHidden(!visible); }

}  // namespace brasko
