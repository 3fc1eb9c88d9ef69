#pragma once
// The mechanics shared by the kit's hosted controls (banner, buttons, icon,
// search box, spinners, section header): the content view comes from the
// interface file named after the control's class, instantiated with the
// control as owner so that its outlets are connected, and fills the control
// (its bounds, flexible width and height).
//
// The kit's interface files are part of the build (`registerKitInterfaceFiles`
// registers each one that is not registered yet, so a test may put its own
// file under a name first). An outlet the file did not connect stops the
// process with a message that names the control and the outlet.
//
// Main thread only.
#include <memory>
#include <string>
#include <string_view>

#include "platform/uikit/Nib.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::ui {

/// Registers the kit's interface files that are not registered yet.
void registerKitInterfaceFiles();

/// Loads the file `nibName` with `control` as owner; its first top-level
/// object becomes the content view (a new empty view when there is none),
/// framed to the control's bounds with flexible width and height and added
/// as a subview. Returns it.
std::shared_ptr<platform::ui::View> loadHostedContent(platform::ui::View& control, std::string_view nibName);

/// Stops the process unless `outlet` is connected: "<Control>: the interface
/// file did not connect the outlet <name>".
template <class T>
T& requireOutlet(const std::shared_ptr<T>& outlet, std::string_view control, std::string_view name);

[[noreturn]] void missingOutlet(std::string_view control, std::string_view name);

/// Registers an interface file unless one is registered under `name` already
/// (for the functions that register a module's files).
void registerInterfaceFileIfAbsent(const std::string& name, platform::ui::Nib::Factory factory);

/// For interface-file factories: a new view of type V at `frame` with the
/// autoresizing mask, added to `parent`.
template <class V>
std::shared_ptr<V> addChild(platform::ui::View& parent, platform::ui::Rect frame,
                            unsigned mask = platform::ui::AutoresizingMask::none) {
    auto view = std::make_shared<V>();
    view->setFrame(frame);
    view->autoresizingMask = mask;
    parent.addSubview(view);
    return view;
}

template <class T>
T& requireOutlet(const std::shared_ptr<T>& outlet, std::string_view control, std::string_view name) {
    if (!outlet) missingOutlet(control, name);
    return *outlet;
}

}  // namespace quorvo::ui
