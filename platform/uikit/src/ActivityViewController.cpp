#include "platform/uikit/ActivityViewController.hpp"

#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/StackView.hpp"

namespace platform::ui {

ActivityViewController::ActivityViewController(std::vector<std::string> activityItems)
    : items_(std::move(activityItems)) {}

void ActivityViewController::viewDidLoad() {
    auto stack = std::make_shared<StackView>();
    stack->setAxis(LayoutAxis::vertical);
    stack->setFrame(view()->bounds());
    auto close = std::make_shared<Button>(ButtonType::system);
    close->setTitle("Close");
    close->setAccessibilityIdentifier("activityViewController.close");
    std::weak_ptr<Responder> weak = weak_from_this();
    close->addTarget(
        [weak](Control&) {
            if (auto self = std::static_pointer_cast<ActivityViewController>(weak.lock())) self->finish(std::nullopt);
        },
        ControlEvent::touchUpInside);
    stack->addArrangedSubview(close);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto label = std::make_shared<Label>();
        label->setText(items_[i]);
        label->setNumberOfLines(0);
        label->setAccessibilityIdentifier("activityViewController.item." + std::to_string(i));
        stack->addArrangedSubview(label);
    }
    view()->addSubview(stack);
}

void ActivityViewController::finish(std::optional<std::string> activityType) {
    auto handler = std::move(completionWithItemsHandler);
    completionWithItemsHandler = nullptr;
    const bool completed = activityType.has_value();
    dismiss(true, [handler, activityType, completed] {
        if (handler) handler(activityType, completed);
    });
}

}  // namespace platform::ui
