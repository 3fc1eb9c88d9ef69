#pragma once
// The kit's pressable controls that host an interface file named after
// their class and report a completed tap through `onPressed`.
//
// ActionButton: the large call-to-action button, a rounded box in the
// palette's button colours with a title and a spinner that replaces the
// title while loading. Presses shrink it to 0.97 (0.1 s) with a light
// haptic; a finger may wander 30 points out while pressed (10 while
// released) and still complete the tap. Disabled: no look change, no
// haptic, no tap, and the not-enabled accessibility trait. Loading does not
// block taps.
//
// SelectableBlueButton: a radio-style option (pressed 0.95, no haptic) whose
// `select()`/`deselect()` take effect one main-queue turn later.
//
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "QuorvoUI/PressFeedback.hpp"
#include "QuorvoUI/SyncIndicatorView.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::ui {

class ActionButton : public PressableView {
public:
    ActionButton();
    explicit ActionButton(platform::ui::Rect frame);

    std::shared_ptr<platform::ui::Label> label;
    std::shared_ptr<SyncIndicatorView> syncIndicator;
    std::shared_ptr<platform::ui::View> view;
    bool isLoading = false;

    void setLoading(bool loading);
    /// The height at `width` that holds the title's text (its font follows
    /// the text size) with 8 points above and below, at least `least`.
    double heightFitting(double width, double least) const;

    std::string accessibilityLabel() const override;
    platform::ui::AccessibilityTraits accessibilityTraits() const override;

    void prepareForInterfaceBuilder() override { setup(); }

private:
    void setup();
};

class SelectableBlueButton : public PressableView {
public:
    SelectableBlueButton();
    explicit SelectableBlueButton(platform::ui::Rect frame);

    std::shared_ptr<platform::ui::Label> nameLabel;
    std::shared_ptr<platform::ui::View> contentView;
    std::shared_ptr<platform::ui::ImageView> iconImageView;
    std::optional<std::string> phoneNumber;
    std::shared_ptr<platform::ui::View> view;
    bool isSelected = false;

    /// The selected look and `isSelected`, on the next main-queue turn.
    void select();
    void deselect();

    platform::ui::AccessibilityTraits accessibilityTraits() const override;
    void prepareForInterfaceBuilder() override { setup(); }

private:
    void setup();
};

}  // namespace quorvo::ui
