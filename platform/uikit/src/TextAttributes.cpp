/*
 * Overlays one set of text attributes on another: those set in the argument replace the current
 * values, and unset ones leave them alone, so a merge can add or change an attribute but not clear
 * it.
 */
#include "platform/uikit/TextAttributes.hpp"

namespace platform::ui {

void TextAttributes::merge(const TextAttributes& o) {
    if (o.font) font = o.font;
    if (o.foregroundColor) foregroundColor = o.foregroundColor;
    if (o.backgroundColor) backgroundColor = o.backgroundColor;
    if (o.underlineStyle) underlineStyle = o.underlineStyle;
    if (o.underlineColor) underlineColor = o.underlineColor;
    if (o.strikethroughStyle) strikethroughStyle = o.strikethroughStyle;
    if (o.link) link = o.link;
    if (o.paragraphStyle) paragraphStyle = o.paragraphStyle;
    if (o.kern) kern = o.kern;
    if (o.baselineOffset) baselineOffset = o.baselineOffset;
    if (o.attachment) attachment = o.attachment;
}

}  // namespace platform::ui
