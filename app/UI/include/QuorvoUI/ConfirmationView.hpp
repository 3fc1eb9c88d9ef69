#pragma once
// Small pieces for feedback without a dialog.
//
// ConfirmationView: a 170 x 170 dark toast (black at 0.9, corner radius 20)
// with the white "borderedWhiteCheckmark" and a message of at most two
// lines at 14 points that shrinks to half its size to fit. Screens call
// `setupLayout` once, then set `message` and the label's text and fade it
// in and out themselves.
//
// DynamicDialog: a view whose content comes from the interface file
// "DynamicDialog"; its own background is red.
//
// ActivityIndicator: the application-wide progress HUD (100 x 100, black)
// shown 0.1 s after `show`, and hidden (faded) by `hide`. One HUD for the
// whole application: showing again while it is up or pending changes
// nothing; hiding within the 0.1 s cancels the pending show.
//
// Main thread only.
#include <memory>
#include <string>

#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::ui {

class ConfirmationView : public platform::ui::View {
public:
    ConfirmationView();
    explicit ConfirmationView(platform::ui::Rect frame);

    /// Made on first use and added as a subview then.
    platform::ui::Label& messageLabel();
    platform::ui::ImageView& iconImageView();
    std::string message;

    virtual void setupLayout();

private:
    std::shared_ptr<platform::ui::Label> messageLabel_;
    std::shared_ptr<platform::ui::ImageView> iconImageView_;
};

class DynamicDialog : public platform::ui::View {
public:
    DynamicDialog();
    explicit DynamicDialog(platform::ui::Rect frame);

    std::shared_ptr<platform::ui::View> view;

    void prepareForInterfaceBuilder() override { setupView(); }

private:
    void setupView();
    void loadViewFromNib();
};

class ActivityIndicator {
public:
    static constexpr double showDelay = 0.1;
    static inline const std::string hudIdentifier = "ActivityIndicatorHUD";
    static void show();
    static void hide();
};

}  // namespace quorvo::ui
