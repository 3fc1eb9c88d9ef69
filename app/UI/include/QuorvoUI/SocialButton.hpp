#pragma once
// More of the kit's buttons.
//
// SocialButton: an image-and-text button that fits itself into a maximum
// width (`updateLayout`), dims to 0.5 while touched (within 10 points) and,
// when `onLongPress` is set, reports a 3-second hold instead of a tap.
// DisclosureButton: a tappable row of text; any touch that ends calls
// `onPressed`, wherever it lifts. FadeButton: a system button that fades to
// 0.7 when highlighted (0.1 s) and dims to 0.5 when disabled.
// ActionButtonWithIcon: a green rounded system button with a white title and
// an icon 60 points in from its leading edge, styled when it wakes from an
// interface file.
//
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/concurrency/Timer.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::ui {

class SocialButton : public platform::ui::View {
public:
    SocialButton();
    explicit SocialButton(platform::ui::Rect frame);

    std::shared_ptr<platform::ui::LayoutConstraint> constraintImageViewHeight;
    std::shared_ptr<platform::ui::LayoutConstraint> constraintLabelHeight;
    std::shared_ptr<platform::ui::LayoutConstraint> constraintLabelLeading;
    std::shared_ptr<platform::ui::LayoutConstraint> constraintLabelWidth;
    std::shared_ptr<platform::ui::ImageView> imageView;
    std::shared_ptr<platform::ui::Label> label;
    std::shared_ptr<platform::ui::View> view;
    std::function<void()> onLongPress;
    std::function<void()> onPressed;
    bool isLongPressing = false;
    std::shared_ptr<platform::Timer> longPressTimer;
    double maxWidth = 0;

    static constexpr double longPressSeconds = 3;

    /// Lays the icon and the title out in at most `maxWidth`, the title in
    /// the body text style scaled by `fontScale` (a row of buttons shrinks
    /// all its titles alike).
    void updateLayout(bool showsImage, double maxWidth, double fontScale = 1);
    void longPressTimerFired();

    void prepareForInterfaceBuilder() override { setup(); }
    void touchesBegan(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesMoved(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesEnded(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesCancelled(const platform::ui::Touches& touches, const platform::ui::Event& event) override;

private:
    void setup();
    void dropTimer();
    bool withinReach(const platform::ui::Touches& touches) const;
};

class DisclosureButton : public platform::ui::View {
public:
    DisclosureButton();
    explicit DisclosureButton(platform::ui::Rect frame);
    DisclosureButton(const std::string& title, platform::ui::Color textColor);

    std::shared_ptr<platform::ui::Label> textLabel;
    std::shared_ptr<platform::ui::View> view;
    std::function<void()> onPressed;

    void prepareForInterfaceBuilder() override { setup(); }
    void touchesEnded(const platform::ui::Touches& touches, const platform::ui::Event& event) override;

private:
    void setup();
};

class FadeButton : public platform::ui::Button {
public:
    using platform::ui::Button::Button;
    void setHighlighted(bool highlighted) override;
    void setEnabled(bool enabled) override;
};

class ActionButtonWithIcon : public platform::ui::Button {
public:
    using platform::ui::Button::Button;
    const std::shared_ptr<platform::ui::ImageView> iconImageView = std::make_shared<platform::ui::ImageView>();
    void awakeFromNib() override;
};

}  // namespace quorvo::ui
