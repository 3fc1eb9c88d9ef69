#pragma once
// The general-purpose button view: a real button control (an inner
// UIButtonWithMinimumHitArea) between a background view that carries a
// gradient layer and an overlay view that tints it. Alpha, tint, gradient
// and background image are configured per control state, and the look
// follows the inner control's state: pressed, disabled or selected, the
// matching per-state values apply.
//
// Per-state tables are keyed by the raw control state (normal 0,
// highlighted 1, disabled 2, selected 4) and looked up with the inner
// control's current state as an exact key: a combined state (5) has an
// entry only when one was stored under 5. With no entry: alpha 1, overlay
// alpha 1 and clear, no gradient colours.
//
// The look is recomputed on construction, by the three state setters, by
// the per-state setters (not `setBackgroundColor`, whose images the inner
// control switches itself), whenever the inner control's highlighted flag
// is set (touch down and up) and, for the gradient, when the colour
// appearance changes. Flags changed directly on the inner control are not
// observed: whoever changes them runs the refreshes. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "FrittelElements/Gradient.hpp"
#include "FrittelElements/ImageButton.hpp"
#include "FrittelElements/UIButtonWithMinimumHitArea.hpp"
#include "platform/uikit/GradientLayer.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/View.hpp"

namespace frittel {

class Button : public platform::ui::View {
public:
    Button();
    explicit Button(platform::ui::Rect frame);
    explicit Button(platform::ui::Size minimumHitAreaSize);
    ~Button() override;

    PerStateMap<double> opacities{{0, 1.0}, {1, 1.0}, {2, 0.4}};
    PerStateMap<double> overlayOpacities{{0, 0.0}, {1, 0.07}, {2, 0.0}};
    PerStateMap<platform::ui::Color> overlayColors{
        {0, platform::ui::Color::black()}, {1, platform::ui::Color::black()}, {2, platform::ui::Color::black()}};
    PerStateMap<Gradient> gradients;

    const std::shared_ptr<platform::ui::View> backgroundView = std::make_shared<platform::ui::View>();
    const std::shared_ptr<platform::ui::View> overlayView = std::make_shared<platform::ui::View>();
    /// The real control.
    const std::shared_ptr<UIButtonWithMinimumHitArea> button;
    const std::shared_ptr<platform::ui::GradientLayer> gradientLayer = std::make_shared<platform::ui::GradientLayer>();
    /// The observation of the inner control's highlighted flag; ends with the button.
    std::shared_ptr<void> highlightStateObserver;

    // State: reads the inner control; setting refreshes the look.
    bool isHighlighted() const { return button->isHighlighted(); }
    virtual void setHighlighted(bool highlighted);
    bool isEnabled() const { return button->isEnabled(); }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return button->isSelected(); }
    virtual void setSelected(bool selected);
    platform::ui::ControlState state() const { return button->state(); }

    virtual void setOpacity(double opacity, platform::ui::ControlState state);
    virtual void setOverlayOpacity(double opacity, platform::ui::ControlState state);
    virtual void setOverlayColor(platform::ui::Color color, platform::ui::ControlState state);
    /// A 1 x 1 image of the colour as the inner control's background image
    /// for the state (none removes it).
    virtual void setBackgroundColor(std::optional<platform::ui::Color> color, platform::ui::ControlState state);
    using platform::ui::View::setBackgroundColor;
    /// Stores the gradient for the state (none removes the entry), and for
    /// highlighted and disabled when they have none yet.
    virtual void setGradient(std::optional<Gradient> gradient, platform::ui::ControlState state);

    /// One action per events value on the inner control (a later one for the
    /// same value replaces the earlier).
    virtual void addAction(platform::ui::ControlEvents events, std::function<void(UIButtonWithMinimumHitArea&)> action);
    /// The same, with the inner control as a plain button.
    void setAction(platform::ui::ControlEvents events, std::function<void(platform::ui::Button&)> action);

    virtual void setup();
    virtual void updateOpacity();
    virtual void updateOverlay();
    virtual void updateGradient();

    // Forwarded to the inner control (nothing is refreshed).
    platform::ui::Size minimumHitAreaSize() const { return button->minimumHitAreaSize; }
    void setMinimumHitAreaSize(platform::ui::Size size) { button->minimumHitAreaSize = size; }
    bool reversesTitleShadowWhenHighlighted() const { return button->reversesTitleShadowWhenHighlighted; }
    void setReversesTitleShadowWhenHighlighted(bool v) { button->reversesTitleShadowWhenHighlighted = v; }
    bool adjustsImageWhenHighlighted() const { return button->adjustsImageWhenHighlighted; }
    void setAdjustsImageWhenHighlighted(bool v) { button->adjustsImageWhenHighlighted = v; }
    bool adjustsImageWhenDisabled() const { return button->adjustsImageWhenDisabled; }
    void setAdjustsImageWhenDisabled(bool v) { button->adjustsImageWhenDisabled = v; }
    platform::ui::EdgeInsets contentEdgeInsets() const { return button->contentEdgeInsets(); }
    void setContentEdgeInsets(platform::ui::EdgeInsets insets) { button->setContentEdgeInsets(insets); }
    platform::ui::EdgeInsets titleEdgeInsets() const { return button->titleEdgeInsets(); }
    void setTitleEdgeInsets(platform::ui::EdgeInsets insets) { button->setTitleEdgeInsets(insets); }
    platform::ui::EdgeInsets imageEdgeInsets() const { return button->imageEdgeInsets(); }
    void setImageEdgeInsets(platform::ui::EdgeInsets insets) { button->setImageEdgeInsets(insets); }
    platform::ui::ContentVerticalAlignment contentVerticalAlignment() const { return button->contentVerticalAlignment; }
    void setContentVerticalAlignment(platform::ui::ContentVerticalAlignment a) { button->contentVerticalAlignment = a; }
    platform::ui::ContentHorizontalAlignment contentHorizontalAlignment() const {
        return button->contentHorizontalAlignment;
    }
    void setContentHorizontalAlignment(platform::ui::ContentHorizontalAlignment a) {
        button->contentHorizontalAlignment = a;
    }
    platform::ui::ContentHorizontalAlignment effectiveContentHorizontalAlignment() const {
        return button->effectiveContentHorizontalAlignment();
    }
    platform::ui::Label& titleLabel() { return button->titleLabel(); }
    platform::ui::ImageView& imageView() { return button->imageView(); }
    std::optional<std::string> currentTitle() const { return button->currentTitle(); }
    std::optional<platform::ui::AttributedString> currentAttributedTitle() const {
        return button->currentAttributedTitle();
    }
    platform::ui::Color currentTitleColor() const { return button->currentTitleColor(); }
    std::optional<platform::ui::Color> currentTitleShadowColor() const { return button->currentTitleShadowColor(); }
    std::optional<platform::ui::Image> currentImage() const { return button->currentImage(); }
    std::optional<platform::ui::Image> currentBackgroundImage() const { return button->currentBackgroundImage(); }
    std::optional<std::string> title(platform::ui::ControlState s) const { return button->title(s); }
    void setTitle(std::optional<std::string> t, platform::ui::ControlState s) { button->setTitle(std::move(t), s); }
    std::optional<platform::ui::AttributedString> attributedTitle(platform::ui::ControlState s) const {
        return button->attributedTitle(s);
    }
    void setAttributedTitle(std::optional<platform::ui::AttributedString> t, platform::ui::ControlState s) {
        button->setAttributedTitle(std::move(t), s);
    }
    std::optional<platform::ui::Color> titleColor(platform::ui::ControlState s) const { return button->titleColor(s); }
    void setTitleColor(std::optional<platform::ui::Color> c, platform::ui::ControlState s) { button->setTitleColor(c, s); }
    std::optional<platform::ui::Color> titleShadowColor(platform::ui::ControlState s) const {
        return button->titleShadowColor(s);
    }
    void setTitleShadowColor(std::optional<platform::ui::Color> c, platform::ui::ControlState s) {
        button->setTitleShadowColor(c, s);
    }
    std::optional<platform::ui::Image> backgroundImage(platform::ui::ControlState s) const {
        return button->backgroundImage(s);
    }
    void setBackgroundImage(std::optional<platform::ui::Image> i, platform::ui::ControlState s) {
        button->setBackgroundImage(std::move(i), s);
    }
    std::optional<platform::ui::Image> image(platform::ui::ControlState s) const { return button->image(s); }
    void setImage(std::optional<platform::ui::Image> i, platform::ui::ControlState s) { button->setImage(std::move(i), s); }
    platform::ui::Rect backgroundRect(platform::ui::Rect b) const { return button->backgroundRect(b); }
    platform::ui::Rect contentRect(platform::ui::Rect b) const { return button->contentRect(b); }
    platform::ui::Rect titleRect(platform::ui::Rect c) const { return button->titleRect(c); }
    platform::ui::Rect imageRect(platform::ui::Rect c) const { return button->imageRect(c); }

    void layoutSubviews() override;
    platform::ui::Size sizeThatFits(platform::ui::Size size) const override { return button->sizeThatFits(size); }
    platform::ui::Size intrinsicContentSize() const override { return button->intrinsicContentSize(); }
    void traitCollectionDidChange(const platform::ui::TraitCollection& previous) override;
    bool pointInside(platform::ui::Point point, const platform::ui::Event* event = nullptr) const override {
        return button->pointInside(point, event);
    }

private:
    void refresh();
};

}  // namespace frittel
