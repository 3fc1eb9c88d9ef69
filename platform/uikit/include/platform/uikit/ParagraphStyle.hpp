/*
 * Holds paragraph layout settings as a plain value; a default-constructed style has natural
 * alignment, word wrapping, no tab stops and zero for every measure.
 */
#pragma once
// Paragraph attributes of attributed text.
#include <vector>

#include "platform/uikit/LineBreakMode.hpp"
#include "platform/uikit/TextAlignment.hpp"

namespace platform::ui {

struct ParagraphStyle {
    double lineSpacing = 0;
    double paragraphSpacing = 0;
    double paragraphSpacingBefore = 0;
    TextAlignment alignment = TextAlignment::natural;
    LineBreakMode lineBreakMode = LineBreakMode::byWordWrapping;
    double headIndent = 0;
    double firstLineHeadIndent = 0;
    double tailIndent = 0;
    double minimumLineHeight = 0;
    double maximumLineHeight = 0;
    double lineHeightMultiple = 0;
    std::vector<double> tabStops;  // locations of the tab stops
    double defaultTabInterval = 0;

    // Tab stops compare in order, so {10, 20} and {20, 10} make two styles unequal.
    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

}  // namespace platform::ui
