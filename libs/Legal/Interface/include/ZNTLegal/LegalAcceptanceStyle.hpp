#pragma once
// How the host dresses the legal acceptance screen: colours, fonts, the
// optional background image, whether the user accepted the legal documents
// before this library took charge (a first acceptance is then shown as an
// update), and where the two document links lead.
#include <cstddef>
#include <optional>
#include <variant>

#include "platform/foundation/URL.hpp"
#include "platform/uikit/Color.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Image.hpp"

namespace zntlegal {

struct LegalAcceptanceStyle {
    struct Palette {
        platform::ui::Color background;
        platform::ui::Color acceptButtonBackground;
        /// At opacity 0.8 while the button is highlighted.
        platform::ui::Color acceptButtonTitle;
        /// The stroke of the × drawn as the close button's image.
        platform::ui::Color closeButtonBackground;
        platform::ui::Color agreementTitle;
        platform::ui::Color agreementText;
        platform::ui::Color loadingText;
        platform::ui::Color linksText;
        /// When present the bottom gradient runs from it at opacity 0 through
        /// 0.7 to 1 and is shown; when absent there is no gradient.
        std::optional<platform::ui::Color> gradientColor;

        Palette(platform::ui::Color background, platform::ui::Color acceptButtonBackground,
                platform::ui::Color acceptButtonTitle, platform::ui::Color closeButtonBackground,
                platform::ui::Color agreementTitle, platform::ui::Color agreementText, platform::ui::Color loadingText,
                platform::ui::Color linksText, std::optional<platform::ui::Color> gradientColor);

        friend bool operator==(const Palette&, const Palette&) = default;
        /// The eight colours in order, then 1 and the gradient colour, or 0.
        std::size_t hashValue() const;
    };

    struct Fonts {
        platform::ui::Font r13;
        platform::ui::Font r16;
        platform::ui::Font sb15;
        platform::ui::Font b32;

        /// Each font not given is its default: system 13 regular, system 16
        /// regular, system 15 semibold, bold system 32.
        explicit Fonts(std::optional<platform::ui::Font> r13 = std::nullopt,
                       std::optional<platform::ui::Font> r16 = std::nullopt,
                       std::optional<platform::ui::Font> sb15 = std::nullopt,
                       std::optional<platform::ui::Font> b32 = std::nullopt);

        friend bool operator==(const Fonts&, const Fonts&) = default;
        std::size_t hashValue() const;
    };

    struct Images {
        /// Fills the screen behind everything, scaled to fill keeping its
        /// aspect ratio; without it the background colour shows.
        std::optional<platform::ui::Image> backgroundImage;

        explicit Images(std::optional<platform::ui::Image> backgroundImage = std::nullopt)
            : backgroundImage(std::move(backgroundImage)) {}
        friend bool operator==(const Images&, const Images&) = default;
    };

    /// Where a document link leads: an address of the host's choosing, or
    /// the document's address in the legal state.
    struct LegalUrlKind {
        struct Custom {
            platform::URL url;
            friend bool operator==(const Custom&, const Custom&) = default;
        };
        struct DefaultURL {
            friend bool operator==(const DefaultURL&, const DefaultURL&) = default;
        };
        std::variant<Custom, DefaultURL> value;

        static LegalUrlKind custom(platform::URL url) { return {Custom{std::move(url)}}; }
        static LegalUrlKind defaultURL() { return {DefaultURL{}}; }

        /// The address the link leads to, given the legal state's address.
        const platform::URL& resolved(const platform::URL& stateURL) const;
        friend bool operator==(const LegalUrlKind&, const LegalUrlKind&) = default;
    };

    Palette palette;
    Fonts fonts;
    Images images;
    bool hasUserAcceptedLegalBeforeZNT = false;
    LegalUrlKind privacyPolicyURLKind;
    LegalUrlKind termsOfServiceURLKind;

    LegalAcceptanceStyle(Palette palette, Fonts fonts, Images images, bool hasUserAcceptedLegalBeforeZNT,
                         LegalUrlKind privacyPolicyURLKind, LegalUrlKind termsOfServiceURLKind);

    bool hasBackgroundImage() const { return images.backgroundImage.has_value(); }
    bool hasGradientColor() const { return palette.gradientColor.has_value(); }

    friend bool operator==(const LegalAcceptanceStyle&, const LegalAcceptanceStyle&) = default;
};

}  // namespace zntlegal

template <>
struct std::hash<zntlegal::LegalAcceptanceStyle::Palette> {
    std::size_t operator()(const zntlegal::LegalAcceptanceStyle::Palette& p) const { return p.hashValue(); }
};
template <>
struct std::hash<zntlegal::LegalAcceptanceStyle::Fonts> {
    std::size_t operator()(const zntlegal::LegalAcceptanceStyle::Fonts& f) const { return f.hashValue(); }
};
