/*
 * Turns colours, fonts and images into a bundle of small records; the code that builds a view
 * takes the record meant for it and calls its closure on that view. The constructor fills each
 * element from the caller's replacement or a default, and afterwards the bundle holds just those
 * records, not the palette or fonts behind them. Accessors lend them out by const reference, so a
 * changed palette shows only through a newly built style. Identifiers stand in for closures in
 * comparisons, so whoever writes a closure must also pick an identifier that tells it apart.
 */
#pragma once
// The look of the consent banner and the privacy-settings screen: 22 element
// styles, each an identifier and a closure that styles one view (and sets its
// text, where it has one). A style is built from a palette (6 base colours,
// 25 more defaulting to them or to clear), 5 fonts and the images (an
// optional banner picture and 5 icons drawn in code); every element the
// caller does not give is a default built from those. Records compare by
// identifier only; closures run on the main thread.
#include <any>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/Color.hpp"
#include "platform/uikit/Control.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Image.hpp"

namespace platform::ui {
// Forward declarations are enough because the closures below take these views by reference; code
// that writes a closure and touches the view needs its full header.
class Button;
class ImageView;
class Label;
class Switch;
class TextView;
class View;
}  // namespace platform::ui

namespace frittel {
class ImageButton;
}  // namespace frittel

namespace zntlegal {

// An aggregate filled by position, identifier first, so swapping the fields breaks callers that
// write both in braces. Given the identifier alone, the closure stays empty and calling it throws
// std::bad_function_call. The other element records work the same way.
struct UILabelStyle {
    std::string id;
    // Written by hand because std::function has no comparison between two functions, so a
    // defaulted == would be deleted. Two records with id "title" are equal even if one paints red
    // and the other blue.
    friend bool operator==(const UILabelStyle& a, const UILabelStyle& b) noexcept { return a.id == b.id; }
    std::function<void(platform::ui::Label&, const std::string& text)> style;
};

struct UISwitchStyle {
    std::string id;
    friend bool operator==(const UISwitchStyle& a, const UISwitchStyle& b) noexcept { return a.id == b.id; }
    std::function<void(platform::ui::Switch&)> style;
};

/// Sets the title for the normal state.
struct UIButtonStyle {
    std::string id;
    friend bool operator==(const UIButtonStyle& a, const UIButtonStyle& b) noexcept { return a.id == b.id; }
    std::function<void(platform::ui::Button&, const std::string& title)> style;
};

struct UIViewStyle {
    std::string id;
    friend bool operator==(const UIViewStyle& a, const UIViewStyle& b) noexcept { return a.id == b.id; }
    std::function<void(platform::ui::View&)> style;
};

struct UIImageViewStyle {
    std::string id;
    friend bool operator==(const UIImageViewStyle& a, const UIImageViewStyle& b) noexcept { return a.id == b.id; }
    // The call carries no image, so a closure that shows one has to hold it itself.
    std::function<void(platform::ui::ImageView&)> style;
};

/// The dictionary carries values named after markup elements of the text:
/// the privacy-policy address (a platform::URL) under "pp".
struct UITextViewStyle {
    using Values = std::map<std::string, std::any>;
    std::string id;
    friend bool operator==(const UITextViewStyle& a, const UITextViewStyle& b) noexcept { return a.id == b.id; }
    // `values` is const, so look keys up with find or at, not []; at throws on a missing key. Each
    // value must be read with std::any_cast to the exact type stored: a platform::URL cannot be
    // read as a std::string.
    std::function<void(platform::ui::TextView&, const std::string& text, const Values& values)> style;
};

/// The flag: whether the row is open (expand button); ignored elsewhere.
struct ImageButtonStyle {
    std::string id;
    friend bool operator==(const ImageButtonStyle& a, const ImageButtonStyle& b) noexcept { return a.id == b.id; }
    // This closure and the identifier are the struct's whole data, so an opacity added by
    // addImageOpacity has to live in here. Assign the closure first and add opacities after; the
    // other order discards them.
    std::function<void(frittel::ImageButton&, bool flag)> style;

    /// After the current styling, sets the image opacity for the state.
    void addImageOpacity(double opacity, platform::ui::ControlState state);
};

/// An icon drawn in the given colour.
struct ColoredImage {
    std::string id;
    // Says nothing about the drawing: info() and close() both carry the id "id", so they compare
    // equal.
    friend bool operator==(const ColoredImage& a, const ColoredImage& b) noexcept { return a.id == b.id; }
    // The colour is chosen at the call, so one icon can be drawn in several colours. It comes by
    // reference: a drawing that runs after the call has to keep its own copy.
    std::function<platform::ui::Image(const platform::ui::Color&)> image;

    // The default icons (id "id"), drawn anew on every call.
    static ColoredImage chevOpen();
    static ColoredImage chevClosed();
    static ColoredImage info();
    static ColoredImage close();
    static ColoredImage done();
};

struct TrackingConsentStyle {
    // Arguments go by position: to change b32 alone, pass std::nullopt four times first. The order
    // is not that of LegalAcceptanceStyle::Fonts, whose second font is r16. The explicit
    // constructor means a bare {} is not accepted as a Fonts argument; write Fonts{}.
    struct Fonts {
        platform::ui::Font r13;
        platform::ui::Font r15;
        platform::ui::Font sb13;
        platform::ui::Font sb15;
        platform::ui::Font b32;

        /// Defaults: system 13 and 15 regular, 13 and 15 semibold, bold 32.
        explicit Fonts(std::optional<platform::ui::Font> r13 = std::nullopt,
                       std::optional<platform::ui::Font> r15 = std::nullopt,
                       std::optional<platform::ui::Font> sb13 = std::nullopt,
                       std::optional<platform::ui::Font> sb15 = std::nullopt,
                       std::optional<platform::ui::Font> b32 = std::nullopt);
        friend bool operator==(const Fonts&, const Fonts&) = default;
        // Has to agree with ==: equal fonts must give equal hashes, or unordered containers miss
        // entries. A field added later joins the defaulted == by itself, but not this hash.
        std::size_t hashValue() const;
    };

    struct Images {
        std::optional<platform::ui::Image> banner;
        ColoredImage chevOpen;
        ColoredImage chevClosed;
        ColoredImage info;
        ColoredImage close;
        ColoredImage done;

        explicit Images(std::optional<platform::ui::Image> banner = std::nullopt,
                        std::optional<ColoredImage> chevOpen = std::nullopt,
                        std::optional<ColoredImage> chevClosed = std::nullopt,
                        std::optional<ColoredImage> info = std::nullopt,
                        std::optional<ColoredImage> close = std::nullopt,
                        std::optional<ColoredImage> done = std::nullopt);
        // Compares the banner pictures themselves but the icons by identifier, slot by slot.
        friend bool operator==(const Images&, const Images&) = default;
    };

    // The 25 optional arguments follow the field order and share one type, so a misplaced colour
    // still compiles. To set bannerTitle alone, the tenth of them, pass the six base colours, then
    // {} nine times, then the colour.
    struct Palette {
        using Color = platform::ui::Color;
        using Maybe = std::optional<Color>;
        // Plain colours, not optionals: defaults are settled in the constructor. Assigning another
        // `primary` later leaves the colours already derived from it unchanged.
        Color primary, white, dirtyWhite, lightGray, darkGray, dirtyBlack;
        Color cellTitle, cellSubtitle, cellToggle, expandButton, subcellTitle, subcellInfo, url, cellDescription;
        Color bannerViewBackground, bannerTitle, bannerClose, bannerContent, bannerAcceptAllTitle,
            bannerAcceptAllBackground, bannerCustomizeTitle, bannerCustomizeBackground;
        Color settingsViewBackground, settingsTopBarBackground, settingsDivider, settingsCancel, settingsTitle,
            settingsConfirm, settingsAcceptAllTitle, settingsAcceptAllBackground, settingsDenyNonEssential;

        /// The six base colours; each other colour not given defaults to a
        /// base colour or to clear.
        Palette(Color primary, Color white, Color dirtyWhite, Color lightGray, Color darkGray, Color dirtyBlack,
                Maybe cellTitle = {}, Maybe cellSubtitle = {}, Maybe cellToggle = {}, Maybe expandButton = {},
                Maybe subcellTitle = {}, Maybe subcellInfo = {}, Maybe url = {}, Maybe cellDescription = {},
                Maybe bannerViewBackground = {}, Maybe bannerTitle = {}, Maybe bannerClose = {},
                Maybe bannerContent = {}, Maybe bannerAcceptAllTitle = {}, Maybe bannerAcceptAllBackground = {},
                Maybe bannerCustomizeTitle = {}, Maybe bannerCustomizeBackground = {},
                Maybe settingsViewBackground = {}, Maybe settingsTopBarBackground = {},
                Maybe settingsDivider = {}, Maybe settingsCancel = {}, Maybe settingsTitle = {},
                Maybe settingsConfirm = {}, Maybe settingsAcceptAllTitle = {},
                Maybe settingsAcceptAllBackground = {}, Maybe settingsDenyNonEssential = {});
        // Compares the settled colours, so passing a default's own colour explicitly gives a
        // palette equal to one that leaves it out.
        friend bool operator==(const Palette&, const Palette&) = default;
        std::size_t hashValue() const;
    };

    /// The element styles a caller replaces; the others are the defaults.
    struct Elements {
        // Setting only bannerTitle replaces one element and leaves 21 defaults.
        std::optional<UILabelStyle> cellTitle, cellSubtitle;
        std::optional<UISwitchStyle> cellToggle;
        std::optional<ImageButtonStyle> cellExpandButton;
        std::optional<UILabelStyle> subcellTitle;
        std::optional<ImageButtonStyle> subcellInfoButton;
        std::optional<UITextViewStyle> cellDescription;
        std::optional<UIViewStyle> bannerView;
        std::optional<UILabelStyle> bannerTitle;
        std::optional<ImageButtonStyle> bannerClose;
        std::optional<UIImageViewStyle> bannerHeader;
        std::optional<UITextViewStyle> bannerContent;
        std::optional<UIButtonStyle> bannerAcceptAll, bannerCustomize;
        std::optional<UIViewStyle> settingsView, settingsTopBar, settingsDivider;
        std::optional<UIButtonStyle> settingsCancel;
        std::optional<UILabelStyle> settingsTitle;
        std::optional<ImageButtonStyle> settingsConfirm;
        std::optional<UIButtonStyle> settingsAcceptAll, settingsDenyNonEssential;
    };

    // Default closures run after this call has returned, and no member keeps the palette, fonts or
    // images, so they must own copies of whatever they use.
    TrackingConsentStyle(const Palette& palette, const Fonts& fonts, const Images& images, Elements elements = {});

    // The reference points into this style and is valid only while it lives; copy the record to
    // keep it longer.
    const UILabelStyle& cellTitle() const { return cellTitle_; }
    const UILabelStyle& cellSubtitle() const { return cellSubtitle_; }
    const UISwitchStyle& cellToggle() const { return cellToggle_; }
    const ImageButtonStyle& cellExpandButton() const { return cellExpandButton_; }
    const UILabelStyle& subcellTitle() const { return subcellTitle_; }
    const ImageButtonStyle& subcellInfoButton() const { return subcellInfoButton_; }
    const UITextViewStyle& cellDescription() const { return cellDescription_; }
    const UIViewStyle& bannerView() const { return bannerView_; }
    const UILabelStyle& bannerTitle() const { return bannerTitle_; }
    const ImageButtonStyle& bannerClose() const { return bannerClose_; }
    // The only element with a setter. To add an opacity, copy bannerClose(), call addImageOpacity
    // on the copy and pass it here; if the id stays the same, the style still equals its former
    // self. The record is assigned in place, so references taken earlier show the new one. Do not
    // call this from inside the bannerClose closure, which the assignment would destroy while it
    // runs.
    void setBannerClose(ImageButtonStyle style) { bannerClose_ = std::move(style); }
    const UIImageViewStyle& bannerHeader() const { return bannerHeader_; }
    const UITextViewStyle& bannerContent() const { return bannerContent_; }
    const UIButtonStyle& bannerAcceptAll() const { return bannerAcceptAll_; }
    const UIButtonStyle& bannerCustomize() const { return bannerCustomize_; }
    const UIViewStyle& settingsView() const { return settingsView_; }
    const UIViewStyle& settingsTopBar() const { return settingsTopBar_; }
    const UIViewStyle& settingsDivider() const { return settingsDivider_; }
    const UIButtonStyle& settingsCancel() const { return settingsCancel_; }
    const UILabelStyle& settingsTitle() const { return settingsTitle_; }
    const ImageButtonStyle& settingsConfirm() const { return settingsConfirm_; }
    const UIButtonStyle& settingsAcceptAll() const { return settingsAcceptAll_; }
    const UIButtonStyle& settingsDenyNonEssential() const { return settingsDenyNonEssential_; }

    /// The 22 identifiers in field order.
    std::vector<std::string> ids() const;
    /// Equal when all 22 identifiers are equal.
    friend bool operator==(const TrackingConsentStyle& a, const TrackingConsentStyle& b) { return a.ids() == b.ids(); }

private:
    // A new element needs a field here, one in Elements, an accessor, a constructor step and an
    // entry in ids(); without the last, == ignores it.
    UILabelStyle cellTitle_, cellSubtitle_;
    UISwitchStyle cellToggle_;
    ImageButtonStyle cellExpandButton_;
    UILabelStyle subcellTitle_;
    ImageButtonStyle subcellInfoButton_;
    UITextViewStyle cellDescription_;
    UIViewStyle bannerView_;
    UILabelStyle bannerTitle_;
    ImageButtonStyle bannerClose_;
    UIImageViewStyle bannerHeader_;
    UITextViewStyle bannerContent_;
    UIButtonStyle bannerAcceptAll_, bannerCustomize_;
    UIViewStyle settingsView_, settingsTopBar_, settingsDivider_;
    UIButtonStyle settingsCancel_;
    UILabelStyle settingsTitle_;
    ImageButtonStyle settingsConfirm_;
    UIButtonStyle settingsAcceptAll_, settingsDenyNonEssential_;
};

}  // namespace zntlegal

// Stands outside zntlegal because a std template cannot be specialised from within another
// namespace. It must be visible before the first unordered container keyed by Palette.
template <>
struct std::hash<zntlegal::TrackingConsentStyle::Palette> {
    std::size_t operator()(const zntlegal::TrackingConsentStyle::Palette& p) const { return p.hashValue(); }
};
template <>
struct std::hash<zntlegal::TrackingConsentStyle::Fonts> {
    std::size_t operator()(const zntlegal::TrackingConsentStyle::Fonts& f) const { return f.hashValue(); }
};
