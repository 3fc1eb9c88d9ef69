#pragma once
// The skip-back or skip-forward button of the mini player (interface file
// "SkipButton": outlets `imageView`, `label`, `iconWidthConstraint`,
// `iconHeightConstraint`). It shows an arrow and a number of seconds,
// reports a completed tap through `onPressed`, and a long press offers the
// seconds 1, 5, 10, 15, 20, 30, 45 and 60 in an action sheet. The seconds
// are kept per direction in the standard user defaults
// ("SkipButton.BackValue", "SkipButton.ForwardValue") and always lie in
// 1…60: 0 or less becomes 15, 61 or more 60, and the clamped value is
// written back. A press dims the button to alpha 0.5; the hit area is the
// bounds grown by 30 points while pressed and 10 otherwise. A disabled
// button reports no tap and shows its icon and number at alpha 0.3 (after
// updateEnabledAppearance). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::player {

class SkipButton : public platform::ui::View {
public:
    static constexpr const char* backValueKey = "SkipButton.BackValue";
    static constexpr const char* forwardValueKey = "SkipButton.ForwardValue";

    SkipButton();
    explicit SkipButton(platform::ui::Rect frame);

    const std::string keyBackValue = backValueKey;
    const std::string keyForwardValue = forwardValueKey;
    std::shared_ptr<platform::ui::LayoutConstraint> iconHeightConstraint;
    std::shared_ptr<platform::ui::LayoutConstraint> iconWidthConstraint;
    bool isEnabled = true;
    std::function<void()> onPressed;
    std::function<void()> onValueChanged;
    std::shared_ptr<platform::ui::LongPressGestureRecognizer> longPressRecognizer;
    std::shared_ptr<platform::ui::ImageView> imageView;
    std::shared_ptr<platform::ui::Label> label;
    std::shared_ptr<platform::ui::View> view;

    bool forward() const noexcept { return forward_; }
    /// Reloads the seconds of that direction and redraws.
    void setForward(bool forward);
    std::int64_t value() const noexcept { return value_; }
    /// Clamps, stores under the direction's key, redraws, calls onValueChanged.
    void setValue(std::int64_t seconds);
    bool isPressed() const noexcept { return isPressed_; }

    /// Reads the direction's stored seconds (missing or not an integer: 0).
    void restoreValue();
    void updateView();
    void updateEnabledAppearance();

    void touchesBegan(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesMoved(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesEnded(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesCancelled(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void prepareForInterfaceBuilder() override { setup(); }

protected:
    void tintColorDidChange() override;

private:
    void setup();
    void setPressed(bool pressed);
    void longPressed();
    std::optional<platform::ui::Image> icon() const;

    bool forward_ = true;
    std::int64_t value_ = 0;
    bool isPressed_ = false;
};

}  // namespace quorvo::player
