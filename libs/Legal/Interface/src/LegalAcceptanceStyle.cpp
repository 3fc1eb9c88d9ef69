/*
 * Builds the look of the legal screens from colours, fonts, images and link choices, and hashes
 * the parts that need it. Absent fonts are settled in the constructor, so later readers get a
 * usable font without checking. Link choices stay open until a caller brings the URL of the
 * current legal state.
 */
#include "ZNTLegal/LegalAcceptanceStyle.hpp"

#include "ZNTLegal/Hashing.hpp"

namespace zntlegal {

using platform::ui::Color;
using platform::ui::Font;

LegalAcceptanceStyle::Palette::Palette(Color background, Color acceptButtonBackground, Color acceptButtonTitle,
                                       Color closeButtonBackground, Color agreementTitle, Color agreementText,
                                       Color loadingText, Color linksText, std::optional<Color> gradientColor)
    : background(background),
      acceptButtonBackground(acceptButtonBackground),
      acceptButtonTitle(acceptButtonTitle),
      closeButtonBackground(closeButtonBackground),
      agreementTitle(agreementTitle),
      agreementText(agreementText),
      loadingText(loadingText),
      linksText(linksText),
      gradientColor(gradientColor) {}

std::size_t LegalAcceptanceStyle::Palette::hashValue() const {
    Hasher hasher;
    // The order is part of the result: swapping two different colours in this list changes the
    // hash, although the palette stays the same.
    for (const auto& color : {background, acceptButtonBackground, acceptButtonTitle, closeButtonBackground,
                              agreementTitle, agreementText, loadingText, linksText}) {
        hasher.combine(color);
    }
    // The 1 or 0 records whether a gradient is present before its colour is mixed in.
    if (gradientColor) {
        hasher.combine(1).combine(*gradientColor);
    } else {
        hasher.combine(0);
    }
    return hasher.finalize();
}

// In the initialisers r13 and the others mean the parameters, not the members. A missing r13
// becomes the regular system font at 13 points, and hashValue then sees that font, not the fact
// that it was missing.
LegalAcceptanceStyle::Fonts::Fonts(std::optional<Font> r13, std::optional<Font> r16, std::optional<Font> sb15,
                                   std::optional<Font> b32)
    : r13(r13 ? *r13 : Font::systemFont(13, platform::ui::FontWeight::regular)),
      r16(r16 ? *r16 : Font::systemFont(16, platform::ui::FontWeight::regular)),
      sb15(sb15 ? *sb15 : Font::systemFont(15, platform::ui::FontWeight::semibold)),
      b32(b32 ? *b32 : Font::boldSystemFont(32)) {}

std::size_t LegalAcceptanceStyle::Fonts::hashValue() const {
    return Hasher().combine(r13).combine(r16).combine(sb15).combine(b32).finalize();
}

// A custom URL wins over the one passed in. The result is a reference into this object or to the
// argument, so neither may be a temporary that ends before the result is used.
const platform::URL& LegalAcceptanceStyle::LegalUrlKind::resolved(const platform::URL& stateURL) const {
    if (const auto* custom = std::get_if<Custom>(&value)) return custom->url;
    return stateURL;
}

LegalAcceptanceStyle::LegalAcceptanceStyle(Palette palette, Fonts fonts, Images images,
                                           bool hasUserAcceptedLegalBeforeZNT, LegalUrlKind privacyPolicyURLKind,
                                           LegalUrlKind termsOfServiceURLKind)
    : palette(palette),
      fonts(std::move(fonts)),
      images(std::move(images)),
      hasUserAcceptedLegalBeforeZNT(hasUserAcceptedLegalBeforeZNT),
      privacyPolicyURLKind(std::move(privacyPolicyURLKind)),
      termsOfServiceURLKind(std::move(termsOfServiceURLKind)) {}

}  // namespace zntlegal
