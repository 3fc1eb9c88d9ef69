#pragma once
// The palette the tutorial screens colour themselves from (the light
// palette stands in should the shared one be absent).
#include "QuorvoUI/PaletteManager.hpp"

namespace quorvo::tutorials {

inline quorvo::ui::PaletteManager::Palette tutorialPalette() {
    const auto& shared = quorvo::ui::PaletteManager::shared().palette;
    return shared ? *shared : quorvo::ui::PaletteManager::Palette::light();
}

}  // namespace quorvo::tutorials
