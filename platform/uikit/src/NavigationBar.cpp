#include "platform/uikit/NavigationBar.hpp"

#include <algorithm>
#include <functional>

#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/TextMetrics.hpp"

namespace platform::ui {

// --- BarButton ------------------------------------------------------------------

BarButton::BarButton(std::shared_ptr<BarButtonItem> item, bool isBackButton)
    : item_(std::move(item)), back_(isBackButton) {
    setAccessibilityIdentifier(item_->accessibilityIdentifier().empty() && back_ ? "BackButton"
                                                                               : item_->accessibilityIdentifier());
    setEnabled(item_->isEnabled());
    if (item_->tintColor()) setTintColor(item_->tintColor());
    addTarget([item = item_](Control&) { item->perform(); }, ControlEvent::touchUpInside);
}

std::string BarButton::displayText() const { return item_->displayTitle(); }

std::string BarButton::defaultAccessibilityLabel() const { return item_->accessibilityLabel(); }

Size BarButton::intrinsicContentSize() const {
    const std::string title = item_->displayTitle();
    double width = 0;
    if (!title.empty()) width = TextMetrics::measure(title, Font::systemFont(17)).width;
    else if (item_->image()) width = item_->image()->size().width;
    if (item_->width > 0) width = item_->width;
    if (back_) {
        // The back chevron (or the bar's indicator image) before the title.
        const auto* bar = dynamic_cast<const NavigationBar*>(superview());
        width += bar && bar->backIndicatorImage && !bar->backIndicatorImage->isEmpty()
                     ? bar->backIndicatorImage->size().width + 6
                     : 16;
    }
    // A button the bar shows is a target of at least 44 points, as the
    // system's bars make it; its content stays centred in it.
    const bool shows = back_ || !title.empty() || item_->image();
    return {shows ? std::max(44.0, width + 16) : width + 16, 44};
}

// --- NavigationBar ----------------------------------------------------------------

NavigationBarProxy& NavigationBar::appearance() {
    static NavigationBarProxy proxy = [] {
        registerResetHook("platform.ui.navigationBarAppearance", [] { appearance() = NavigationBarProxy{}; });
        return NavigationBarProxy{};
    }();
    return proxy;
}

NavigationBar::NavigationBar() {
    setFrame({0, 0, 0, 44});
    const NavigationBarProxy& p = appearance();
    if (p.tintColor) setTintColor(p.tintColor);
    if (p.barTintColor) barTintColor = p.barTintColor;
    if (p.isTranslucent) isTranslucent = *p.isTranslucent;
    if (p.titleTextAttributes) titleTextAttributes = p.titleTextAttributes;
    if (p.largeTitleTextAttributes) largeTitleTextAttributes = p.largeTitleTextAttributes;
    if (p.backIndicatorImage) backIndicatorImage = p.backIndicatorImage;
    if (p.backIndicatorTransitionMaskImage) backIndicatorTransitionMaskImage = p.backIndicatorTransitionMaskImage;
    if (p.shadowImage) shadowImage = p.shadowImage;
    if (p.backgroundImage) backgroundImage_[0] = p.backgroundImage;
    if (p.standardAppearance) standardAppearance = p.standardAppearance;
    if (p.scrollEdgeAppearance) scrollEdgeAppearance = p.scrollEdgeAppearance;
}

void NavigationBar::setPrefersLargeTitles(bool prefers) {
    if (prefers == prefersLarge_) return;
    prefersLarge_ = prefers;
    dirty_ = true;
    setNeedsLayout();
    if (superview()) superview()->setNeedsLayout();
}

void NavigationBar::setBackgroundImage(std::optional<Image> image, BarMetrics metrics) {
    backgroundImage_[metrics == BarMetrics::compact ? 1 : 0] = std::move(image);
    setNeedsLayout();
}

std::optional<Image> NavigationBar::backgroundImage(BarMetrics metrics) const {
    return backgroundImage_[metrics == BarMetrics::compact ? 1 : 0];
}

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool) {
    for (auto& i : items_) i->onChange = nullptr;
    items_ = std::move(items);
    if (!items_.empty()) {
        std::weak_ptr<Responder> weak = weak_from_this();
        items_.back()->onChange = [weak] {
            if (auto self = std::static_pointer_cast<NavigationBar>(weak.lock())) {
                self->dirty_ = true;
                self->setNeedsLayout();
            }
        };
    }
    dirty_ = true;
    setNeedsLayout();
    if (superview()) superview()->setNeedsLayout();
}

bool NavigationBar::showsLargeTitle() const {
    if (!prefersLarge_ || items_.empty()) return false;
    // The band below the bar's row holds the item's title in large type: an
    // item that draws a view of its own in the title's place, or has no
    // title, has none to show there, and the bar keeps its one row (the
    // preference is the bar's, and outlives the screen that set it).
    const NavigationItem& top = *items_.back();
    if (top.titleView() || !top.title() || top.title()->empty()) return false;
    // "Automatic" takes the mode of the item below it; the first item's is large.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if ((*it)->largeTitleDisplayMode != LargeTitleDisplayMode::automatic)
            return (*it)->largeTitleDisplayMode == LargeTitleDisplayMode::always;
    }
    return true;
}

double NavigationBar::barHeight() const { return showsLargeTitle() ? 96 : 44; }

std::string NavigationBar::displayText() const {
    if (items_.empty()) return {};
    return items_.back()->title().value_or("");
}

void NavigationBar::rebuild() {
    for (auto* list : {&left_, &right_})
        for (auto& v : *list) v->removeFromSuperview();
    left_.clear();
    right_.clear();
    if (titleLabel_) titleLabel_->removeFromSuperview();
    if (titleView_) titleView_->removeFromSuperview();
    titleLabel_.reset();
    titleView_.reset();
    if (items_.empty()) return;
    NavigationItem& top = *items_.back();

    auto viewFor = [](const std::shared_ptr<BarButtonItem>& item) -> std::shared_ptr<View> {
        if (item->customView()) return item->customView();
        return std::make_shared<BarButton>(item);
    };
    const bool showBack = items_.size() >= 2 && !top.hidesBackButton() &&
                          (top.leftBarButtonItems().empty() || top.leftItemsSupplementBackButton);
    if (showBack) {
        NavigationItem& below = *items_[items_.size() - 2];
        std::shared_ptr<BarButtonItem> back = below.backBarButtonItem();
        if (!back) {
            std::string title = below.backButtonTitle().value_or(below.title().value_or("Back"));
            if (title.empty()) title = "Back";
            back = BarButtonItem::withTitle(title, BarButtonItemStyle::plain, {});
        }
        auto backItem = std::make_shared<BarButtonItem>(*back);
        backItem->onChange = nullptr;
        std::weak_ptr<Responder> weak = weak_from_this();
        backItem->action = [weak] {
            if (auto self = std::static_pointer_cast<NavigationBar>(weak.lock()))
                if (self->onBack) self->onBack();
        };
        left_.push_back(std::make_shared<BarButton>(backItem, true));
    }
    for (auto& item : top.leftBarButtonItems()) left_.push_back(viewFor(item));
    for (auto& item : top.rightBarButtonItems()) right_.push_back(viewFor(item));
    if (top.titleView()) {
        titleView_ = top.titleView();
    } else if (top.title()) {
        titleLabel_ = std::make_shared<Label>();
        titleLabel_->setText(top.title());
        TextAttributes attrs;
        if (standardAppearance) attrs.merge(showsLargeTitle() ? standardAppearance->largeTitleTextAttributes
                                                              : standardAppearance->titleTextAttributes);
        if (auto& own = showsLargeTitle() ? largeTitleTextAttributes : titleTextAttributes) attrs.merge(*own);
        titleLabel_->setFont(attrs.font.value_or(showsLargeTitle() ? Font::boldSystemFont(34)
                                                                   : Font::systemFont(17, FontWeight::semibold)));
        if (attrs.foregroundColor) titleLabel_->setTextColor(attrs.foregroundColor);
        titleLabel_->setAccessibilityTraits(AccessibilityTrait::header);
    }
    for (auto& v : left_) addSubview(v);
    if (titleView_) addSubview(titleView_);
    if (titleLabel_) addSubview(titleLabel_);
    for (auto& v : right_) addSubview(v);
}

bool NavigationBar::contentScrolledUnder() const {
    const View* container = superview();
    if (!container) return false;
    const Rect bar = convert(bounds(), nullptr);
    // The first scroll view (in drawing order) under the bar whose content
    // has moved up past its resting top.
    std::function<bool(const View&)> scrolled = [&](const View& v) {
        if (v.isHidden() || v.alpha() < 0.01) return false;
        if (const auto* scroll = dynamic_cast<const ScrollView*>(&v)) {
            const Rect frame = scroll->convert(scroll->bounds(), nullptr);
            if (frame.minY() <= bar.maxY() && frame.maxY() > bar.minY() && frame.minX() < bar.maxX() &&
                frame.maxX() > bar.minX()) {
                return scroll->contentOffset().y > -scroll->adjustedContentInset().top + 0.5;
            }
        }
        for (const auto& child : v.subviews()) {
            if (scrolled(*child)) return true;
        }
        return false;
    };
    for (const auto& sibling : container->subviews()) {
        if (sibling.get() != this && scrolled(*sibling)) return true;
    }
    return false;
}

void NavigationBar::layoutSubviews() {
    if (dirty_) {
        dirty_ = false;
        rebuild();
    }
    // The bar's background, as the system draws it behind the title and the
    // items: the appearance's colour, else the bar tint. A background image
    // takes the tint's place: the empty image leaves a translucent bar
    // transparent, and an opaque bar puts it over its tint, else over black
    // or white by its style.
    // A transparent bar is the bar at its content's top edge: once the
    // content under it is scrolled, the bar takes its standard, opaque
    // background, so that its title is not drawn over the rows.
    std::optional<Color> background = barTintColor;
    if (standardAppearance && standardAppearance->backgroundColor) background = standardAppearance->backgroundColor;
    if (!standardAppearance && backgroundImage(BarMetrics::defaultMetrics)) {
        if (isTranslucent && contentScrolledUnder()) {
            background = barStyle == BarStyle::black ? Color::black() : Color::white();
        } else if (isTranslucent) {
            background = Color::clear();
        } else if (!background) {
            background = barStyle == BarStyle::black ? Color::black() : Color::white();
        }
    }
    if (background && background != backgroundColor()) setBackgroundColor(background);
    View::layoutSubviews();
    const double w = bounds().width();
    auto sizeOf = [](View& v) {
        Size s = v.intrinsicContentSize();
        if (s.width == noIntrinsicMetric || s.height == noIntrinsicMetric) s = v.bounds().size;
        return Size{s.width, std::min(s.height > 0 ? s.height : 44.0, 44.0)};
    };
    double x = 8;
    for (auto& v : left_) {
        const Size s = sizeOf(*v);
        v->setFrame({x, (44 - s.height) / 2, s.width, s.height});
        x += s.width + 8;
    }
    const double leftEnd = x;
    double right = w - 8;
    for (auto& v : right_) {
        const Size s = sizeOf(*v);
        right -= s.width;
        v->setFrame({right, (44 - s.height) / 2, s.width, s.height});
        right -= 8;
    }
    // A title gets at most the room between the bar's items (a title view
    // that asks for the expanded size fills it), centred on the bar where it
    // fits, else moved off the centre as far as it needs.
    auto placeTitle = [&](View& title, Size s) {
        const double width = std::min(s.width, std::max(0.0, right - leftEnd));
        const double height = std::min(s.height, 44.0);
        const double x = std::clamp(w / 2 - width / 2, leftEnd, std::max(leftEnd, right - width));
        title.setFrame({x, (44 - height) / 2, width, height});
    };
    if (titleLabel_) {
        const Size s = titleLabel_->intrinsicContentSize();
        if (showsLargeTitle()) {
            titleLabel_->setFrame({16, 44 + (52 - s.height) / 2, std::min(s.width, w - 32), s.height});
        } else {
            placeTitle(*titleLabel_, s);
        }
    }
    if (titleView_) {
        Size s = titleView_->intrinsicContentSize();
        if (s.width == noIntrinsicMetric || s.height == noIntrinsicMetric) s = titleView_->bounds().size;
        placeTitle(*titleView_, s);
    }
}

}  // namespace platform::ui
