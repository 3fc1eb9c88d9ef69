#pragma once
// The palette the record screens colour themselves from (the light palette
// stands in should the shared palette be absent).
#include <memory>

#include "QuorvoUI/PaletteManager.hpp"
#include "platform/uikit/NavigationBar.hpp"
#include "platform/uikit/TextAttributes.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::record {

inline ui::PaletteManager::Palette recordPalette() {
    const auto& palette = ui::PaletteManager::shared().palette;
    return palette ? *palette : ui::PaletteManager::Palette::light();
}

/// The record screens' navigation bar: the palette's bar and title colours,
/// white buttons, and a 0.5-point divider in the palette's colour along its
/// bottom edge (`divider`, made on first use, added to the bar once).
inline void styleRecordNavigationBar(platform::ui::NavigationBar& bar, std::shared_ptr<platform::ui::View>& divider) {
    const auto palette = recordPalette();
    bar.barTintColor = palette.navigationBarColor;
    platform::ui::TextAttributes text;
    text.foregroundColor = palette.navigationBarTextColor;
    bar.titleTextAttributes = text;
    bar.largeTitleTextAttributes = text;
    bar.setTintColor(platform::ui::Color::white());
    if (!divider) {
        divider = std::make_shared<platform::ui::View>();
        divider->setBackgroundColor(palette.navigationBarDividerColor);
    }
    divider->setFrame({0, bar.frame().size.height, bar.frame().size.width, 0.5});
    if (divider->superview() != &bar) bar.addSubview(divider);
}

}  // namespace quorvo::record
