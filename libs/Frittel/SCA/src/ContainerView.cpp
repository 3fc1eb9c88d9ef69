/*
 * Stretches each direct subview over the container's whole bounds at every layout.
 */
#include "FrittelSCA/ContainerView.hpp"

namespace frittel {

void ContainerView::layoutSubviews() {
    platform::ui::View::layoutSubviews();
    for (const auto& subview : subviews()) subview->setFrame(bounds());
}

}  // namespace frittel
