#pragma once
// Countries' flags as the colour emoji face that setup installs draws them
// (fonts-noto-color-emoji, opened with FreeType on the first flag): the
// ligature of the two regional indicators of a region code. Thread-safe.
#include <optional>
#include <string_view>

#include "platform/uikit/Image.hpp"

namespace platform::ui::assets {

/// The flag of a two-letter region code ("GB", any case), cropped to the
/// flag; nothing when the code has no flag in the face, or the face or
/// FreeType is missing.
std::optional<Bitmap> emojiFlag(std::string_view region);

/// `source` fitted inside `width` x `height` pixels (aspect kept, centred,
/// each pixel the average of what it covers), clear around it.
Bitmap fittedBitmap(const Bitmap& source, int width, int height);

}  // namespace platform::ui::assets
