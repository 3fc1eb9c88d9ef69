#pragma once
// The palette the record screens colour themselves from (the light palette
// stands in should the shared palette be absent).
#include "QuorvoUI/PaletteManager.hpp"

namespace quorvo::record {

inline ui::PaletteManager::Palette recordPalette() {
    const auto& palette = ui::PaletteManager::shared().palette;
    return palette ? *palette : ui::PaletteManager::Palette::light();
}

}  // namespace quorvo::record
