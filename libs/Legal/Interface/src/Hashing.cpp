/*
 * Feeds platform colours and fonts into the hasher part by part, with enums cast to int, and
 * returns the same hasher for further chaining.
 */
#include "ZNTLegal/Hashing.hpp"

namespace zntlegal {

Hasher& Hasher::combine(const platform::ui::Color& color) {
    combine(color.red).combine(color.green).combine(color.blue).combine(color.alpha);
    return combine(static_cast<int>(color.space));
}

Hasher& Hasher::combine(const platform::ui::Font& font) {
    combine(std::string_view(font.fontName())).combine(font.pointSize());
    return combine(static_cast<int>(font.weight())).combine(font.isItalic()).combine(font.isSystemFont());
}

}  // namespace zntlegal
