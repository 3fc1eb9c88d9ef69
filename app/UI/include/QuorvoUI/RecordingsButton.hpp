#pragma once
// The play control of the main screen that opens the user's recordings: a
// plain view (not a system button) hosting the interface file
// "RecordingsButton" (outlets: badgeView, badgeLabel, playImageView). It
// presses like the kit's other pressable controls (0.95 while touched, a
// light haptic, `onPressed` only when the finger is lifted within 30 points
// while pressed, 10 while released; a cancelled touch never fires) and can
// show a count badge at its top-right corner: a square of 43 % of the
// button's width overhanging the corner by 30 % of its side.
//
//   button->onPressed = [] { ... };
//   button->setBadge(5);              // springs in (0.5 s, damping 0.5)
//   button->setBadge(std::nullopt);   // grows to 1.15 (0.1 s), shrinks out (0.3 s),
//                                     // then hidden with an empty label
//
// One accessibility element with the button trait ("accessibility.play_label",
// "accessibility.play_hint"). Main thread only.
#include <memory>
#include <optional>
#include <string_view>

#include "QuorvoUI/PressFeedback.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"

namespace quorvo::ui {

class RecordingsButton : public PressableView {
public:
    static constexpr std::string_view nibName = "RecordingsButton";
    /// The badge's side as a share of the button's width.
    static constexpr double badgeSizeRatio = 0.43;
    /// How far the badge overhangs the corner, as a share of its side.
    static constexpr double badgeOverhangRatio = 0.3;

    RecordingsButton();
    explicit RecordingsButton(platform::ui::Rect frame);

    std::shared_ptr<platform::ui::View> badgeView;
    std::weak_ptr<platform::ui::Label> badgeLabel;
    std::weak_ptr<platform::ui::ImageView> playImageView;
    std::shared_ptr<platform::ui::View> view;

    std::optional<int> badge() const { return badge_; }
    /// Stores the count and updates the badge.
    void setBadge(std::optional<int> count);

    void prepareForInterfaceBuilder() override { setup(); }

protected:
    virtual void setup();
    virtual void loadViewFromNib();
    virtual void updateBadge(std::optional<int> count);

private:
    std::optional<int> badge_;
};

}  // namespace quorvo::ui
