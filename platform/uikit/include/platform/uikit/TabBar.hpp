#pragma once
// The tab bar: one button per item, laid out in equal widths. A tap on a
// button asks the owner (the tab bar controller) to select that tab. Each
// button shows its item's image above its title, in the stacked layout: the
// selected item in the bar's tint colour (or its selected title attributes),
// the others in the unselected tint (grey by default). Images whose
// rendering mode is automatic are drawn as templates in those colours, as
// the system does. The bar's background is its bar tint, else its
// appearance's background colour.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/Control.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/NavigationBar.hpp"
#include "platform/uikit/TabBarItem.hpp"

namespace platform::ui {

/// Defaults every tab bar takes when it joins a window (the appearance proxy).
struct TabBarProxy {
    std::optional<Color> tintColor;
    std::optional<Color> barTintColor;
    std::optional<Color> unselectedItemTintColor;
    std::optional<bool> isTranslucent;
    std::optional<Image> shadowImage;
    std::optional<Image> backgroundImage;
    std::optional<bool> clipsToBounds;
    std::optional<double> layerBorderWidth;
    std::optional<TabBarAppearance> standardAppearance;
    std::optional<TabBarAppearance> scrollEdgeAppearance;
};

class TabBar;

class TabBarButton : public Control {
public:
    TabBarButton(std::shared_ptr<TabBarItem> item, std::size_t index);
    const std::shared_ptr<TabBarItem>& item() const { return item_; }
    std::size_t index() const { return index_; }
    std::string displayText() const override;
    void appendDumpDetails(std::string& out) const override;
    std::vector<View*> dumpChildren() const override;
    void layoutSubviews() override;

    /// The item's image and title as drawn (never in dumps).
    ImageView& imageView() { return *imageView_; }
    Label& titleLabel() { return *titleLabel_; }
    /// Shows the item for the state, in the bar's colours.
    void refresh(const TabBar& bar);

protected:
    std::string defaultAccessibilityLabel() const override;
    AccessibilityTraits defaultAccessibilityTraits() const override;

private:
    std::shared_ptr<TabBarItem> item_;
    std::size_t index_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Label> titleLabel_;
    Point titleOffset_;
};

class TabBar : public View {
public:
    TabBar();
    static TabBarProxy& appearance();

    const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<TabBarItem>> items, bool animated = false);
    TabBarItem* selectedItem() const;
    void setSelectedIndex(std::optional<std::size_t> index);
    std::optional<std::size_t> selectedIndex() const { return selected_; }

    std::optional<Color> barTintColor;
    std::optional<Color> unselectedItemTintColor;
    bool isTranslucent = true;
    BarStyle barStyle = BarStyle::defaultStyle;
    std::optional<Image> shadowImage;
    std::optional<Image> backgroundImage;
    std::optional<Image> selectionIndicatorImage;
    std::optional<TabBarAppearance> standardAppearance;
    std::optional<TabBarAppearance> scrollEdgeAppearance;

    /// 49 points plus the screen's bottom safe-area inset.
    static double defaultHeight();
    /// Called with the tapped tab's index.
    std::function<void(std::size_t)> onSelect;
    /// Called after the bar laid itself out (its frame may have changed).
    std::function<void()> onLayout;

    void layoutSubviews() override;
    void didMoveToWindow() override;
    std::vector<TabBarButton*> buttons() const;
    /// The colour the bar is drawn in: its bar tint, else its appearance's
    /// background colour; nothing for a bar left clear.
    std::optional<Color> barBackgroundColor() const;

protected:
    AccessibilityTraits defaultAccessibilityTraits() const override { return AccessibilityTrait::tabBar; }

private:
    void rebuild();
    std::vector<std::shared_ptr<TabBarItem>> items_;
    std::vector<std::shared_ptr<TabBarButton>> buttons_;
    std::optional<std::size_t> selected_;
    bool proxyApplied_ = false;
};

}  // namespace platform::ui
