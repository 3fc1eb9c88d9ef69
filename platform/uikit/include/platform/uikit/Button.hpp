/*
 * Keeps titles, colours and images in separate maps keyed by control state, and shows them through
 * a label and an image view that it owns. The setters fill the maps, and the current... getters
 * answer for the state the control is in. For layout, contentRect narrows the bounds first, and
 * titleRect and imageRect then work within its result. Changes of state or tint arrive through the
 * protected overrides.
 */
#pragma once
// A button with per-state titles, title colours, images and background
// images. Values for the current state fall back to the normal state's.
// The title label and image view are made on first use; the content is laid
// out centred (by the content alignments) inside the content insets.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/Control.hpp"
#include "platform/uikit/Image.hpp"

namespace platform::ui {

// Declared only, since this header just holds pointers and references to them; code that calls
// into titleLabel() or imageView() needs their own headers.
class ImageView;
class Label;

// The numbers are explicit and skip 6, so a new type must not shift close from 7.
enum class ButtonType { custom = 0, system = 1, detailDisclosure = 2, infoLight = 3, infoDark = 4, contactAdd = 5, close = 7 };

class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::custom);
    explicit Button(Rect frame);
    ButtonType buttonType() const { return type_; }

    void setTitle(std::optional<std::string> title, ControlState state = ControlStates::normal);
    std::optional<std::string> title(ControlState state) const;
    void setAttributedTitle(std::optional<AttributedString> title, ControlState state = ControlStates::normal);
    std::optional<AttributedString> attributedTitle(ControlState state) const;
    void setTitleColor(std::optional<Color> color, ControlState state = ControlStates::normal);
    std::optional<Color> titleColor(ControlState state) const;
    void setTitleShadowColor(std::optional<Color> color, ControlState state = ControlStates::normal);
    std::optional<Color> titleShadowColor(ControlState state) const;
    void setImage(std::optional<Image> image, ControlState state = ControlStates::normal);
    std::optional<Image> image(ControlState state) const;
    void setBackgroundImage(std::optional<Image> image, ControlState state = ControlStates::normal);
    std::optional<Image> backgroundImage(ControlState state) const;

    std::optional<std::string> currentTitle() const;
    std::optional<AttributedString> currentAttributedTitle() const;
    // Not optional, unlike the other current values: it has to yield a colour even when none was
    // set for the state or for normal.
    Color currentTitleColor() const;
    std::optional<Color> currentTitleShadowColor() const;
    std::optional<Image> currentImage() const;
    std::optional<Image> currentBackgroundImage() const;

    // Asking for the label creates it, so code that only wants to look should use
    // titleLabelIfMade(), which is const and gives null until then.
    Label& titleLabel();
    ImageView& imageView();
    const Label* titleLabelIfMade() const { return titleLabel_.get(); }
    const ImageView* imageViewIfMade() const { return imageView_.get(); }

    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(EdgeInsets insets);
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(EdgeInsets insets);
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(EdgeInsets insets);
    // Plain fields: writing one runs no code, so the button gets no notice of the change.
    bool adjustsImageWhenHighlighted = true;
    bool adjustsImageWhenDisabled = true;
    bool reversesTitleShadowWhenHighlighted = false;
    bool showsTouchWhenHighlighted = false;

    // The background takes the full bounds, so the content insets don't shrink it; a subclass can
    // override this.
    virtual Rect backgroundRect(Rect bounds) const { return bounds; }
    virtual Rect contentRect(Rect bounds) const;
    virtual Rect titleRect(Rect contentRect) const;
    virtual Rect imageRect(Rect contentRect) const;

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string displayText() const override;
    void appendDumpDetails(std::string& out) const override;
    /// The title label and image view are the button's own parts: dumps
    /// leave them out (the title is on the button's line).
    std::vector<View*> dumpChildren() const override;

protected:
    std::string defaultAccessibilityLabel() const override;
    // Adds to the traits of Control with a bitwise or, so whatever Control reports is kept.
    AccessibilityTraits defaultAccessibilityTraits() const override {
        return Control::defaultAccessibilityTraits() | AccessibilityTrait::button;
    }
    void stateDidChange() override;
    /// A system button's title follows the tint it inherits.
    void tintColorDidChange() override;

private:
    template <class T>
    using PerState = std::map<ControlState, T>;
    // Returns a copy, so the result stays valid when a setter later changes the map.
    template <class T>
    std::optional<T> lookup(const PerState<T>& values, ControlState state) const;
    void refreshContent();
    Size titleSize() const;
    Size imageSize() const;

    // Has no default value, so every constructor must set it, including the one that takes only a
    // frame.
    ButtonType type_;
    PerState<std::string> titles_;
    PerState<AttributedString> attributedTitles_;
    PerState<Color> titleColors_;
    PerState<Color> shadowColors_;
    PerState<Image> images_;
    PerState<Image> backgroundImages_;
    // Null until first use, so check before reading these directly.
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    EdgeInsets contentInsets_;
    EdgeInsets titleInsets_;
    EdgeInsets imageInsets_;
};

}  // namespace platform::ui
