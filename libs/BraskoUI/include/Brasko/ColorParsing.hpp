#pragma once
// Colours from hexadecimal text ("#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA",
// the "#" optional) and from CSS-like rgba text ("rgba(255, 0, 0, 0.5)"),
// colours back to hexadecimal text, and random opaque colours.
#include <expected>
#include <string>
#include <string_view>

#include "Brasko/HexadecimalInputError.hpp"
#include "Brasko/RGBAInputError.hpp"
#include "platform/uikit/Color.hpp"

namespace brasko {

/// An sRGB colour from hexadecimal text.
std::expected<platform::ui::Color, HexadecimalInputError> colorFromHex(std::string_view hex);

/// A display-P3 colour from hexadecimal text.
std::expected<platform::ui::Color, HexadecimalInputError> colorFromDisplayP3Hex(std::string_view hex);

/// A display-P3 colour from hexadecimal text with its alpha replaced by
/// `alpha`. Text that does not parse is a programming error here and stops
/// the process.
platform::ui::Color colorFromDisplayP3Hex(std::string_view hex, double alpha);

/// An sRGB colour from rgba text. Red, green and blue are integers of one to
/// three digits divided by 255 (values above 255 give components above 1);
/// alpha is 1, 0, or 0 with one or two decimals.
std::expected<platform::ui::Color, RGBAInputError> colorFromRGBA(std::string_view rgba);

/// "#" and eight upper-case hexadecimal digits: red, green, blue, alpha, each
/// the sRGB component times 255 truncated toward zero. A display-P3 colour is
/// converted to extended sRGB first; components outside 0...1 are written as
/// 00 or FF so that the text always reads back as a colour.
std::string hexString(const platform::ui::Color& color);

/// An opaque sRGB colour whose red, green and blue are each drawn uniformly
/// from 0...1 (both ends included) with 53-bit resolution from the system
/// random source.
platform::ui::Color randomColor();

}  // namespace brasko
