#pragma once
// The navigation bar of a navigation controller: a stack of navigation
// items whose top item it shows as a title (or title view), left items (or
// a back button titled after the item below) and right items. Bar buttons
// are real controls in the tree, so the driver taps them by identifier or
// title. Height 44 points (96 with a large title).
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/Control.hpp"
#include "platform/uikit/NavigationBarAppearance.hpp"
#include "platform/uikit/NavigationItem.hpp"

namespace platform::ui {

class Label;

enum class BarStyle { defaultStyle = 0, black = 1 };
enum class BarMetrics { defaultMetrics = 0, compact = 1 };

/// Defaults every navigation bar takes when it is made (the appearance proxy).
struct NavigationBarProxy {
    std::optional<Color> tintColor;
    std::optional<Color> barTintColor;
    std::optional<bool> isTranslucent;
    std::optional<TextAttributes> titleTextAttributes;
    std::optional<TextAttributes> largeTitleTextAttributes;
    std::optional<Image> backIndicatorImage;
    std::optional<Image> backIndicatorTransitionMaskImage;
    std::optional<Image> shadowImage;
    std::optional<Image> backgroundImage;
    std::optional<NavigationBarAppearance> standardAppearance;
    std::optional<NavigationBarAppearance> scrollEdgeAppearance;
};

/// A bar button as shown in a bar: the item's look, and a tap runs its action.
class BarButton : public Control {
public:
    explicit BarButton(std::shared_ptr<BarButtonItem> item, bool isBackButton = false);
    const std::shared_ptr<BarButtonItem>& item() const { return item_; }
    bool isBackButton() const { return back_; }
    std::string displayText() const override;
    Size intrinsicContentSize() const override;
    std::string dumpClassName() const override { return back_ ? "BackButton" : "BarButton"; }

protected:
    std::string defaultAccessibilityLabel() const override;

private:
    std::shared_ptr<BarButtonItem> item_;
    bool back_;
};

class NavigationBar : public View {
public:
    NavigationBar();
    static NavigationBarProxy& appearance();

    bool isTranslucent = true;
    std::optional<Color> barTintColor;
    BarStyle barStyle = BarStyle::defaultStyle;
    std::optional<TextAttributes> titleTextAttributes;
    std::optional<TextAttributes> largeTitleTextAttributes;
    bool prefersLargeTitles() const { return prefersLarge_; }
    void setPrefersLargeTitles(bool prefers);
    std::optional<NavigationBarAppearance> standardAppearance;
    std::optional<NavigationBarAppearance> scrollEdgeAppearance;
    std::optional<NavigationBarAppearance> compactAppearance;
    std::optional<Image> backIndicatorImage;
    std::optional<Image> backIndicatorTransitionMaskImage;
    std::optional<Image> shadowImage;
    void setBackgroundImage(std::optional<Image> image, BarMetrics metrics = BarMetrics::defaultMetrics);
    std::optional<Image> backgroundImage(BarMetrics metrics = BarMetrics::defaultMetrics) const;

    const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool animated = false);
    NavigationItem* topItem() const { return items_.empty() ? nullptr : items_.back().get(); }
    NavigationItem* backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2].get(); }

    /// Whether the top item shows a large title.
    bool showsLargeTitle() const;
    /// 44, or 96 with a large title.
    double barHeight() const;
    /// Called when the back button is tapped (the navigation controller pops).
    std::function<void()> onBack;

    /// The title label of the top item (null with a title view or no title).
    Label* titleLabel() const { return titleLabel_.get(); }
    std::string displayText() const override;
    void layoutSubviews() override;

    /// Whether a scroll view under the bar has its content scrolled up past
    /// its top (so that rows run under the bar).
    bool contentScrolledUnder() const;

private:
    void rebuild();
    bool prefersLarge_ = false;
    std::optional<Image> backgroundImage_[2];
    std::vector<std::shared_ptr<NavigationItem>> items_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<View> titleView_;
    std::vector<std::shared_ptr<View>> left_;
    std::vector<std::shared_ptr<View>> right_;
    bool dirty_ = true;
};

}  // namespace platform::ui
