#pragma once
// Where an image of a given size is drawn in a box under a view's content
// mode: the one rule the screenshot's painter and the screen audit share, so
// that the audit reads the pixels where the screenshot puts them.
//
//   const Rect at = placedInContentMode(image.size(), view.bounds(), view.contentMode);
#include <algorithm>

#include "platform/uikit/Rect.hpp"
#include "platform/uikit/View.hpp"

namespace platform::ui {

/// The rectangle an image of `size` takes in `box` under `mode`: the whole
/// box when the mode stretches (or the size is empty), scaled to fit or fill
/// keeping its aspect, or at its own size placed at the centre, an edge or a
/// corner.
inline Rect placedInContentMode(Size size, const Rect& box, ContentMode mode) {
    using M = ContentMode;
    const double bw = box.size.width, bh = box.size.height;
    double w = size.width, h = size.height;
    if (mode == M::scaleToFill || mode == M::redraw || w <= 0 || h <= 0) return box;
    if (mode == M::scaleAspectFit || mode == M::scaleAspectFill) {
        const double s = mode == M::scaleAspectFit ? std::min(bw / w, bh / h) : std::max(bw / w, bh / h);
        w *= s;
        h *= s;
    }
    double x = box.origin.x + (bw - w) / 2, y = box.origin.y + (bh - h) / 2;
    if (mode == M::left || mode == M::topLeft || mode == M::bottomLeft) x = box.origin.x;
    if (mode == M::right || mode == M::topRight || mode == M::bottomRight) x = box.origin.x + bw - w;
    if (mode == M::top || mode == M::topLeft || mode == M::topRight) y = box.origin.y;
    if (mode == M::bottom || mode == M::bottomLeft || mode == M::bottomRight) y = box.origin.y + bh - h;
    return {{x, y}, {w, h}};
}

}  // namespace platform::ui
