/*
 * Applies a button style only when its id or the flag differs from the pair applied last.
 */
#include "ZNTLegalImplementation/ImageButtonStyling.hpp"

namespace zntlegal {

void ImageButtonStyling::apply(const ImageButtonStyle& style, frittel::ImageButton& button, bool flag) {
    if (applied_ && applied_->first == style.id && applied_->second == flag) return;
    style.style(button, flag);
    applied_.emplace(style.id, flag);
}

}  // namespace zntlegal
