/*
 * Draws a tab bar as one button per item and reports taps through onSelect. setItems() and changes
 * to an item lead to rebuild(), which replaces the buttons; setSelectedIndex() and
 * layoutSubviews() refresh them, so colours and titles are worked out from the bar and item at
 * that moment. Values set on the shared appearance proxy are copied into a bar when it first
 * reaches a window. Selecting by index does not itself call onSelect; a touch on a button does.
 */
#include "platform/uikit/TabBar.hpp"

#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/Screen.hpp"

namespace platform::ui {

namespace {
// The stacked layout's title: 10 points, medium, under the image.
constexpr double kTabTitleSize = 10;
constexpr double kTabImageTop = 6;
constexpr double kTabTitleBottom = 3;
constexpr Color kTabUnselected{153.0 / 255, 153.0 / 255, 153.0 / 255, 1};

// The item's own appearance replaces the bar's as a whole; the two are not merged. Disabled wins
// over selected when both bits are set. Null means neither has an appearance, and refresh() falls
// back to the tints.
const TabBarItemStateAppearance* stackedState(const TabBar& bar, const TabBarItem& item, unsigned state) {
    const auto& appearance = item.standardAppearance ? item.standardAppearance : bar.standardAppearance;
    if (!appearance) return nullptr;
    const auto& stacked = appearance->stackedLayoutAppearance;
    if (state & ControlStates::disabled) return &stacked.disabled;
    return state & ControlStates::selected ? &stacked.selected : &stacked.normal;
}
}  // namespace

TabBarButton::TabBarButton(std::shared_ptr<TabBarItem> item, std::size_t index)
    : item_(std::move(item)),
      index_(index),
      imageView_(std::make_shared<ImageView>()),
      titleLabel_(std::make_shared<Label>()) {
    setAccessibilityIdentifier(item_->accessibilityIdentifier());
    setEnabled(item_->isEnabled());
    imageView_->contentMode = ContentMode::center;
    imageView_->setUserInteractionEnabled(false);
    titleLabel_->setFont(Font::systemFont(kTabTitleSize, FontWeight::medium));
    titleLabel_->textAlignment = TextAlignment::center;
    titleLabel_->setUserInteractionEnabled(false);
    addSubview(imageView_);
    addSubview(titleLabel_);
}

std::vector<View*> TabBarButton::dumpChildren() const {
    std::vector<View*> out;
    for (const auto& s : subviews()) {
        // Leaves out the image and label built by the constructor, so a dump shows just the views
        // added besides them.
        if (s != imageView_ && s != titleLabel_) out.push_back(s.get());
    }
    return out;
}

// Settles values by precedence: title attributes come from the item, then from the stacked
// appearance; title and icon colours then fall back to the bar's tint for the current selection.
void TabBarButton::refresh(const TabBar& bar) {
    const unsigned state = (isSelected() ? ControlStates::selected : 0u) |
                           (isEnabled() ? 0u : ControlStates::disabled);
    const auto* stacked = stackedState(bar, *item_, state);
    const Color tint = isSelected() ? bar.tintColor() : bar.unselectedItemTintColor.value_or(kTabUnselected);
    auto attributes = item_->titleTextAttributes(isSelected() ? ControlStates::selected : ControlStates::normal);
    if (!attributes && stacked && !stacked->titleTextAttributes.empty()) attributes = stacked->titleTextAttributes;
    const Color titleColor = attributes && attributes->foregroundColor ? *attributes->foregroundColor : tint;
    const Color iconColor = stacked && stacked->iconColor ? *stacked->iconColor : tint;

    auto image = isSelected() && item_->selectedImage() ? item_->selectedImage() : item_->image();
    if (image && image->renderingMode() == ImageRenderingMode::automatic) {
        // An automatic image becomes a template so that the icon colour applies; images with an
        // explicit mode keep it.
        image = image->withRenderingMode(ImageRenderingMode::alwaysTemplate);
    }
    imageView_->setImage(image);
    imageView_->setTintColor(iconColor);
    imageView_->setAlpha(isEnabled() ? 1 : 0.4);
    titleLabel_->setText(item_->title());
    if (attributes && attributes->font) titleLabel_->setFont(*attributes->font);
    titleLabel_->setTextColor(isEnabled() ? titleColor : titleColor.withAlphaComponent(0.4));
    titleOffset_ = item_->titlePositionAdjustment;
    // A non-zero appearance offset replaces the item's and is not added to it: item (0, -2) with
    // appearance (3, 0) gives (3, 0).
    if (stacked && (stacked->titlePositionAdjustment.x != 0 || stacked->titlePositionAdjustment.y != 0)) {
        titleOffset_ = stacked->titlePositionAdjustment;
    }
    setNeedsLayout();
}

void TabBarButton::layoutSubviews() {
    Control::layoutSubviews();
    const Rect b = bounds();
    const bool titled = item_->title() && !item_->title()->empty();
    const double lineHeight = titleLabel_->font().lineHeight();
    const auto image = imageView_->image();
    const Size imageSize = image ? image->size() : Size{};
    const auto insets = item_->imageInsets;
    // A titled item's image sits at the top; an untitled one's is centred.
    const double imageTop = titled ? kTabImageTop : (b.height() - imageSize.height) / 2;
    // Insets shift the image without resizing it. Top 5 and bottom -5 move a titled image from y 6
    // to 16.
    imageView_->setFrame({(b.width() - imageSize.width) / 2 + insets.left - insets.right,
                          imageTop + insets.top - insets.bottom, imageSize.width, imageSize.height});
    titleLabel_->setHidden(!titled);
    // Measured up from the bottom: in a 49-point button with a 12-point line the title starts at
    // 49 - 3 - 12 = 34, plus the offset.
    titleLabel_->setFrame({titleOffset_.x, b.height() - kTabTitleBottom - lineHeight + titleOffset_.y, b.width(),
                           lineHeight});
}

std::string TabBarButton::displayText() const { return item_->title().value_or(""); }

std::string TabBarButton::defaultAccessibilityLabel() const {
    // An explicit label wins even when it is an empty string.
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
        // Registered once, with the static's construction. The reset assigns a fresh proxy into
        // the same object, so references handed out earlier stay valid.
        registerResetHook("platform.ui.tabBarAppearance", [] { appearance() = TabBarProxy{}; });
        return TabBarProxy{};
    }();
    return proxy;
}

TabBar::TabBar() { setFrame({0, 0, Screen::bounds().width(), defaultHeight()}); }

// With a bottom inset of 34 this gives 83.
double TabBar::defaultHeight() { return 49 + Screen::safeAreaInsets().bottom; }

void TabBar::didMoveToWindow() {
    if (proxyApplied_ || !window()) return;
    // Set even if the proxy is empty: moving to another window does not apply it a second time.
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
    // Old items can outlive this call, so their callbacks are cut before the new ones are
    // connected; an item in both lists is simply connected again.
    for (auto& i : items_) i->onChange = nullptr;
    items_ = std::move(items);
    std::weak_ptr<Responder> weak = weak_from_this();
    for (auto& i : items_) {
        i->onChange = [weak] {
            if (auto self = std::static_pointer_cast<TabBar>(weak.lock())) self->rebuild();
        };
    }
    // Index 2 is dropped when just two items remain; a smaller index stays and now refers to
    // whatever item holds that place.
    if (selected_ && *selected_ >= items_.size()) selected_.reset();
    rebuild();
}

TabBarItem* TabBar::selectedItem() const {
    return selected_ && *selected_ < items_.size() ? items_[*selected_].get() : nullptr;
}

void TabBar::setSelectedIndex(std::optional<std::size_t> index) {
    // Stored unchecked: an index beyond the items selects no button, and selectedItem() returns
    // null.
    selected_ = index;
    for (auto& b : buttons_) {
        b->setSelected(selected_ && b->index() == *selected_);
        b->refresh(*this);
    }
}

std::optional<Color> TabBar::barBackgroundColor() const {
    if (barTintColor) return barTintColor;
    if (standardAppearance && standardAppearance->backgroundColor) return standardAppearance->backgroundColor;
    return std::nullopt;
}

void TabBar::rebuild() {
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    // The button's callback holds the bar weakly, as the bar owns the button and a strong pointer
    // would form a cycle.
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
    // The new buttons get their text, images and frames at the next layout.
    setNeedsLayout();
}

void TabBar::layoutSubviews() {
    View::layoutSubviews();
    // The bar's background, as the system draws it behind the items.
    if (auto background = barBackgroundColor(); background && !backgroundColor()) setBackgroundColor(background);
    // Equal shares: 375 points over five items gives 75 each.
    const double w = buttons_.empty() ? 0 : bounds().width() / double(buttons_.size());
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->refresh(*this);
        // The items take the bar's height above the screen's bottom inset (49
        // points in a bar of the standard height).
        buttons_[i]->setFrame({w * double(i), 0, w, std::max(0.0, bounds().height() - Screen::safeAreaInsets().bottom)});
    }
    // Runs after the buttons are placed; TabBarController uses it to fit the selected tab's view
    // to the bar.
    if (onLayout) onLayout();
}

std::vector<TabBarButton*> TabBar::buttons() const {
    std::vector<TabBarButton*> out;
    for (auto& b : buttons_) out.push_back(b.get());
    return out;
}

}  // namespace platform::ui
