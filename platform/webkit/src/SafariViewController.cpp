#include "platform/webkit/SafariViewController.hpp"

#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"

namespace platform::web {

SafariViewController::SafariViewController(URL url, SafariConfiguration configuration)
    : url_(std::move(url)), configuration_(configuration) {
    modalPresentationStyle = ui::ModalPresentationStyle::fullScreen;
}

void SafariViewController::loadView() {
    auto root = std::make_shared<ui::View>(ui::Rect{0, 0, 375, 812});
    root->setBackgroundColor(ui::Color::white());
    auto done = std::make_shared<ui::Button>(ui::ButtonType::system);
    done->setFrame({8, 44, 60, 32});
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
    address->setFrame({76, 44, 291, 32});
    address->setText(url_.absoluteString());
    address->setAccessibilityIdentifier("SafariAddress");
    root->addSubview(address);
    setView(root);
}

}  // namespace platform::web
