/*
 * Colours the navigation bar from the shared palette when its view loads.
 */
#include "QuorvoUI/BaseNavigationController.hpp"

#include "QuorvoUI/PaletteManager.hpp"

namespace quorvo::ui {

void BaseNavigationController::viewDidLoad() {
    NavigationController::viewDidLoad();
    const auto& palette = PaletteManager::shared().palette;
    auto& bar = navigationBar();
    bar.isTranslucent = false;
    // Without a palette the bar keeps its default colours but is already opaque. A palette set
    // later does not reach a bar that has loaded.
    if (!palette) return;
    platform::ui::TextAttributes text;
    text.foregroundColor = palette->navigationBarTextColor;
    bar.barTintColor = palette->navigationBarColor;
    bar.largeTitleTextAttributes = text;
    bar.setTintColor(palette->navigationBarTextColor);
    bar.titleTextAttributes = text;
}

}  // namespace quorvo::ui
