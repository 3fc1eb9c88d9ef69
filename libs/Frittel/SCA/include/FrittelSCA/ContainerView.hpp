#pragma once
// A view that keeps every subview exactly as large as itself: after the base
// layout each subview's frame is the container's bounds. Main thread only.
#include "platform/uikit/View.hpp"

namespace frittel {

class ContainerView : public platform::ui::View {
public:
    using platform::ui::View::View;
    void layoutSubviews() override;
};

}  // namespace frittel
