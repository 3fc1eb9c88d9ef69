#pragma once
// The one text-measurement model of the headless UI, so that frames are exact
// in tests:
//  - every grapheme advances 0.5 x the font's point size (0.55 x for semibold
//    and heavier), plus the run's kerning; a wide character (an ideograph,
//    kana, Hangul, an emoji: East Asian wide or full-width, or shown as an
//    emoji) advances twice that, as it is drawn in a monospaced face;
//  - a line is 1.2 x the largest point size on it, rounded to the main
//    screen's pixel grid (round to nearest), times the paragraph's line-height
//    multiple when set, clamped by its minimum and maximum line heights;
//    paragraph line spacing goes between lines, paragraph spacing after each
//    paragraph but the last;
//  - lines wrap at Unicode line-break opportunities (ICU), a word wider than
//    the line wraps by graphemes; `byCharWrapping` wraps by graphemes only;
//    spaces at the end of a line take no width;
//  - with a line limit, the text stops after that many lines and the last
//    line takes the whole width when text was cut (the truncation mode
//    decides only where the ellipsis would go, which is not drawn);
//  - widths are not rounded; an empty text measures zero by zero.
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/LineBreakMode.hpp"
#include "platform/uikit/Size.hpp"

namespace platform::ui {

struct TextLayoutRequest {
    double maxWidth = std::numeric_limits<double>::infinity();
    int numberOfLines = 0;  // 0: unlimited
    LineBreakMode lineBreakMode = LineBreakMode::byWordWrapping;
};

struct TextLayout {
    Size size;
    std::vector<std::string> lines;  // the text of each laid-out line
    // Each line's drawn size: the width of its text (a cut last line's own,
    // not the whole width) and its height in its largest font.
    std::vector<Size> lineSizes;
    // Where each line starts from the leading edge: its paragraph's first-line
    // or head indent.
    std::vector<double> lineIndents;
    // Where each line starts from the text's top: the lines above it with
    // their paragraphs' line and paragraph spacing.
    std::vector<double> lineTops;
    // For each line, where the text after each of its tabs that ends at a tab
    // stop starts, from the leading edge (the tabs past the paragraph's last
    // stop, which come after these, are blanks).
    std::vector<std::vector<double>> lineTabEnds;
    bool truncated = false;
};

class TextMetrics {
public:
    static Size measure(std::string_view text, const Font& font, TextLayoutRequest request = {});
    static Size measure(const AttributedString& text, const Font& defaultFont,
                        TextLayoutRequest request = {});
    static TextLayout layout(std::string_view text, const Font& font, TextLayoutRequest request = {});
    static TextLayout layout(const AttributedString& text, const Font& defaultFont,
                             TextLayoutRequest request = {});
    /// User-perceived characters (extended grapheme clusters).
    static long graphemeCount(std::string_view text);
    /// Rounds a length to the main screen's pixel grid (nearest).
    static double roundToPixels(double value);
    /// Rounds a length up to the main screen's pixel grid.
    static double ceilToPixels(double value);
};

}  // namespace platform::ui
