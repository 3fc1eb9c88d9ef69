/*
 * Checks the default look of the tracking consent screens. A style is built from a palette, fonts
 * and images, and offers one element per part of the screens; an element pairs an id with a
 * function that configures a view. Styles and icons compare by id, since functions cannot be
 * compared, whereas palettes and fonts compare by value. The later tests therefore apply elements
 * to real views and sample drawn pixels, because equality says nothing about appearance.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "FrittelElements/ImageButton.hpp"
#include "ZNTLegal/TrackingConsentStyle.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/TextView.hpp"

namespace zntlegal::test {
namespace {

using platform::ui::Color;
using platform::ui::Font;
using platform::ui::FontWeight;
using Palette = TrackingConsentStyle::Palette;

// Six different colours, so a palette slot filled from the wrong base colour fails its check.
const Color kPrimary{0.1, 0.2, 0.9, 1};
const Color kWhite{1, 1, 1, 1};
const Color kDirtyWhite{0.95, 0.95, 0.95, 1};
const Color kLightGray{0.7, 0.7, 0.7, 1};
const Color kDarkGray{0.3, 0.3, 0.3, 1};
const Color kDirtyBlack{0.05, 0.05, 0.05, 1};

Palette basePalette() { return Palette(kPrimary, kWhite, kDirtyWhite, kLightGray, kDarkGray, kDirtyBlack); }

TrackingConsentStyle defaultStyle(TrackingConsentStyle::Images images = TrackingConsentStyle::Images()) {
    return TrackingConsentStyle(basePalette(), TrackingConsentStyle::Fonts(), images);
}

// The pixel at a point of an icon image, as RGBA bytes.
std::array<int, 4> pixelAt(const platform::ui::Image& image, double x, double y) {
    // An image without a bitmap gives -1 in each channel, which matches no real pixel and fails
    // the comparison without a crash.
    const auto* bitmap = image.bitmap();
    if (bitmap == nullptr) return {-1, -1, -1, -1};
    // Converts points to pixels by truncation: at scale 2, the point (6.5, 2) becomes pixel (13,
    // 4). Rows are stored one after another with four bytes per pixel. There is no range check, so
    // the point must lie inside the image.
    const int px = static_cast<int>(x * image.scale()), py = static_cast<int>(y * image.scale());
    const auto* p = &bitmap->rgba[(std::size_t(py) * bitmap->width + px) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(ConsentStyleDefaults, TheTwentyTwoElementIdsAndIdEquality) {
    const auto style = defaultStyle();
    const std::vector<std::string> ids{
        "cellTitle_default",        "cellSubtitle_default",    "cellToggle_default",     "cellExpandButton_default",
        "subcellTitle_default",     "subcellInfoButton_default", "cellDescription_default", "bannerView_default",
        "bannerTitle_default",      "bannerClose_default",     "bannerHeader_default",   "bannerContent_default",
        "bannerAcceptAll_default",  "bannerCustomize_default", "settingsView_default",   "settingsTopBar_default",
        "settingsDivider_default",  "settingsCancel_default",  "settingsTitle_default",  "settingsConfirm_default",
        "settingsAcceptAll_default", "settingsDenyNonEssential_default"};
    // Compares whole vectors, so the order of the ids is fixed as well as their spelling.
    EXPECT_EQ(style.ids(), ids);

    // Every palette colour and one font differ, yet the styles are equal because all their element
    // ids are still the defaults.
    const TrackingConsentStyle other(Palette(kDarkGray, kDarkGray, kDarkGray, kDarkGray, kDarkGray, kDarkGray),
                                     TrackingConsentStyle::Fonts(Font::systemFont(30)), TrackingConsentStyle::Images());
    EXPECT_EQ(style, other);
    TrackingConsentStyle::Elements elements;
    // The function can be left null, because this element is compared but never applied to a view.
    elements.settingsTitle = UILabelStyle{"mine", nullptr};
    const TrackingConsentStyle replaced(basePalette(), TrackingConsentStyle::Fonts(), TrackingConsentStyle::Images(),
                                        elements);
    EXPECT_NE(style, replaced);
    EXPECT_EQ(replaced.settingsTitle().id, "mine");

    // Works on a copy, so the setter must leave `style` untouched for the comparison to differ.
    auto changed = style;
    changed.setBannerClose(ImageButtonStyle{"close", nullptr});
    EXPECT_NE(changed, style);
}

TEST(ConsentStyleDefaults, PaletteFontsAndImagesDefaults) {
    const auto palette = basePalette();
    // Slots not given explicitly are derived from the six base colours, except this one, which
    // defaults to transparent.
    EXPECT_EQ(palette.bannerCustomizeBackground, Color::clear());
    EXPECT_EQ(palette.settingsViewBackground, kDirtyWhite);
    EXPECT_EQ(palette.bannerTitle, kDirtyBlack);
    EXPECT_EQ(palette.bannerClose, kWhite);
    EXPECT_EQ(palette.cellToggle, kPrimary);
    EXPECT_EQ(palette.subcellInfo, kLightGray);
    EXPECT_EQ(palette.settingsDenyNonEssential, kLightGray);
    // The seventh argument is the first optional slot, the cell title; the slots after it keep
    // their derived defaults.
    Palette custom(kPrimary, kWhite, kDirtyWhite, kLightGray, kDarkGray, kDirtyBlack, Color::systemRed());
    EXPECT_EQ(custom.cellTitle, Color::systemRed());
    EXPECT_NE(custom, palette);
    EXPECT_NE(custom.hashValue(), palette.hashValue());

    const TrackingConsentStyle::Fonts fonts;
    EXPECT_EQ(fonts.r13, Font::systemFont(13, FontWeight::regular));
    EXPECT_EQ(fonts.r15, Font::systemFont(15, FontWeight::regular));
    EXPECT_EQ(fonts.sb13, Font::systemFont(13, FontWeight::semibold));
    EXPECT_EQ(fonts.sb15, Font::systemFont(15, FontWeight::semibold));
    EXPECT_EQ(fonts.b32, Font::boldSystemFont(32));
    const std::unordered_set<TrackingConsentStyle::Fonts> fontSets{
        fonts, TrackingConsentStyle::Fonts(), TrackingConsentStyle::Fonts(std::nullopt, std::nullopt, Font::systemFont(14))};
    // Two of the three font sets are equal and collapse into one; the third differs in a single
    // font.
    EXPECT_EQ(fontSets.size(), 2u);

    EXPECT_EQ(ColoredImage::chevOpen(), ColoredImage::done());  // all default icons share the id "id"
    EXPECT_EQ(TrackingConsentStyle::Images(), TrackingConsentStyle::Images());
    const auto picture = platform::ui::Image::fromBitmap({1, 1, {9, 9, 9, 255}});
    EXPECT_NE(TrackingConsentStyle::Images(picture), TrackingConsentStyle::Images());
    // The empty first argument keeps the default picture, so the new icon id alone causes the
    // difference.
    EXPECT_NE(TrackingConsentStyle::Images(std::nullopt, ColoredImage{"mine", nullptr}), TrackingConsentStyle::Images());
}

TEST(ConsentStyleDefaults, IconsAreDrawnInTheGivenColour) {
    platform::test::World world;
    const Color red{1, 0, 0, 1};
    const auto open = ColoredImage::chevOpen().image(red);
    EXPECT_EQ(open.size(), (platform::ui::Size{13, 8}));
    // Samples are taken in points. The opaque red apex lies near the top, and the same column
    // further down is transparent, so the chevron points up.
    EXPECT_EQ(pixelAt(open, 6.5, 2), (std::array<int, 4>{255, 0, 0, 255}));  // the apex, at the top
    EXPECT_EQ(pixelAt(open, 6.5, 6.5)[3], 0);
    const auto closed = ColoredImage::chevClosed().image(red);
    // The mirror image of the open chevron: the apex is now low and the area above it is empty.
    EXPECT_EQ(pixelAt(closed, 6.5, 6), (std::array<int, 4>{255, 0, 0, 255}));  // the apex, at the bottom
    EXPECT_EQ(pixelAt(closed, 6.5, 1.5)[3], 0);

    const auto done = ColoredImage::done().image(red);
    EXPECT_EQ(done.size(), (platform::ui::Size{40, 40}));
    EXPECT_EQ(pixelAt(done, 20, 8), (std::array<int, 4>{255, 0, 0, 255}));     // the disc
    // The check mark is opaque white painted over the disc, not a hole in it, so it stays white on
    // any background.
    EXPECT_EQ(pixelAt(done, 18.07, 25), (std::array<int, 4>{255, 255, 255, 255}));  // the check mark
    EXPECT_EQ(pixelAt(done, 2, 2)[3], 0);                                      // transparent outside

    const auto info = ColoredImage::info().image(red);
    // Red alone is enough here, as an undrawn pixel would be expected to read 0 in this channel.
    EXPECT_EQ(pixelAt(info, 10, 6.75)[0], 255);  // the dot
    EXPECT_EQ(pixelAt(info, 10, 3)[3], 255);     // the ring
    EXPECT_EQ(pixelAt(info, 6, 10)[3], 0);       // inside the ring
    const auto close = ColoredImage::close().image(red);
    EXPECT_EQ(pixelAt(close, 18, 17.6)[3], 255);  // where the strokes cross
    EXPECT_EQ(pixelAt(close, 5, 5)[3], 0);
}

TEST(ConsentStyleDefaults, ElementsStyleTheirViews) {
    platform::test::World world;
    auto style = defaultStyle();

    frittel::ImageButton expand;
    // The flag selects the icon: true gives the open chevron, false the closed one. The same
    // button is styled twice, so the second call must replace the first image.
    style.cellExpandButton().style(expand, true);
    EXPECT_EQ(expand.image(), ColoredImage::chevOpen().image(basePalette().expandButton));
    style.cellExpandButton().style(expand, false);
    EXPECT_EQ(expand.image(), ColoredImage::chevClosed().image(basePalette().expandButton));

    platform::ui::ImageView header;
    style.bannerHeader().style(header);
    ASSERT_TRUE(header.image());
    // Without a picture of its own the style supplies a default header, recognised here by its
    // size.
    EXPECT_EQ(header.image()->size(), (platform::ui::Size{370, 150}));
    // Two by two pixels with four bytes each need exactly 16 bytes.
    const auto picture = platform::ui::Image::fromBitmap({2, 2, std::vector<std::uint8_t>(16, 200)});
    defaultStyle(TrackingConsentStyle::Images(picture)).bannerHeader().style(header);
    EXPECT_EQ(header.image(), picture);

    platform::ui::TextView description;
    const auto url = *platform::URL::make("https://example.com/privacy");
    // The map ties a tag name to its link target, so the "pp" element becomes a link and its tags
    // disappear from the text.
    style.cellDescription().style(description, "Read our <pp>policy</pp> now.", {{"pp", url}});
    ASSERT_TRUE(description.attributedText());
    const auto text = *description.attributedText();
    EXPECT_EQ(text.string(), "Read our policy now.");
    // "Read our " takes positions 0 to 8 and "policy" 9 to 14, so 10 falls inside the link, while
    // position 1 below is ordinary text.
    const auto link = text.attributes(10);
    EXPECT_EQ(link.link, url.absoluteString());
    EXPECT_EQ(link.font, Font::boldSystemFont(15));
    EXPECT_FALSE(text.attributes(1).link);
    EXPECT_EQ(text.attributes(1).foregroundColor, basePalette().cellDescription);
    // Link colour is set on the view, because a text view draws links with its own link
    // attributes.
    EXPECT_EQ(description.linkTextAttributes.foregroundColor, basePalette().url);
    EXPECT_FALSE(description.isEditable);
    // The negative inset cancels the padding that the text container adds on each line, so the
    // text starts flush with the view's edge.
    EXPECT_EQ(description.textContainerInset.left, -description.lineFragmentPadding);
    // A target may also be given as a string; one that does not parse as a URL leaves the text
    // without a link.
    style.cellDescription().style(description, "<pp>policy</pp>", {{"pp", std::string("not a url")}});
    EXPECT_FALSE(description.attributedText()->attributes(0).link);

    platform::ui::Label title;
    style.bannerTitle().style(title, "Privacy");
    EXPECT_EQ(title.numberOfLines(), 3);
    EXPECT_DOUBLE_EQ(title.minimumScaleFactor, 0.7);
    const auto titleAttributes = title.attributedText()->attributes(0);
    // The spacing is what remains of 35 points after the font's own line height, so a line and its
    // gap together take 35.
    EXPECT_DOUBLE_EQ(titleAttributes.paragraphStyle->lineSpacing, 35 - Font::boldSystemFont(32).lineHeight());

    platform::ui::Button deny;
    style.settingsDenyNonEssential().style(deny, "Deny");
    // This button is outlined: its border uses the palette's deny colour over a white background,
    // and the title may wrap to two lines.
    EXPECT_EQ(deny.layer().borderColor, basePalette().settingsDenyNonEssential);
    EXPECT_EQ(deny.layer().borderWidth, 2);
    EXPECT_EQ(deny.backgroundColor(), kWhite);
    EXPECT_EQ(deny.titleLabel().numberOfLines(), 2);
}

TEST(ConsentStyleDefaults, AddImageOpacityRunsAfterTheEarlierSteps) {
    platform::test::World world;
    // A separate copy of the element, to which each call below adds one more step without changing
    // its id.
    auto info = defaultStyle().subcellInfoButton();
    info.addImageOpacity(0.3, platform::ui::ControlStates::highlighted);
    info.addImageOpacity(0.2, platform::ui::ControlStates::disabled);
    EXPECT_EQ(info.id, "subcellInfoButton_default");
    frittel::ImageButton button;
    info.style(button, false);
    // The image comes from the element's original step, so its presence shows that the added steps
    // extend that step and do not replace it.
    EXPECT_TRUE(button.image());
    // `at` throws for a missing state, so both entries must exist: the second addition may not
    // overwrite the first.
    EXPECT_DOUBLE_EQ(button.opacities.at(platform::ui::ControlStates::highlighted), 0.3);
    EXPECT_DOUBLE_EQ(button.opacities.at(platform::ui::ControlStates::disabled), 0.2);
}

}  // namespace
}  // namespace zntlegal::test
