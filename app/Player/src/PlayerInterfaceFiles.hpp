#pragma once
// The player views' interface files as code ("SkipButton", "AudioScrubber",
// "AudioScrubberThumb", "AudioPlayer", "PlayingIndicatorView",
// "LowVolumeView", "LargeAudioPlayer"), and the palette the views colour themselves from.
#include "QuorvoUI/PaletteManager.hpp"

namespace quorvo::player {

/// Registers each of the player's interface files that is not registered yet
/// (a test may put its own file under a name first).
void registerPlayerInterfaceFiles();

/// The app's palette (the light one until the palette manager chose).
ui::PaletteManager::Palette palette();

}  // namespace quorvo::player
