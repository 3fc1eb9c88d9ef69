#pragma once
// Colours from hexadecimal text, colours as images, and the fixed colours of
// the application that lie outside the palette.
#include <string_view>

#include "platform/uikit/Color.hpp"
#include "platform/uikit/Image.hpp"

namespace quorvo::ui {

/// The colour of six hexadecimal digits: the text trimmed of white space and
/// line breaks, upper-cased, one leading "#" removed; exactly six characters
/// are scanned as a hexadecimal number (the platform's scanner: it stops at
/// the first character that is not a digit and reads 0 when there is none)
/// into red, green and blue bytes, alpha 1. Any other length gives the
/// system grey (white 0.5).
platform::ui::Color colorFromHex(std::string_view text);

/// An image of the size filled with the colour, at the main screen's scale;
/// the empty image for an empty size.
platform::ui::Image image(const platform::ui::Color& color, platform::ui::Size size);

/// The fixed colours, each made once on first use.
namespace colors {
/// 0, 125, 246: plain text buttons and links.
const platform::ui::Color& linkBlue();
/// 60, 60, 67 at alpha 0.29: activity indicators of lists, text-view borders.
const platform::ui::Color& separatorGray();
/// 69, 69, 69.
const platform::ui::Color& charcoalGray();
/// 233, 233, 233.
const platform::ui::Color& paleGray();
/// The asset-catalogue colour "Color.LegacyLabel" (black when the catalogue
/// has none).
platform::ui::Color legacyLabel();
/// White: the title of the selected main tab.
const platform::ui::Color& tabBarSelectedTitle();
/// 117, 117, 117: the title of the other main tabs.
const platform::ui::Color& tabBarNormalTitle();
/// 28, 28, 30: bar tint and background of navigation bars styled by screens.
const platform::ui::Color& navigationBarDark();
}  // namespace colors

}  // namespace quorvo::ui
