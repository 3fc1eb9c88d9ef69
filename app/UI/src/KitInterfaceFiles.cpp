// The kit's interface files as code: each factory makes the content view
// with its subviews and connects the outlets of the owner it is loaded for.
// Layout inside each file is the kit's own choice; what the controls rely on
// is the outlets.
#include <functional>
#include <memory>
#include <string>

#include "QuorvoUI/AlertBanner.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::ui {

using namespace platform::ui;

namespace {

constexpr unsigned flexibleSize = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;

template <class V>
std::shared_ptr<V> child(View& parent, Rect frame, unsigned mask = AutoresizingMask::none) {
    auto view = std::make_shared<V>();
    view->setFrame(frame);
    view->autoresizingMask = mask;
    parent.addSubview(view);
    return view;
}

void registerIfAbsent(const std::string& name, Nib::Factory factory) {
    if (!Nib::exists(name)) Nib::registerNib(name, std::move(factory));
}

std::vector<std::shared_ptr<View>> alertBanner(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 375, 60});
    auto background = child<View>(*content, {10, 0, 355, 60}, flexibleSize);
    background->setBackgroundColor(Color{0.86, 0.21, 0.27, 1});
    auto icon = child<ImageView>(*background, {12, 18, 24, 24}, AutoresizingMask::flexibleTopMargin |
                                                                     AutoresizingMask::flexibleBottomMargin);
    auto label = child<Label>(*background, {48, 10, 295, 40}, flexibleSize);
    label->setNumberOfLines(0);
    label->setTextColor(Color::white());
    if (auto* banner = dynamic_cast<AlertBanner*>(owner)) {
        banner->background = background;
        banner->icon = icon;
        banner->label = label;
    }
    return {content};
}

}  // namespace

void registerKitInterfaceFiles() {
    registerIfAbsent("AlertBanner", alertBanner);
}

}  // namespace quorvo::ui
