#pragma once
// The colours of the picker and its rows: the palette the app chose, or the
// light one while none was chosen.
#include "QuorvoUI/PaletteManager.hpp"

namespace quorvo::record::detail {

inline const ui::PaletteManager::Palette& accessNumbersPalette() {
    static const ui::PaletteManager::Palette fallback = ui::PaletteManager::Palette::light();
    auto& manager = ui::PaletteManager::shared();
    return manager.palette ? *manager.palette : fallback;
}

}  // namespace quorvo::record::detail
