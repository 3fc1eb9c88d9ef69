#include "platform/webkit/SafariViewController.hpp"

#include "platform/uikit/Button.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Label.hpp"

#include <algorithm>

namespace platform::web {

SafariViewController::SafariViewController(URL url, SafariConfiguration configuration)
    : url_(std::move(url)), configuration_(configuration) {
    modalPresentationStyle = ui::ModalPresentationStyle::fullScreen;
}

void SafariViewController::loadView() {
    auto root = std::make_shared<ui::View>(ui::Rect{0, 0, 375, 812});
    root->setBackgroundColor(ui::Color::white());
    // The browser's bar: from the screen's top, behind the status bar, to
    // the bottom of the row that holds "Done" and the address.
    auto bar = std::make_shared<ui::View>();
    bar->setAccessibilityIdentifier("SafariBar");
    root->addSubview(bar);
    auto done = std::make_shared<ui::Button>(ui::ButtonType::system);
    done->setTitle("Done");
    done->setAccessibilityIdentifier(doneButtonIdentifier);
    std::weak_ptr<SafariViewController> weak = weakAs<SafariViewController>();
    done->addTarget(
        [weak](ui::Control&) {
            if (auto self = weak.lock()) self->dismiss(true);
        },
        ui::ControlEvent::touchUpInside);
    root->addSubview(done);
    auto address = std::make_shared<ui::Label>();
    address->setText(url_.absoluteString());
    address->setFont(ui::Font::systemFont(15));
    address->setLineBreakMode(ui::LineBreakMode::byTruncatingMiddle);
    address->setAccessibilityIdentifier("SafariAddress");
    root->addSubview(address);
    bar_ = bar;
    done_ = done;
    address_ = address;
    setView(root);
}

void SafariViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    auto bar = bar_.lock();
    auto done = done_.lock();
    auto address = address_.lock();
    if (!bar || !done || !address) return;
    // The row stands under the status bar, across the screen's width; the
    // bar takes the colour the app prefers (the system's light grey without
    // one), the controls theirs, and the address reads on the bar.
    const double top = view()->safeAreaInsets().top;
    const double width = view()->bounds().width();
    constexpr double row = 44;
    bar->setFrame({0, 0, width, top + row});
    done->setFrame({8, top, 60, row});
    address->setFrame({76, top, std::max(0.0, width - 76 - 16), row});
    const ui::Color barColor = preferredBarTintColor.value_or(ui::Color(0.97, 0.97, 0.97));
    bar->setBackgroundColor(barColor);
    const bool darkBar = 0.299 * barColor.red + 0.587 * barColor.green + 0.114 * barColor.blue < 0.5;
    done->setTintColor(preferredControlTintColor.value_or(darkBar ? ui::Color::white() : ui::Color(0, 0.4, 0.85)));
    address->setTextColor(darkBar ? ui::Color(0.92, 0.92, 0.92) : ui::Color(0.2, 0.2, 0.2));
}

}  // namespace platform::web
