#pragma once
// The main bundle's image catalogue: the file "Assets.json" at the top of the
// bundle, read once per bundle folder (a reset forgets it). Its images are
// vector drawings that the catalogue renders into bitmaps, as an asset
// compiler renders a vector asset for the device's scale. An entry is read
// when it is first asked for (its size and rendering mode are known then);
// its pixels are drawn when they are first needed (a screenshot, the audit,
// an encoder), once for every copy of the image.
//
// Format:
//   {
//     "colors": { "NAME": "#RRGGBB[AA]" or {"any": "#...", "dark": "#..."}, ... },
//     "drawings": { "NAME": [SHAPE, ...], ... },
//     "images": { "IMAGE": { "size": [W, H], "drawing": "NAME" or [SHAPE, ...],
//                            "color": "#RRGGBB[AA]", "accent": "#...",
//                            "background": "#...", "corner": R,
//                            "template": true }, ... }
//   }
// A drawing is laid out in a 24 x 24 box that is scaled, keeping its aspect,
// to fit the image and centred in it. A SHAPE is one of
//   {"path": "M x y L x y H x V y C ... Q ... Z" (absolute or relative)},
//   {"circle": [cx, cy, r]}, {"rect": [x, y, w, h, cornerRadius?]},
// painted with "fill" and/or "stroke" (with "width", 2 by default): a colour
// as "#RRGGBB[AA]", or "color" / "accent" for the image's colours (black and
// white when it names none). "background" fills the whole image first, with
// corners of radius "corner". "evenOdd": true fills by the even-odd rule.
//
// Bad entries are reported on the console once and read as missing images;
// nothing here throws.
#include <optional>
#include <string_view>
#include <vector>
#include <string>

#include "platform/uikit/Color.hpp"

#include "platform/uikit/Image.hpp"
#include "platform/uikit/TraitCollection.hpp"

namespace platform::ui::assets {

/// The main bundle catalogue's image of that name, drawn; nothing when the
/// catalogue has none (or cannot draw it).
std::optional<Image> catalogImage(std::string_view name);

/// The main bundle catalogue's colour of that name (`Color::named` answers
/// it when no colour of that name is registered); nothing when it has none.
std::optional<Color> catalogColor(std::string_view name, UserInterfaceStyle style);

/// The names of the main bundle catalogue's images, sorted.
std::vector<std::string> catalogNames();

}  // namespace platform::ui::assets
