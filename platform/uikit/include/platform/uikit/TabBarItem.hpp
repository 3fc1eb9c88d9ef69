#pragma once
// What a controller shows in the tab bar.
#include <functional>
#include <optional>
#include <string>

#include "platform/uikit/Image.hpp"
#include "platform/uikit/NavigationBarAppearance.hpp"

namespace platform::ui {

/// Defaults of every tab bar item (the appearance proxy): title attributes
/// per control state, read where an item has none of its own, and the title
/// offset that items made afterwards start with.
struct TabBarItemProxy {
    std::optional<TextAttributes> titleTextAttributes[5];
    Point titlePositionAdjustment;
};

class TabBarItem {
public:
    static TabBarItemProxy& appearance();

    TabBarItem() : titlePositionAdjustment(appearance().titlePositionAdjustment) {}
    TabBarItem(std::optional<std::string> title, std::optional<Image> image, std::optional<Image> selectedImage)
        : titlePositionAdjustment(appearance().titlePositionAdjustment),
          title_(std::move(title)),
          image_(std::move(image)),
          selectedImage_(std::move(selectedImage)) {}

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); changed(); }
    const std::optional<Image>& image() const { return image_; }
    void setImage(std::optional<Image> image) { image_ = std::move(image); changed(); }
    const std::optional<Image>& selectedImage() const { return selectedImage_; }
    void setSelectedImage(std::optional<Image> image) { selectedImage_ = std::move(image); changed(); }
    const std::optional<std::string>& badgeValue() const { return badge_; }
    void setBadgeValue(std::optional<std::string> badge) { badge_ = std::move(badge); changed(); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; changed(); }
    const std::string& accessibilityIdentifier() const { return identifier_; }
    void setAccessibilityIdentifier(std::string id) { identifier_ = std::move(id); changed(); }
    std::optional<std::string> accessibilityLabel;
    long tag = 0;
    EdgeInsets imageInsets;
    Point titlePositionAdjustment;
    void setTitleTextAttributes(TextAttributes attributes, unsigned state = 0);
    /// The item's own attributes for the state, else the proxy's.
    std::optional<TextAttributes> titleTextAttributes(unsigned state = 0) const;
    std::optional<TabBarAppearance> standardAppearance;
    std::optional<TabBarAppearance> scrollEdgeAppearance;

    std::function<void()> onChange;

private:
    void changed() {
        if (onChange) onChange();
    }
    std::optional<std::string> title_;
    std::optional<Image> image_;
    std::optional<Image> selectedImage_;
    std::optional<std::string> badge_;
    bool enabled_ = true;
    std::string identifier_;
    std::optional<TextAttributes> attributes_[5];
};

}  // namespace platform::ui
