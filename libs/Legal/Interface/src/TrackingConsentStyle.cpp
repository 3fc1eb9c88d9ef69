/*
 * Draws the default icons and supplies a default for each style element of the consent screens
 * that the caller leaves unset. Fonts, Images and Palette first resolve their own optional parts,
 * and the TrackingConsentStyle constructor then builds its defaults from them. A default is an id
 * paired with a closure that runs later, when there is a view to style, so the closures hold
 * copies of the colors, fonts and icons they use. Pictures are likewise drawn only when a closure
 * runs.
 */
#include "ZNTLegal/TrackingConsentStyle.hpp"

#include <memory>

#include "Brasko/ImageHelpers.hpp"
#include "FrittelElements/ImageButton.hpp"
#include "ZNTLegal/StyledText.hpp"
#include "ZNTLegal/Hashing.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/GradientLayer.hpp"
#include "platform/uikit/GraphicsImageRenderer.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/TextView.hpp"

namespace zntlegal {
namespace {

using namespace platform::ui;

// ---- Icons ----------------------------------------------------------------

Image drawIcon(Size size, const std::function<void(GraphicsImageRendererContext&)>& draw) {
    auto format = GraphicsImageRendererFormat::preferred();
    // Leaves undrawn pixels transparent, so an icon shows whatever lies behind it.
    format.opaque = false;
    return GraphicsImageRenderer(size, format).image(draw);
}

// Joins the points in the order given and leaves the path open. Three points give one move and two
// lines; an empty list gives an empty path.
BezierPath polyline(std::initializer_list<Point> points) {
    BezierPath path;
    bool first = true;
    for (const auto& p : points) {
        if (first) {
            path.move(p);
        } else {
            path.addLine(p);
        }
        first = false;
    }
    return path;
}

const StrokeStyle roundStroke2{2, LineCap::round, LineJoin::round, 4};

// With y growing downwards, as in UIKit, the open form has its tip at 1.75, above its ends at
// 6.25, and so points up; the closed form points down. The stroke is 2 wide and reaches 1 beyond
// the points, so ends at x 1 and 12 cover exactly 0 to 13, the full width of the picture. A
// thicker stroke would be cut off at the sides.
Image chevron(const Color& color, bool open) {
    return drawIcon({13, 8}, [&](GraphicsImageRendererContext& context) {
        const auto path = open ? polyline({{1, 6.25}, {6.5, 1.75}, {12, 6.25}})
                               : polyline({{12, 1.75}, {6.5, 6.25}, {1, 1.75}});
        context.stroke(path, color, roundStroke2);
    });
}

// All three parts share the vertical axis x = 10: the ring spans 2.75 to 17.25, the stem runs
// along it, and the dot is centered at 9.25 + 0.75. The dot ends at y 7.5 and the stem's round cap
// begins at 9.25, which leaves a gap of 1.75 between them.
Image infoIcon(const Color& color) {
    return drawIcon({20, 20}, [&](GraphicsImageRendererContext& context) {
        context.stroke(BezierPath::ovalIn({{2.75, 2.75}, {14.5, 14.5}}), color,
                       StrokeStyle{1.5, LineCap::butt, LineJoin::miter, 4});
        context.stroke(polyline({{10, 13}, {10, 10}}), color, StrokeStyle{1.5, LineCap::round, LineJoin::round, 4});
        context.fill(BezierPath::ovalIn({{9.25, 6}, {1.5, 1.5}}), color);
    });
}

// The two strokes are separate paths that cross at about (18, 17.57), near the middle of the 36 by
// 36 picture. Each has just two points, so the line join never comes into play and only the round
// caps show.
Image closeIcon(const Color& color) {
    return drawIcon({36, 36}, [&](GraphicsImageRendererContext& context) {
        const StrokeStyle style{2, LineCap::round, LineJoin::miter, 4};
        context.stroke(polyline({{24.28, 11.28}, {11.72, 23.85}}), color, style);
        context.stroke(polyline({{24.28, 23.85}, {11.72, 11.28}}), color, style);
    });
}

Image doneIcon(const Color& color) {
    return drawIcon({40, 40}, [&](GraphicsImageRendererContext& context) {
        // Control point distance for drawing a quarter circle as one cubic curve: about 0.5523
        // times the radius, here 0.5523 * 15 = 8.28. The four curves below make a disc of radius
        // 15 around (20, 20). Changing the radius means changing this number too, or the disc
        // bulges or flattens.
        constexpr double k = 8.28;
        BezierPath disc;
        disc.move({20, 35});
        disc.addCurve({35, 20}, {20 + k, 35}, {35, 20 + k});
        disc.addCurve({20, 5}, {35, 20 - k}, {20 + k, 5});
        disc.addCurve({5, 20}, {20 - k, 5}, {5, 20 - k});
        disc.addCurve({20, 35}, {5, 20 + k}, {20 - k, 35});
        disc.close();
        context.fill(disc, color, true);
        // Drawn after the disc so that it lies on top. The tick is white whatever color is passed
        // in, which tints the disc alone.
        context.stroke(polyline({{14.35, 20.98}, {18.07, 25.32}, {25.33, 15.92}}), Color(1, 1, 1, 1),
                       StrokeStyle{3, LineCap::round, LineJoin::round, 4});
    });
}

// ---- Text -----------------------------------------------------------------

ParagraphStyle paragraph(const Font& font, std::optional<double> lineSpacing, TextAlignment alignment,
                         LineBreakMode lineBreak) {
    ParagraphStyle style;
    // The argument is the wanted distance from line to line, while the paragraph style takes the
    // extra gap between lines. With a font whose line is 18 high, a wanted 23 becomes a gap of 5.
    // With no value the style's own default stays.
    if (lineSpacing) style.lineSpacing = *lineSpacing - font.lineHeight();
    style.alignment = alignment;
    style.lineBreakMode = lineBreak;
    return style;
}

TextAttributes textAttributes(const Font& font, const Color& color, std::optional<double> lineSpacing,
                              TextAlignment alignment, LineBreakMode lineBreak) {
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = color;
    attributes.paragraphStyle = paragraph(font, lineSpacing, alignment, lineBreak);
    return attributes;
}

AttributedString plainText(const std::string& text, const TextAttributes& attributes) {
    return AttributedString(text, attributes);
}

/// The "pp" element's link style: bold sb15, linked to the URL under "pp"
/// when there is one.
TextAttributes linkStyle(const Font& sb15, const UITextViewStyle::Values& values) {
    TextAttributes attributes;
    attributes.font = Font::boldSystemFont(sb15.pointSize());
    // A missing "pp" entry, or one that holds something other than a URL, leaves the text bold but
    // without a link: the pointer form of any_cast gives null on a type mismatch instead of
    // throwing. No color is set here, as the text views set theirs through linkTextAttributes.
    if (auto it = values.find("pp"); it != values.end()) {
        if (const auto* url = std::any_cast<platform::URL>(&it->second)) attributes.link = url->absoluteString();
    }
    return attributes;
}

void setTextContainer(TextView& view) {
    // Negative side insets cancel the padding the text container adds to each line, so text starts
    // flush with the view's edge. With a padding of 5, the inset of -5 brings the text back to 0.
    view.textContainerInset = EdgeInsets{0, -view.lineFragmentPadding, 0, -view.lineFragmentPadding};
}

// ---- Buttons --------------------------------------------------------------

void styleButtonTitle(Button& button, const std::string& title, const Font& font, const Color& color) {
    button.setAttributedTitle(
        plainText(title, textAttributes(font, color, std::nullopt, TextAlignment::center, LineBreakMode::byWordWrapping)));
}

// Shared look of the two large settings buttons. The closure runs after this call has returned,
// hence the capture by value.
UIButtonStyle roundedTwoLineButton(std::string id, Font font, Color title, Color background,
                                   std::optional<Color> border) {
    return {std::move(id), [=](Button& button, const std::string& text) {
                styleButtonTitle(button, text, font, title);
                button.layer().setCornerRadius(8);
                auto& label = button.titleLabel();
                label.setNumberOfLines(2);
                // Text too long for two lines shrinks before it is cut, down to 0.4 of its size: a
                // 15 point title can go as low as 6 points.
                label.adjustsFontSizeToFitWidth = true;
                label.minimumScaleFactor = 0.4;
                label.setLineBreakMode(LineBreakMode::byWordWrapping);
                button.setBackgroundColor(background);
                button.setContentEdgeInsets(EdgeInsets{7, 22, 7, 22});
                // Without a border color the layer is left as it is, so a border set earlier on
                // the same button would remain.
                if (border) {
                    button.layer().borderColor = *border;
                    button.layer().borderWidth = 2;
                }
            }};
}

ImageButtonStyle iconButton(std::string id, ColoredImage icon, Color color) {
    // The icon is drawn in the given color each time the style is applied. The flag is ignored, so
    // these buttons look the same in both states.
    return {std::move(id), [icon = std::move(icon), color](frittel::ImageButton& button, bool) {
                button.setImage(icon.image(color));
            }};
}

UIViewStyle background(std::string id, Color color) {
    return {std::move(id), [color](View& view) { view.setBackgroundColor(color); }};
}

// A line count of 0 means no limit. With no minimum scale the label's shrinking settings are not
// touched, and text that does not fit is cut at its end. The line spacing is the full line-to-line
// distance that paragraph() expects.
UILabelStyle label(std::string id, int lines, std::optional<double> minimumScale, Font font, Color color,
                   std::optional<double> lineSpacing, TextAlignment alignment) {
    return {std::move(id), [=](Label& view, const std::string& text) {
                view.setNumberOfLines(lines);
                if (minimumScale) {
                    view.adjustsFontSizeToFitWidth = true;
                    view.minimumScaleFactor = *minimumScale;
                }
                view.setAttributedText(
                    plainText(text, textAttributes(font, color, lineSpacing, alignment, LineBreakMode::byTruncatingTail)));
            }};
}

// The picture has a fixed size of its own, independent of the view that will show it, and takes
// its colors from the base palette, so a changed primary color reaches the header too.
Image headerGradient(const TrackingConsentStyle::Palette& palette) {
    GradientLayer layer;
    layer.colors = {palette.primary, palette.white};
    // Nothing is shown when no context can be made for the picture.
    return brasko::makeImage(layer, Size{370, 150}).value_or(Image());
}

}  // namespace

// ---- Records ---------------------------------------------------------------

void ImageButtonStyle::addImageOpacity(double opacity, platform::ui::ControlState state) {
    // Wraps the current style in one that first runs it and then sets the opacity. The old closure
    // is copied out and captured by value, since a wrapper that looked up the member when run
    // would find itself and recurse without end. Calls stack: after adding 0.5 and then 0.8 for
    // the same state, both are applied in that order and 0.8 is set last. An empty style is
    // skipped, and the id stays unchanged.
    auto previous = style;
    style = [previous = std::move(previous), opacity, state](frittel::ImageButton& button, bool flag) {
        if (previous) previous(button, flag);
        button.setImageOpacity(opacity, state);
    };
}

// These factories hold only a way to draw. The picture is made when a color is supplied, so one
// value can serve several tints.
ColoredImage ColoredImage::chevOpen() { return {"id", [](const Color& c) { return chevron(c, true); }}; }
ColoredImage ColoredImage::chevClosed() { return {"id", [](const Color& c) { return chevron(c, false); }}; }
ColoredImage ColoredImage::info() { return {"id", [](const Color& c) { return infoIcon(c); }}; }
ColoredImage ColoredImage::close() { return {"id", [](const Color& c) { return closeIcon(c); }}; }
ColoredImage ColoredImage::done() { return {"id", [](const Color& c) { return doneIcon(c); }}; }

// Each font falls back by itself, so a caller can replace r15 alone and keep system fonts for the
// rest. In the initializers the name inside the parentheses is the parameter, not the member being
// set.
TrackingConsentStyle::Fonts::Fonts(std::optional<Font> r13, std::optional<Font> r15, std::optional<Font> sb13,
                                   std::optional<Font> sb15, std::optional<Font> b32)
    : r13(r13.value_or(Font::systemFont(13, FontWeight::regular))),
      r15(r15.value_or(Font::systemFont(15, FontWeight::regular))),
      sb13(sb13.value_or(Font::systemFont(13, FontWeight::semibold))),
      sb15(sb15.value_or(Font::systemFont(15, FontWeight::semibold))),
      b32(b32.value_or(Font::boldSystemFont(32))) {}

std::size_t TrackingConsentStyle::Fonts::hashValue() const {
    return Hasher().combine(r13).combine(r15).combine(sb13).combine(sb15).combine(b32).finalize();
}

// The banner alone stays optional, because its fallback is a gradient that needs the palette,
// which is not known here. The icons use a conditional instead of value_or so that a given icon is
// moved and a default is made only when it is needed.
TrackingConsentStyle::Images::Images(std::optional<Image> banner, std::optional<ColoredImage> chevOpen,
                                     std::optional<ColoredImage> chevClosed, std::optional<ColoredImage> info,
                                     std::optional<ColoredImage> close, std::optional<ColoredImage> done)
    : banner(std::move(banner)),
      chevOpen(chevOpen ? std::move(*chevOpen) : ColoredImage::chevOpen()),
      chevClosed(chevClosed ? std::move(*chevClosed) : ColoredImage::chevClosed()),
      info(info ? std::move(*info) : ColoredImage::info()),
      close(close ? std::move(*close) : ColoredImage::close()),
      done(done ? std::move(*done) : ColoredImage::done()) {}

// The six base colors are required, and each other role falls back to one of them, except
// bannerCustomizeBackground, which falls back to clear. A fallback reads a base color and never
// another role, so overriding cellTitle leaves cellSubtitle alone. A new primary color, by
// contrast, also moves cellToggle, url, bannerAcceptAllBackground, settingsConfirm and
// settingsAcceptAllBackground unless they are given. The initializers read the parameters, so the
// order of the members does not affect the result.
TrackingConsentStyle::Palette::Palette(Color primary, Color white, Color dirtyWhite, Color lightGray, Color darkGray,
                                       Color dirtyBlack, Maybe cellTitle, Maybe cellSubtitle, Maybe cellToggle,
                                       Maybe expandButton, Maybe subcellTitle, Maybe subcellInfo, Maybe url,
                                       Maybe cellDescription, Maybe bannerViewBackground, Maybe bannerTitle,
                                       Maybe bannerClose, Maybe bannerContent, Maybe bannerAcceptAllTitle,
                                       Maybe bannerAcceptAllBackground, Maybe bannerCustomizeTitle,
                                       Maybe bannerCustomizeBackground, Maybe settingsViewBackground,
                                       Maybe settingsTopBarBackground, Maybe settingsDivider, Maybe settingsCancel,
                                       Maybe settingsTitle, Maybe settingsConfirm, Maybe settingsAcceptAllTitle,
                                       Maybe settingsAcceptAllBackground, Maybe settingsDenyNonEssential)
    : primary(primary),
      white(white),
      dirtyWhite(dirtyWhite),
      lightGray(lightGray),
      darkGray(darkGray),
      dirtyBlack(dirtyBlack),
      cellTitle(cellTitle.value_or(darkGray)),
      cellSubtitle(cellSubtitle.value_or(darkGray)),
      cellToggle(cellToggle.value_or(primary)),
      expandButton(expandButton.value_or(darkGray)),
      subcellTitle(subcellTitle.value_or(darkGray)),
      subcellInfo(subcellInfo.value_or(lightGray)),
      url(url.value_or(primary)),
      cellDescription(cellDescription.value_or(darkGray)),
      bannerViewBackground(bannerViewBackground.value_or(white)),
      bannerTitle(bannerTitle.value_or(dirtyBlack)),
      bannerClose(bannerClose.value_or(white)),
      bannerContent(bannerContent.value_or(darkGray)),
      bannerAcceptAllTitle(bannerAcceptAllTitle.value_or(white)),
      bannerAcceptAllBackground(bannerAcceptAllBackground.value_or(primary)),
      bannerCustomizeTitle(bannerCustomizeTitle.value_or(lightGray)),
      bannerCustomizeBackground(bannerCustomizeBackground.value_or(Color::clear())),
      settingsViewBackground(settingsViewBackground.value_or(dirtyWhite)),
      settingsTopBarBackground(settingsTopBarBackground.value_or(white)),
      settingsDivider(settingsDivider.value_or(lightGray)),
      settingsCancel(settingsCancel.value_or(lightGray)),
      settingsTitle(settingsTitle.value_or(darkGray)),
      settingsConfirm(settingsConfirm.value_or(primary)),
      settingsAcceptAllTitle(settingsAcceptAllTitle.value_or(white)),
      settingsAcceptAllBackground(settingsAcceptAllBackground.value_or(primary)),
      settingsDenyNonEssential(settingsDenyNonEssential.value_or(lightGray)) {}

std::size_t TrackingConsentStyle::Palette::hashValue() const {
    Hasher hasher;
    // A color added to the palette belongs in this list too; left out, two palettes that differ
    // only in that color would hash alike. The order counts, as the hasher takes the colors one
    // after another.
    for (const auto& color :
         {primary, white, dirtyWhite, lightGray, darkGray, dirtyBlack, cellTitle, cellSubtitle, cellToggle,
          expandButton, subcellTitle, subcellInfo, url, cellDescription, bannerViewBackground, bannerTitle,
          bannerClose, bannerContent, bannerAcceptAllTitle, bannerAcceptAllBackground, bannerCustomizeTitle,
          bannerCustomizeBackground, settingsViewBackground, settingsTopBarBackground, settingsDivider,
          settingsCancel, settingsTitle, settingsConfirm, settingsAcceptAllTitle, settingsAcceptAllBackground,
          settingsDenyNonEssential}) {
        hasher.combine(color);
    }
    return hasher.finalize();
}

// An element given by the caller replaces the default as a whole; nothing is merged. The argument
// of value_or is evaluated even when an override exists, so every default is built each time. That
// stays cheap because building one only captures values, and drawing waits until the closure runs.
TrackingConsentStyle::TrackingConsentStyle(const Palette& palette, const Fonts& fonts, const Images& images,
                                           Elements elements) {
    // Each default keeps its own copies of what it needs.
    const Palette p = palette;
    const Fonts f = fonts;
    const Images im = images;

    cellTitle_ = elements.cellTitle.value_or(label("cellTitle_default", 1, std::nullopt, f.sb15, p.cellTitle, 22.57,
                                                   TextAlignment::natural));
    cellSubtitle_ = elements.cellSubtitle.value_or(
        label("cellSubtitle_default", 0, std::nullopt, f.r15, p.cellSubtitle, 23, TextAlignment::natural));
    cellToggle_ = elements.cellToggle.value_or(UISwitchStyle{"cellToggle_default", [color = p.cellToggle](Switch& s) {
                                                                 s.onTintColor = color;
                                                                 // Half the height gives fully round ends, such as
                                                                 // 15.5 for a switch 31 high. The frame is read when
                                                                 // the style is applied, so the switch needs its size
                                                                 // by then; a height of 0 gives square corners.
                                                                 s.layer().setCornerRadius(s.frame().size.height / 2);
                                                             }});
    // The icon is picked when the style runs, so it has to be applied again with the new flag
    // whenever the row opens or closes.
    cellExpandButton_ = elements.cellExpandButton.value_or(ImageButtonStyle{
        "cellExpandButton_default", [open = im.chevOpen, closed = im.chevClosed, color = p.expandButton](
                                        frittel::ImageButton& button, bool isOpen) {
            button.setImage(isOpen ? open.image(color) : closed.image(color));
        }});
    subcellTitle_ = elements.subcellTitle.value_or(
        label("subcellTitle_default", 0, std::nullopt, f.r15, p.subcellTitle, 23, TextAlignment::natural));
    subcellInfoButton_ =
        elements.subcellInfoButton.value_or(iconButton("subcellInfoButton_default", im.info, p.subcellInfo));
    cellDescription_ = elements.cellDescription.value_or(UITextViewStyle{
        "cellDescription_default", [p, f](TextView& view, const std::string& text, const UITextViewStyle::Values& values) {
            setTextContainer(view);
            // With scrolling off, a UIKit text view takes its height from its content, which lets
            // the text stretch the cell.
            view.setScrollEnabled(false);
            view.isEditable = false;
            // Links in a UIKit text view react to taps only while it is selectable, so this stays
            // on although editing is off.
            view.isSelectable = true;
            view.dataDetectorTypes = DataDetectorType::link;
            view.setBackgroundColor(Color::clear());
            // Starts from empty attributes so that only the palette's color applies to links, with
            // none of the view's own link styling left over.
            view.linkTextAttributes = TextAttributes{};
            view.linkTextAttributes.foregroundColor = p.url;
            const auto base =
                textAttributes(f.r15, p.cellDescription, std::nullopt, TextAlignment::left, LineBreakMode::byWordWrapping);
            // The text is markup: parts inside a "pp" element get the link style on top of the
            // base. The link target comes from the values passed at styling time, so one style can
            // serve texts with different URLs.
            view.setAttributedText(styledMarkup(text, base, {{"pp", linkStyle(f.sb15, values)}}));
        }});
    bannerView_ = elements.bannerView.value_or(background("bannerView_default", p.bannerViewBackground));
    // Up to three lines, shrinking to 0.7 before the text is cut: the default 32 point font can go
    // down to 22.4.
    bannerTitle_ = elements.bannerTitle.value_or(
        label("bannerTitle_default", 3, 0.7, f.b32, p.bannerTitle, 35, TextAlignment::natural));
    bannerClose_ = elements.bannerClose.value_or(iconButton("bannerClose_default", im.close, p.bannerClose));
    bannerHeader_ = elements.bannerHeader.value_or(
        UIImageViewStyle{"bannerHeader_default", [banner = im.banner, p](ImageView& view) {
                             // A banner picture supplied by the caller wins. Otherwise the
                             // gradient is rendered anew each time the style is applied.
                             view.setImage(banner ? *banner : headerGradient(p));
                         }});
    bannerContent_ = elements.bannerContent.value_or(UITextViewStyle{
        "bannerContent_default", [p, f](TextView& view, const std::string& text, const UITextViewStyle::Values& values) {
            setTextContainer(view);
            // Unlike the cell description, this text scrolls inside its own view, so a long text
            // does not depend on the banner growing with it.
            view.setScrollEnabled(true);
            view.isEditable = false;
            view.isSelectable = true;
            view.setUserInteractionEnabled(true);
            view.dataDetectorTypes = DataDetectorType::link;
            view.setBackgroundColor(Color::clear());
            view.setContentInset(EdgeInsets::zero());
            view.textColor = p.bannerContent;
            view.linkTextAttributes = TextAttributes{};
            view.linkTextAttributes.foregroundColor = p.url;
            const auto base =
                textAttributes(f.r15, p.bannerContent, std::nullopt, TextAlignment::left, LineBreakMode::byWordWrapping);
            TextAttributes italic;
            // Only the size is taken from r15. Italic parts use the system font even when the
            // caller supplied another typeface, as the bold links do.
            italic.font = Font::italicSystemFont(f.r15.pointSize());
            view.setAttributedText(styledMarkup(text, base, {{"pp", linkStyle(f.sb15, values)}, {"i", italic}}));
        }});
    bannerAcceptAll_ = elements.bannerAcceptAll.value_or(UIButtonStyle{
        "bannerAcceptAll_default", [p, f](Button& button, const std::string& title) {
            styleButtonTitle(button, title, f.sb15, p.bannerAcceptAllTitle);
            button.layer().setCornerRadius(8);
            // No line limit, so a long title wraps instead of being cut.
            button.titleLabel().setNumberOfLines(0);
            button.setBackgroundColor(p.bannerAcceptAllBackground);
        }});
    bannerCustomize_ = elements.bannerCustomize.value_or(UIButtonStyle{
        "bannerCustomize_default", [p, f](Button& button, const std::string& title) {
            styleButtonTitle(button, title, f.sb13, p.bannerCustomizeTitle);
            button.layer().setCornerRadius(8);
            button.titleLabel().setNumberOfLines(0);
            button.setBackgroundColor(p.bannerCustomizeBackground);
        }});
    settingsView_ = elements.settingsView.value_or(background("settingsView_default", p.settingsViewBackground));
    settingsTopBar_ =
        elements.settingsTopBar.value_or(background("settingsTopBar_default", p.settingsTopBarBackground));
    settingsDivider_ = elements.settingsDivider.value_or(background("settingsDivider_default", p.settingsDivider));
    settingsCancel_ = elements.settingsCancel.value_or(UIButtonStyle{
        "settingsCancel_default", [p, f](Button& button, const std::string& title) {
            styleButtonTitle(button, title, f.sb15, p.settingsCancel);
            button.titleLabel().setNumberOfLines(0);
            // Uses the top bar's color, not one of its own, so the button blends into the bar and
            // follows it when the palette changes.
            button.setBackgroundColor(p.settingsTopBarBackground);
            button.layer().setCornerRadius(0);
        }});
    // Kept to one line, shrinking to 0.7 at most, which takes the default 15 points down to 10.5.
    // With a single line there is no spacing to set.
    settingsTitle_ = elements.settingsTitle.value_or(
        label("settingsTitle_default", 1, 0.7, f.sb15, p.settingsTitle, std::nullopt, TextAlignment::center));
    settingsConfirm_ = elements.settingsConfirm.value_or(iconButton("settingsConfirm_default", im.done, p.settingsConfirm));
    settingsAcceptAll_ = elements.settingsAcceptAll.value_or(roundedTwoLineButton(
        "settingsAcceptAll_default", f.sb15, p.settingsAcceptAllTitle, p.settingsAcceptAllBackground, std::nullopt));
    // Title and border share one color on a fill of the base white. The fill has no palette role
    // of its own, so changing it alone takes an element override.
    settingsDenyNonEssential_ = elements.settingsDenyNonEssential.value_or(
        roundedTwoLineButton("settingsDenyNonEssential_default", f.sb15, p.settingsDenyNonEssential, p.white,
                             p.settingsDenyNonEssential));
}

// Lists the ids in a fixed order, one for each element. The built-in defaults end in "_default"
// while an override brings its own id, so the list shows which elements were replaced. A new
// element has to be added here by hand.
std::vector<std::string> TrackingConsentStyle::ids() const {
    return {cellTitle_.id,         cellSubtitle_.id,      cellToggle_.id,         cellExpandButton_.id,
            subcellTitle_.id,      subcellInfoButton_.id, cellDescription_.id,    bannerView_.id,
            bannerTitle_.id,       bannerClose_.id,       bannerHeader_.id,       bannerContent_.id,
            bannerAcceptAll_.id,   bannerCustomize_.id,   settingsView_.id,       settingsTopBar_.id,
            settingsDivider_.id,   settingsCancel_.id,    settingsTitle_.id,      settingsConfirm_.id,
            settingsAcceptAll_.id, settingsDenyNonEssential_.id};
}

}  // namespace zntlegal
