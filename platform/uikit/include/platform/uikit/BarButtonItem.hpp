#pragma once
// An item of a navigation bar or toolbar: a title, an image, a system item
// or a custom view, with its action as a closure. The bar that shows it
// draws it as a button whose accessibility identifier and label are the
// item's.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/Color.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/TextAttributes.hpp"

namespace platform::ui {

class View;

enum class BarButtonItemStyle { plain = 0, bordered = 1, done = 2 };

enum class BarButtonSystemItem {
    done, cancel, edit, save, add, flexibleSpace, fixedSpace, compose, reply, action, organize,
    bookmarks, search, refresh, stop, camera, trash, play, pause, rewind, fastForward, undo, redo, close,
};

class BarButtonItem {
public:
    using Action = std::function<void()>;

    BarButtonItem() = default;
    static std::shared_ptr<BarButtonItem> withTitle(std::string title, BarButtonItemStyle style, Action action);
    static std::shared_ptr<BarButtonItem> withImage(Image image, BarButtonItemStyle style, Action action);
    static std::shared_ptr<BarButtonItem> withSystemItem(BarButtonSystemItem item, Action action);
    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); changed(); }
    const std::optional<Image>& image() const { return image_; }
    void setImage(std::optional<Image> image) { image_ = std::move(image); changed(); }
    BarButtonItemStyle style() const { return style_; }
    void setStyle(BarButtonItemStyle style) { style_ = style; changed(); }
    std::optional<BarButtonSystemItem> systemItem() const { return system_; }
    const std::shared_ptr<View>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> view) { customView_ = std::move(view); changed(); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; changed(); }
    const std::optional<Color>& tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> color) { tint_ = std::move(color); changed(); }
    const std::string& accessibilityIdentifier() const { return identifier_; }
    void setAccessibilityIdentifier(std::string id) { identifier_ = std::move(id); changed(); }
    /// The label: the one set, else the title (system items: their title).
    std::string accessibilityLabel() const;
    void setAccessibilityLabel(std::optional<std::string> label) { label_ = std::move(label); changed(); }
    void setTitleTextAttributes(TextAttributes attributes, unsigned state = 0);
    std::optional<TextAttributes> titleTextAttributes(unsigned state = 0) const;
    long tag = 0;
    double width = 0;

    /// The action (the target-action pair of the platform).
    Action action;
    /// Runs the action when enabled (what a tap on the item does).
    void perform();
    /// The text the item shows: its title, or a system item's title.
    std::string displayTitle() const;

    /// Called when a property changes (the bar showing the item listens).
    std::function<void()> onChange;

private:
    void changed() {
        if (onChange) onChange();
    }
    std::string title_;
    std::optional<Image> image_;
    BarButtonItemStyle style_ = BarButtonItemStyle::plain;
    std::optional<BarButtonSystemItem> system_;
    std::shared_ptr<View> customView_;
    bool enabled_ = true;
    std::optional<Color> tint_;
    std::string identifier_;
    std::optional<std::string> label_;
    std::optional<TextAttributes> attributes_[5];
};

}  // namespace platform::ui
