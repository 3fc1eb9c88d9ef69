/*
 * Gives screens a common base: reporting their name when they appear, a dark navigation bar with
 * white text, and bar buttons in white. The styling calls are separate from the life cycle, so a
 * screen has to make them itself. applyNavigationBarStyle() works on the navigation controller's
 * bar, shared by the screens of that stack, as well as on this screen's own items.
 */
#include "QuorvoUI/BaseViewController.hpp"

#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/ScreenViewTracking.hpp"
#include "QuorvoLocalization/SystemVersion.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/NavigationItem.hpp"

namespace quorvo::ui {
namespace {

using platform::ui::BarButtonItem;
using platform::ui::BarButtonItemStyle;
using platform::ui::Color;
using platform::ui::TextAttributes;

TextAttributes whiteText() {
    TextAttributes a;
    a.foregroundColor = Color::white();
    return a;
}

}  // namespace

void BaseViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    const AnalyticsScreen screen = analyticsScreen();
    // A screen with an empty name is not reported. The others are reported at each appearance, so
    // also on coming back to them.
    if (screen.isEmpty()) return;
    ScreenViewTracking::shared()->trackScreenName(screen.rawValue, false);
}

void BaseViewController::addCloseButton() {
    // The screen owns its navigation item and, through it, this button; a strong pointer in the
    // action would keep the screen alive for good.
    std::weak_ptr<BaseViewController> weak = weakAs<BaseViewController>();
    auto item = BarButtonItem::withTitle(localized("label.close"), BarButtonItemStyle::plain, [weak] {
        if (auto screen = weak.lock()) screen->closeTapped();
    });
    // The right side has one place here: this button and the one from setRightBarButton() replace
    // each other, and the later call wins.
    navigationItem().setRightBarButtonItem(item);
    navigationItem().rightBarButtonItem()->setTintColor(Color::white());
    item->setAccessibilityIdentifier("NavigationRightCloseButton");
}

void BaseViewController::closeTapped() { dismiss(true); }

void BaseViewController::applyNavigationBarStyle() {
    platform::ui::NavigationController* navigation = navigationController();
    if (navigation != nullptr) {
        auto& bar = navigation->navigationBar();
        bar.barTintColor = colors::navigationBarDark();
        TextAttributes title = whiteText();
        title.font = platform::ui::Font::named("SFProDisplay-Medium", 20);
        bar.titleTextAttributes = title;
        bar.largeTitleTextAttributes = whiteText();
    }
    // Only buttons already present are tinted, with or without a navigation controller. Those
    // added later by this class's methods bring their own white.
    if (auto right = navigationItem().rightBarButtonItem()) right->setTintColor(Color::white());
    if (auto left = navigationItem().leftBarButtonItem()) left->setTintColor(Color::white());
    statusBarStyle = platform::ui::StatusBarStyle::defaultStyle;
    // From version 15 on the bar draws itself from appearance objects, so the colours are given
    // again in that form. The scroll-edge one is set too, since the bar would otherwise turn
    // transparent while content rests at its top.
    if (navigation != nullptr && detail::systemVersionAtLeast(15)) {
        platform::ui::NavigationBarAppearance appearance;
        appearance.configureWithOpaqueBackground();
        appearance.backgroundColor = colors::navigationBarDark();
        appearance.titleTextAttributes = whiteText();
        appearance.largeTitleTextAttributes = whiteText();
        appearance.shadowColor = Color::clear();
        appearance.shadowImage = platform::ui::Image();
        auto& bar = navigation->navigationBar();
        bar.standardAppearance = appearance;
        bar.scrollEdgeAppearance = appearance;
    }
    // Asks the system to read the status bar style again, so it comes after the change.
    setNeedsStatusBarAppearanceUpdate();
}

void BaseViewController::setLeftBarButton(std::string title, std::function<void()> action) {
    navigationItem().setLeftBarButtonItem(
        BarButtonItem::withTitle(std::move(title), BarButtonItemStyle::plain, std::move(action)));
    navigationItem().leftBarButtonItem()->setTintColor(Color::white());
}

void BaseViewController::setRightBarButton(std::string title, std::function<void()> action) {
    navigationItem().setRightBarButtonItem(
        BarButtonItem::withTitle(std::move(title), BarButtonItemStyle::plain, std::move(action)));
    navigationItem().rightBarButtonItem()->setTintColor(Color::white());
}

}  // namespace quorvo::ui
