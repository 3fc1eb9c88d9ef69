#pragma once
// The round continue control of the login screens: a plain view (not a
// system button) whose look comes from its interface file
// "RoundedContinueButton" (a circular plate, an arrow and a spinner). It
// follows the finger with a tolerance: while pressed a touch still counts
// as inside up to 30 points beyond the edges, while not pressed only up to
// 10, so a finger that slides out keeps the press until it is well away and
// presses again only once it is close. Pressing scales the view to 0.95.
// `isEnabled` gates the press and `onPressed` (enabled and disabled look the
// same). `setLoading(true)` fades the arrow at once and, on a later turn of
// the main queue, shows the spinner and disables the button; `false` undoes
// both and enables the button again, whatever the screen had set.
//
// Main thread only. Missing outlets are programming errors that stop the
// process.
//
//   auto button = RoundedContinueButton::make({0, 0, 56, 56});
//   button->onPressed = [] { submit(); };
//   button->setLoading(true);
#include <functional>
#include <memory>

#include "QuorvoUI/LoadingIndicator.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::login {

class RoundedContinueButton : public platform::ui::View {
public:
    static constexpr const char* nibName = "RoundedContinueButton";
    /// The tolerance beyond the edges while pressed and while not.
    static constexpr double pressedMargin = 30;
    static constexpr double releasedMargin = 10;
    static constexpr double pressedScale = 0.95;
    static constexpr double animationDuration = 0.1;

    /// A button of that frame, set up from its interface file.
    static std::shared_ptr<RoundedContinueButton> make(platform::ui::Rect frame);
    explicit RoundedContinueButton(platform::ui::Rect frame);

    std::weak_ptr<platform::ui::View> contentView;
    std::shared_ptr<platform::ui::View> view;
    bool isPressed = false;
    std::weak_ptr<ui::LoadingIndicator> loadingIndicator;
    std::weak_ptr<platform::ui::ImageView> arrowImageView;
    bool isEnabled = true;
    /// Reported to accessibility only.
    bool isSelected = false;
    std::function<void()> onPressed;

    virtual void setLoading(bool loading);
    /// Loads the interface file and installs it over the whole button.
    virtual void setup();
    virtual std::shared_ptr<platform::ui::View> loadViewFromNib();
    void prepareForInterfaceBuilder() override { setup(); }

    void touchesBegan(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesMoved(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesEnded(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesCancelled(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    platform::ui::AccessibilityTraits accessibilityTraits() const override;

    /// The press look (scale 0.95 or identity) in a 0.1 s animation.
    void setPressed(bool pressed);

private:
    bool isInside(platform::ui::Point point, bool pressed) const;
    platform::ui::Point firstLocation(const platform::ui::Touches& touches) const;
};

/// Registers the button's interface file when it is not registered yet.
void registerRoundedContinueButtonNib();

}  // namespace quorvo::login
