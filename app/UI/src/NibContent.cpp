/*
 * Fills a view with the interface file named after its class: it loads the file, adds the first
 * object in it as a subview and pins that to all four edges, or logs an error and returns null
 * when the file or its view is absent.
 */
#include "QuorvoUI/NibContent.hpp"

#include "platform/core/Console.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::ui {

platform::ui::View* loadContentFromNib(platform::ui::View& view) {
    const std::string name = view.className();
    if (!platform::ui::Nib::exists(name)) {
        platform::console::log(platform::console::Level::error, "No interface file named " + name + " for its view",
                               "QuorvoUI", "NibContent");
        return nullptr;
    }
    auto objects = platform::ui::Nib::load(name, &view);
    if (objects.empty() || !objects.front()) {
        platform::console::log(platform::console::Level::error, "The interface file " + name + " has no view",
                               "QuorvoUI", "NibContent");
        return nullptr;
    }
    auto content = objects.front();
    content->setBackgroundColor(platform::ui::Color::clear());
    // Without this the content's autoresizing mask would become constraints of its own and compete
    // with the pinning ones below.
    content->setTranslatesAutoresizingMaskIntoConstraints(false);
    view.addSubview(content);
    const std::map<std::string, platform::ui::View*> views{{"view", content.get()}};
    platform::ui::LayoutConstraint::activate(platform::ui::LayoutConstraint::constraints("H:|[view]|", views));
    platform::ui::LayoutConstraint::activate(platform::ui::LayoutConstraint::constraints("V:|[view]|", views));
    return content.get();
}

}  // namespace quorvo::ui
