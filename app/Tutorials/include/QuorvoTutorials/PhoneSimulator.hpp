#pragma once
// The drawn phone of the tutorial stage, from the interface file
// "PhoneSimulator": its `screen` is the display area on which the scenes
// play and the tooltip is measured. Main thread only.
#include <memory>

#include "platform/uikit/View.hpp"

namespace quorvo::tutorials {

class PhoneSimulator : public platform::ui::View {
public:
    explicit PhoneSimulator(platform::ui::Rect frame = {0, 0, 300, 610});

    /// The display area (connected by the interface file).
    std::shared_ptr<platform::ui::View> screen;
    /// The root view taken from the interface file.
    std::shared_ptr<platform::ui::View> view;
};

}  // namespace quorvo::tutorials
