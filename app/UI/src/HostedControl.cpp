/*
 * Gives controls their content from named interface files and holds the helpers for registering
 * those files and reporting a missing outlet. The control is passed as the owner, so its outlets
 * are connected by the time the load returns.
 */
#include "QuorvoUI/HostedControl.hpp"

#include <string>

#include "platform/core/Fatal.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::ui {

using platform::ui::View;

std::shared_ptr<View> loadHostedContent(View& control, std::string_view nibName) {
    registerKitInterfaceFiles();
    auto objects = platform::ui::Nib::load(nibName, &control);
    // An empty result or a null first object gives a blank view, so callers always receive a view.
    std::shared_ptr<View> content = objects.empty() || !objects.front() ? std::make_shared<View>() : objects.front();
    content->setFrame(control.bounds());
    // The content starts at the control's bounds and then stretches with it.
    content->autoresizingMask = platform::ui::AutoresizingMask::flexibleWidth |
                                platform::ui::AutoresizingMask::flexibleHeight;
    control.addSubview(content);
    return content;
}

void missingOutlet(std::string_view control, std::string_view name) {
    platform::fatalError(std::string(control) + ": the interface file did not connect the outlet " +
                         std::string(name));
}

void registerInterfaceFileIfAbsent(const std::string& name, platform::ui::Nib::Factory factory) {
    // A file already registered under the name wins, which also makes repeated registration
    // harmless.
    if (!platform::ui::Nib::exists(name)) platform::ui::Nib::registerNib(name, std::move(factory));
}

}  // namespace quorvo::ui
