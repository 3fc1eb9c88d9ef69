#pragma once
// Views the settings flow shares.
//
// SettingsNavigationController: the flow's navigation controller; the
// palette's background, bar and title colours, and its alternate status-bar
// style.
//
// TextTableViewCell (interface file "TextTableViewCell"): one body-style
// label in `cellTitleColor`, no selection style, its separator pushed out of
// sight; the font follows the user's text size.
//
// TutorialTableViewCell (interface file "TutorialTableViewCell"): the
// settings screen's last row, "how to record" with the app's short name and
// "watch video". It never shows a highlight and calls `onSelected` when it
// becomes selected. Holding it for ten seconds (a timer counting each second
// from the moment the long press begins) switches the app to its staging
// backend: the stored developer mode becomes "staging", the app API address
// is reloaded, the banner "Staging is Activated" and the developer badge
// show. A press that ends, is cancelled or fails before stops the count.
//
// SocialButtonsView (interface file "SocialButtonsView"): like on Facebook,
// follow on Twitter and rate, side by side in equal thirds, all with icons
// or, when one does not fit, all without. Holding rate for 3 s plays a heavy
// haptic and forgets the past rating prompts ("ReviewManager.LastReviewedVersion",
// "QvoReviewManager.AppLaunchCount"). Identifiers "SocialFacebookButton",
// "SocialTwitterButton", "SocialRateButton".
//
// Main thread only.
#include <functional>
#include <memory>

#include "QuorvoUI/BaseNavigationController.hpp"
#include "QuorvoUI/SocialButton.hpp"
#include "platform/concurrency/Timer.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/TableViewCell.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::settings {

class SettingsNavigationController : public ui::BaseNavigationController {
public:
    using BaseNavigationController::BaseNavigationController;
    void viewDidLoad() override;
    platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
};

class TextTableViewCell : public platform::ui::TableViewCell {
public:
    static inline const std::string nibName = "TextTableViewCell";
    using TableViewCell::TableViewCell;

    std::shared_ptr<platform::ui::Label> label;

    void awakeFromNib() override;
    void traitCollectionDidChange(const platform::ui::TraitCollection& previous) override;
};

class TutorialTableViewCell : public platform::ui::TableViewCell {
public:
    static inline const std::string nibName = "TutorialTableViewCell";
    static inline const std::string reuseIdentifier = "tutorial";
    static constexpr int developerSwitchSeconds = 10;
    static constexpr const char* stagingBanner = "Staging is Activated";
    using TableViewCell::TableViewCell;

    std::shared_ptr<platform::ui::LayoutConstraint> constraintDetailsHeight;
    std::shared_ptr<platform::ui::LayoutConstraint> constraintTitleHeight;
    std::shared_ptr<platform::ui::Label> details;
    std::shared_ptr<platform::ui::ImageView> thumbnail;
    std::shared_ptr<platform::ui::Label> title;
    std::function<void()> onSelected;
    std::shared_ptr<platform::Timer> timer;
    long longPressCounter = 0;

    ~TutorialTableViewCell() override;

    void awakeFromNib() override;
    void setHighlighted(bool highlighted, bool animated) override;
    void setSelected(bool selected, bool animated) override;
    void handleLongPress(platform::ui::GestureRecognizer& recognizer);
    void toggleDeveloperMode();

private:
    void stopTimer();
};

class SocialButtonsView : public platform::ui::View {
public:
    /// The row keeps the screen's margins at its ends, and each button this
    /// much clear of the buttons beside it.
    static constexpr double rowMargin = 16;
    static constexpr double buttonGap = 12;
    static inline const std::string nibName = "SocialButtonsView";

    SocialButtonsView();
    explicit SocialButtonsView(platform::ui::Rect frame);

    /// The buttons' height at the current text size: their label's line (the
    /// body font, which follows the text size), at least 30 points; the
    /// row's adds 15 points above and below.
    static double buttonHeightForTextSize();
    static double heightForTextSize();

    std::shared_ptr<platform::ui::LayoutConstraint> constraintFacebookButtonWidth;
    std::shared_ptr<platform::ui::LayoutConstraint> constraintRateButtonWidth;
    std::shared_ptr<platform::ui::LayoutConstraint> constraintTwitterButtonWidth;
    std::shared_ptr<ui::SocialButton> facebookButton;
    std::shared_ptr<ui::SocialButton> rateButton;
    std::shared_ptr<ui::SocialButton> twitterButton;
    std::shared_ptr<platform::ui::View> view;

    void prepareForInterfaceBuilder() override { setup(); }
    void layoutSubviews() override;
    void traitCollectionDidChange(const platform::ui::TraitCollection& previous) override;

    void setup();
    std::shared_ptr<platform::ui::View> loadViewFromNib();
    void updateLayout();

    void openFacebook();
    void openTwitter();
    void rate();
    static void resetReviewState();

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool configured_ = false;
};

/// Registers the interface files of these views (kept when present).
void registerSettingsViewFiles();

}  // namespace quorvo::settings
