#pragma once
// The palette the kit's controls colour themselves from (the light palette
// stands in should the shared palette be absent).
#include "QuorvoUI/PaletteManager.hpp"

namespace quorvo::ui {

inline PaletteManager::Palette kitPalette() {
    const auto& palette = PaletteManager::shared().palette;
    return palette ? *palette : PaletteManager::Palette::light();
}

}  // namespace quorvo::ui
