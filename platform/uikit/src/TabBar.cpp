#include "platform/uikit/TabBar.hpp"

#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/Screen.hpp"

namespace platform::ui {

TabBarButton::TabBarButton(std::shared_ptr<TabBarItem> item, std::size_t index)
    : item_(std::move(item)), index_(index) {
    setAccessibilityIdentifier(item_->accessibilityIdentifier());
    setEnabled(item_->isEnabled());
}

std::string TabBarButton::displayText() const { return item_->title().value_or(""); }

std::string TabBarButton::defaultAccessibilityLabel() const {
    if (item_->accessibilityLabel) return *item_->accessibilityLabel;
    return item_->title().value_or("");
}

AccessibilityTraits TabBarButton::defaultAccessibilityTraits() const {
    return Control::defaultAccessibilityTraits() | AccessibilityTrait::button;
}

void TabBarButton::appendDumpDetails(std::string& out) const {
    Control::appendDumpDetails(out);
    if (item_->badgeValue()) out += " badge=" + *item_->badgeValue();
}

TabBarProxy& TabBar::appearance() {
    static TabBarProxy proxy = [] {
        registerResetHook("platform.ui.tabBarAppearance", [] { appearance() = TabBarProxy{}; });
        return TabBarProxy{};
    }();
    return proxy;
}

TabBar::TabBar() { setFrame({0, 0, Screen::bounds().width(), defaultHeight()}); }

double TabBar::defaultHeight() { return 49 + Screen::safeAreaInsets().bottom; }

void TabBar::didMoveToWindow() {
    if (proxyApplied_ || !window()) return;
    proxyApplied_ = true;
    const TabBarProxy& p = appearance();
    if (p.tintColor) setTintColor(p.tintColor);
    if (p.barTintColor) barTintColor = p.barTintColor;
    if (p.unselectedItemTintColor) unselectedItemTintColor = p.unselectedItemTintColor;
    if (p.isTranslucent) isTranslucent = *p.isTranslucent;
    if (p.shadowImage) shadowImage = p.shadowImage;
    if (p.backgroundImage) backgroundImage = p.backgroundImage;
    if (p.clipsToBounds) setClipsToBounds(*p.clipsToBounds);
    if (p.layerBorderWidth) layer().borderWidth = *p.layerBorderWidth;
    if (p.standardAppearance) standardAppearance = p.standardAppearance;
    if (p.scrollEdgeAppearance) scrollEdgeAppearance = p.scrollEdgeAppearance;
}

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items, bool) {
    for (auto& i : items_) i->onChange = nullptr;
    items_ = std::move(items);
    std::weak_ptr<Responder> weak = weak_from_this();
    for (auto& i : items_) {
        i->onChange = [weak] {
            if (auto self = std::static_pointer_cast<TabBar>(weak.lock())) self->rebuild();
        };
    }
    if (selected_ && *selected_ >= items_.size()) selected_.reset();
    rebuild();
}

TabBarItem* TabBar::selectedItem() const {
    return selected_ && *selected_ < items_.size() ? items_[*selected_].get() : nullptr;
}

void TabBar::setSelectedIndex(std::optional<std::size_t> index) {
    selected_ = index;
    for (auto& b : buttons_) b->setSelected(selected_ && b->index() == *selected_);
}

void TabBar::rebuild() {
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    std::weak_ptr<Responder> weak = weak_from_this();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto button = std::make_shared<TabBarButton>(items_[i], i);
        button->setSelected(selected_ && *selected_ == i);
        button->addTarget(
            [weak, i](Control&) {
                if (auto self = std::static_pointer_cast<TabBar>(weak.lock()))
                    if (self->onSelect) self->onSelect(i);
            },
            ControlEvent::touchUpInside);
        buttons_.push_back(button);
        addSubview(button);
    }
    setNeedsLayout();
}

void TabBar::layoutSubviews() {
    View::layoutSubviews();
    if (buttons_.empty()) return;
    const double w = bounds().width() / double(buttons_.size());
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFrame({w * double(i), 0, w, std::min(49.0, bounds().height())});
}

std::vector<TabBarButton*> TabBar::buttons() const {
    std::vector<TabBarButton*> out;
    for (auto& b : buttons_) out.push_back(b.get());
    return out;
}

}  // namespace platform::ui
