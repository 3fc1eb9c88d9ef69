#pragma once
// What the screens of this module share: the app's palette and the
// registration of their interface files and storyboards.
#include "QuorvoUI/PaletteManager.hpp"

namespace quorvo::transcriptions {

/// The app's palette (the light one until the palette manager chose).
ui::PaletteManager::Palette palette();

/// Registers the cells' interface files that are not registered yet.
void registerCellInterfaceFiles();
/// The same, and the screens' storyboards.
void registerScreenInterfaceFiles();

}  // namespace quorvo::transcriptions
