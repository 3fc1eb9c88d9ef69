#pragma once
// The monitoring page's form that sends a hand-made debug event: a text
// field, "Send event" (disabled while the field is empty), and a dark
// overlay with a spinner for 3 seconds after sending, after which the field
// is cleared. Before iOS 15 it shows only a notice. Main actor.
#include <string>

#include "Tinglet/Tinglet.hpp"
#include "platform/swiftui/AnyView.hpp"

namespace secretmenu {

struct CustomEventVM {
    std::string customString;
    bool shouldDisplayOverlay = false;
};

struct CustomEventView {
    tinglet::Tinglet tinglet;
    platform::swiftui::AnyView body(platform::swiftui::Context& ctx) const;
};

}  // namespace secretmenu
