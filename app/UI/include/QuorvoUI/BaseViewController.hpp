#pragma once
// The base of the application's screens: an analytics screen name with a
// screen view logged every time the screen will appear (first display and
// every return to it, also after a presented screen is dismissed), a
// dispose bag for the screen's subscriptions, the status-bar style, the
// standard close button, the standard dark navigation-bar style and titled
// bar buttons.
//
// Screens that override viewWillAppear call this class's version first.
#include <functional>
#include <memory>
#include <string>

#include "QuorvoUI/AnalyticsInfo.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::ui {

class BaseViewController : public platform::ui::ViewController, public AnalyticsInfo {
public:
    BaseViewController() = default;

    /// What the screen reports as its preferred status-bar style.
    platform::ui::StatusBarStyle statusBarStyle = platform::ui::StatusBarStyle::defaultStyle;
    /// Subscriptions of the screen; they end with it.
    platform::rx::DisposeBag disposeBag;

    /// The screen's name for analytics; `empty` (the default) logs nothing.
    AnalyticsScreen analyticsScreen() const override { return AnalyticsScreen::empty(); }

    /// Puts the close button ("label.close", identifier
    /// "NavigationRightCloseButton", tinted white) at the right of the
    /// navigation item; a tap calls closeTapped.
    virtual void addCloseButton();
    /// Dismisses the screen, animated. Screens override it to add steps
    /// before, or instead of, dismissing.
    virtual void closeTapped();
    /// Styles the navigation bar of the navigation controller (dark bar, white
    /// titles, opaque appearance from OS 15), tints the bar button items white
    /// and resets the status-bar style; bar steps are skipped outside a
    /// navigation controller.
    virtual void applyNavigationBarStyle();
    /// A plain item with the title whose tap runs `action`, set as the left
    /// (right) bar button item and tinted white.
    virtual void setLeftBarButton(std::string title, std::function<void()> action);
    virtual void setRightBarButton(std::string title, std::function<void()> action);
    /// The same with a member function of the screen, held weakly.
    template <class Screen>
    void setLeftBarButton(std::string title, void (Screen::*action)()) {
        setLeftBarButton(std::move(title), bind(action));
    }
    template <class Screen>
    void setRightBarButton(std::string title, void (Screen::*action)()) {
        setRightBarButton(std::move(title), bind(action));
    }

    void viewWillAppear(bool animated) override;
    platform::ui::StatusBarStyle preferredStatusBarStyle() const override { return statusBarStyle; }

private:
    template <class Screen>
    std::function<void()> bind(void (Screen::*action)()) {
        std::weak_ptr<Screen> weak = weakAs<Screen>();
        return [weak, action] {
            if (auto screen = weak.lock()) ((*screen).*action)();
        };
    }
};

}  // namespace quorvo::ui
