/*
 * Checks that the legal screen's style values compare and hash by their content, and that the
 * answers derived from them follow their fields. Two builders fill in a complete palette and a
 * complete style, so a test names just the part it varies. The values are built and compared
 * directly, with no test world and nothing drawn.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "ZNTLegal/LegalAcceptanceStyle.hpp"

namespace zntlegal::test {
namespace {

using platform::ui::Color;
using platform::ui::Font;
using platform::ui::FontWeight;

// Leaving the gradient out keeps the optional empty, which must stay distinct from passing a
// transparent colour.
LegalAcceptanceStyle::Palette stylePalette(std::optional<Color> gradient = std::nullopt) {
    return {Color::white(), Color::systemBlue(), Color::white(), Color::black(), Color::black(),
            Color::darkGray(), Color::gray(), Color::systemBlue(), gradient};
}

LegalAcceptanceStyle makeStyle(bool acceptedBefore = false,
                               LegalAcceptanceStyle::LegalUrlKind pp = LegalAcceptanceStyle::LegalUrlKind::defaultURL()) {
    // The last URL kind is fixed to the default, so two results can differ only through the flag
    // or through `pp`.
    return {stylePalette(), LegalAcceptanceStyle::Fonts(), LegalAcceptanceStyle::Images(), acceptedBefore, pp,
            LegalAcceptanceStyle::LegalUrlKind::defaultURL()};
}

TEST(LegalAcceptanceStyleValues, FontsDefaultPerArgument) {
    const LegalAcceptanceStyle::Fonts defaults;
    EXPECT_EQ(defaults.r13, Font::systemFont(13, FontWeight::regular));
    EXPECT_EQ(defaults.r16, Font::systemFont(16, FontWeight::regular));
    EXPECT_EQ(defaults.sb15, Font::systemFont(15, FontWeight::semibold));
    EXPECT_EQ(defaults.b32, Font::boldSystemFont(32));
    // An empty first argument keeps r13 at its default of regular 13, while r16 becomes 20; the
    // arguments left out after it keep their defaults too.
    const LegalAcceptanceStyle::Fonts custom(std::nullopt, Font::systemFont(20));
    EXPECT_EQ(custom.r13, defaults.r13);
    EXPECT_EQ(custom.r16, Font::systemFont(20));
    EXPECT_NE(custom, defaults);
    EXPECT_NE(std::hash<LegalAcceptanceStyle::Fonts>{}(custom), std::hash<LegalAcceptanceStyle::Fonts>{}(defaults));
}

TEST(LegalAcceptanceStyleValues, EqualityAndHashing) {
    EXPECT_EQ(makeStyle(), makeStyle());
    EXPECT_NE(makeStyle(false), makeStyle(true));
    const auto url = *platform::URL::make("https://example.com/pp");
    EXPECT_NE(makeStyle(false, LegalAcceptanceStyle::LegalUrlKind::custom(url)), makeStyle());
    EXPECT_EQ(LegalAcceptanceStyle::LegalUrlKind::custom(url), LegalAcceptanceStyle::LegalUrlKind::custom(url));
    EXPECT_NE(LegalAcceptanceStyle::LegalUrlKind::custom(url),
              LegalAcceptanceStyle::LegalUrlKind::custom(*platform::URL::make("https://example.com/other")));

    // An absent gradient differs from any present one, black included.
    std::unordered_set<LegalAcceptanceStyle::Palette> palettes{stylePalette(), stylePalette(Color::black()),
                                                               stylePalette(Color::clear())};
    // Three entries survive only if absent, black and clear are pairwise unequal; treating absent
    // as clear would leave two.
    EXPECT_EQ(palettes.size(), 3u);
    EXPECT_NE(stylePalette(), stylePalette(Color::clear()));
    EXPECT_EQ(std::hash<LegalAcceptanceStyle::Palette>{}(stylePalette(Color::black())),
              std::hash<LegalAcceptanceStyle::Palette>{}(stylePalette(Color::black())));
}

TEST(LegalAcceptanceStyleValues, DerivedSwitchesAndLinks) {
    // Not const, because the fields are assigned below: both answers must follow the current field
    // values, not those present at construction.
    auto style = makeStyle();
    EXPECT_FALSE(style.hasBackgroundImage());
    EXPECT_FALSE(style.hasGradientColor());
    style.palette.gradientColor = Color::black();
    style.images.backgroundImage = platform::ui::Image::fromBitmap({1, 1, {0, 0, 0, 255}});
    EXPECT_TRUE(style.hasBackgroundImage());
    EXPECT_TRUE(style.hasGradientColor());

    // The argument of `resolved` is the fallback: the default kind hands it back, and a custom
    // kind ignores it in favour of its own URL.
    const auto fromState = *platform::URL::make("https://legal.example/pp/3");
    const auto chosen = *platform::URL::make("https://host.example/privacy");
    EXPECT_EQ(LegalAcceptanceStyle::LegalUrlKind::defaultURL().resolved(fromState), fromState);
    EXPECT_EQ(LegalAcceptanceStyle::LegalUrlKind::custom(chosen).resolved(fromState), chosen);
}

}  // namespace
}  // namespace zntlegal::test
