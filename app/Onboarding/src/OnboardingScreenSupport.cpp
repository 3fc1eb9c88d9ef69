/*
 * Gives the onboarding screens their palette access, navigation bar styling and image helpers. The
 * bar styling reads its colours through the palette accessor, so it stops the process when no
 * palette is set, but a screen without a navigation controller returns before that read. The image
 * helpers keep no state.
 */
#include "OnboardingScreenSupport.hpp"

#include "platform/core/Fatal.hpp"
#include "platform/uikit/NavigationBar.hpp"
#include "platform/uikit/NavigationController.hpp"

namespace quorvo::onboarding::detail {

const ui::PaletteManager::Palette& palette() {
    const auto& held = ui::PaletteManager::shared().palette;
    if (!held) platform::fatalError("The onboarding screens need the palette, and none is set");
    // The reference is to the object the shared manager holds, not a copy, so it depends on that
    // palette staying set.
    return *held;
}

void styleNavigationBar(platform::ui::ViewController& screen) {
    auto* navigation = screen.navigationController();
    if (!navigation) return;
    auto& bar = navigation->navigationBar();
    bar.barTintColor = palette().navigationBarColor;
    bar.setTintColor(palette().navigationBarTextColor);
    platform::ui::TextAttributes title;
    title.foregroundColor = palette().navigationBarTextColor;
    bar.titleTextAttributes = title;
}

platform::ui::Image asset(std::string_view name, platform::ui::Size size) {
    return platform::ui::Image::named(name).value_or(platform::ui::Image(std::string(name), size));
}

void tintTemplate(platform::ui::ImageView& view, const platform::ui::Color& color) {
    view.setTintColor(color);
    // A view without an image gets the tint colour alone.
    if (view.image()) view.setImage(view.image()->withRenderingMode(platform::ui::ImageRenderingMode::alwaysTemplate));
}

}  // namespace quorvo::onboarding::detail
