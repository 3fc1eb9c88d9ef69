/*
 * Shows the shared texts in a sheet at the bottom of the screen, with a button that closes it. The
 * views are built once, when the view loads, and each layout pass stacks them and sizes the sheet
 * to fit. Closing goes through finish, which dismisses the controller and then reports the outcome
 * to the completion handler.
 */
#include "platform/uikit/ActivityViewController.hpp"

#include <algorithm>

#include "platform/uikit/Button.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Label.hpp"

namespace platform::ui {

ActivityViewController::ActivityViewController(std::vector<std::string> activityItems)
    : items_(std::move(activityItems)) {}

void ActivityViewController::viewDidLoad() {
    // A sheet on the bottom of the dimmed screen, as the system's share sheet
    // stands: the shared texts, then "Close", in the sheet's own colours
    // whatever the screen behind shows.
    view()->setBackgroundColor(Color(0, 0, 0, 0.4));
    sheet_ = std::make_shared<View>();
    sheet_->setAccessibilityIdentifier("activityViewController.sheet");
    sheet_->setBackgroundColor(Color(0.95, 0.95, 0.97));
    sheet_->layer().setCornerRadius(12);
    // Only the top two corners are rounded, because the sheet's lower edge lies on the bottom of
    // the screen.
    sheet_->layer().maskedCorners = CornerMask::minXMinY | CornerMask::maxXMinY;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto label = std::make_shared<Label>();
        label->setText(items_[i]);
        label->setNumberOfLines(0);
        label->setFont(Font::systemFont(15));
        label->setTextColor(Color(0.1, 0.1, 0.1));
        label->setAccessibilityIdentifier("activityViewController.item." + std::to_string(i));
        sheet_->addSubview(label);
        labels_.push_back(label);
    }
    close_ = std::make_shared<Button>(ButtonType::system);
    close_->setTitle("Close");
    close_->setTintColor(Color(0, 0.4, 0.85));
    close_->setAccessibilityIdentifier("activityViewController.close");
    // The controller owns the button, so a strong capture in the button's action would make the
    // two keep each other alive.
    std::weak_ptr<Responder> weak = weak_from_this();
    close_->addTarget(
        [weak](Control&) {
            if (auto self = std::static_pointer_cast<ActivityViewController>(weak.lock())) self->finish(std::nullopt);
        },
        ControlEvent::touchUpInside);
    sheet_->addSubview(close_);
    view()->addSubview(sheet_);
}

void ActivityViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    if (!sheet_) return;
    const Rect b = view()->bounds();
    constexpr double margin = 16;
    const double width = std::max(0.0, b.width() - 2 * margin);
    double y = margin;
    // For one label 20 high and a bottom inset of 34, the label sits at 16, the button at 16 + 20
    // + 8 = 44, and the sheet is 44 + 44 + 34 = 122 high.
    for (const auto& label : labels_) {
        const double height = label->sizeThatFits({width, 100000}).height;
        label->setFrame({margin, y, width, height});
        y += height + 8;
    }
    close_->setFrame({margin, y, width, 44});
    y += 44 + std::max(margin, view()->safeAreaInsets().bottom);
    const double height = std::min(y, b.height());
    sheet_->setFrame({b.minX(), b.maxY() - height, b.width(), height});
}

void ActivityViewController::finish(std::optional<std::string> activityType) {
    // The handler is taken out before the dismissal starts, so a second call finds none and it
    // runs at most once. The closure carries its own copy and needs nothing from the controller.
    // Closing by the button passes no activity type, which reports completed as false.
    auto handler = std::move(completionWithItemsHandler);
    completionWithItemsHandler = nullptr;
    const bool completed = activityType.has_value();
    dismiss(true, [handler, activityType, completed] {
        if (handler) handler(activityType, completed);
    });
}

}  // namespace platform::ui
