/*
 * Describes fonts by name, size, weight and slant, and estimates their metrics from size and
 * weight alone. System fonts are built directly, whereas named fonts must be in a shared registry
 * guarded by a mutex. That registry starts with a built-in list, changes through registerFontName
 * and unregisterFontName, and returns to the list when the reset hook runs. For a named font,
 * weight and slant are read out of the name.
 */
#include "platform/uikit/Font.hpp"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>

#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/TextMetrics.hpp"

namespace platform::ui {
namespace {

const std::set<std::string, std::less<>>& defaultFonts() {
    static const std::set<std::string, std::less<>> fonts{
        "SFProDisplay-Regular", "SFProDisplay-Medium",  "SFProDisplay-Semibold",
        "SFProDisplay-Bold",    "SFProDisplay-Heavy",   "SFProText-Regular",
        "SFProText-Medium",     "SFProText-Semibold",   "SFProText-Bold",
        "HelveticaNeue",        "HelveticaNeue-Medium", "HelveticaNeue-Bold",
        "Helvetica",            "Helvetica-Bold",       "Menlo-Regular",
        "Courier",
    };
    return fonts;
}

struct FontRegistry {
    std::mutex mutex;
    // The std::less<> comparator lets find() take a string_view without building a string first.
    std::set<std::string, std::less<>> names = defaultFonts();
};

FontRegistry& fontRegistry() {
    static FontRegistry r;
    // The static initialiser registers the hook once, on first use of the registry. The hook calls
    // fontRegistry() itself, so it must not run during registration, when this initialisation
    // would be entered again.
    static bool hooked = [] {
        registerResetHook("platform.ui.fonts", [] {
            std::lock_guard lock(fontRegistry().mutex);
            fontRegistry().names = defaultFonts();
        });
        return true;
    }();
    (void)hooked;
    return r;
}

const char* weightName(FontWeight w) {
    switch (w) {
        case FontWeight::ultraLight: return "Ultralight";
        case FontWeight::thin: return "Thin";
        case FontWeight::light: return "Light";
        case FontWeight::regular: return "Regular";
        case FontWeight::medium: return "Medium";
        case FontWeight::semibold: return "Semibold";
        case FontWeight::bold: return "Bold";
        case FontWeight::heavy: return "Heavy";
        case FontWeight::black: return "Black";
    }
    return "Regular";
}

// Slant is searched for in the whole name, but weight only after the last dash, so a family name
// containing "black" does not count. "HelveticaNeue-Bold" gives bold, and a name without a dash
// gives regular.
FontWeight weightFromName(std::string_view name, bool& italic) {
    std::string lower;
    for (char c : name) lower += char(std::tolower(static_cast<unsigned char>(c)));
    italic = lower.find("italic") != std::string::npos || lower.find("oblique") != std::string::npos;
    const std::size_t dash = lower.rfind('-');
    const std::string style = dash == std::string::npos ? std::string() : lower.substr(dash + 1);
    auto has = [&](const char* w) { return style.find(w) != std::string::npos; };
    // The order matters because these are substring searches: "ultralight" contains "light" and
    // "semibold" contains "bold", so the longer words have to be tried first.
    if (has("ultralight")) return FontWeight::ultraLight;
    if (has("thin")) return FontWeight::thin;
    if (has("light")) return FontWeight::light;
    if (has("semibold") || has("demibold")) return FontWeight::semibold;
    if (has("medium")) return FontWeight::medium;
    if (has("heavy")) return FontWeight::heavy;
    if (has("black")) return FontWeight::black;
    if (has("bold")) return FontWeight::bold;
    return FontWeight::regular;
}

}  // namespace

// Has the same values as systemFont(17).
Font::Font() : Font(".SFUI-Regular", 17, FontWeight::regular, false, true) {}

Font::Font(std::string name, double size, FontWeight weight, bool italic, bool system)
    : name_(std::move(name)), size_(size), weight_(weight), italic_(italic), system_(system) {}

Font Font::systemFont(double size, FontWeight weight) {
    return Font(std::string(".SFUI-") + weightName(weight), size, weight, false, true);
}

Font Font::boldSystemFont(double size) { return systemFont(size, FontWeight::bold); }

Font Font::italicSystemFont(double size) {
    return Font(".SFUI-RegularItalic", size, FontWeight::regular, true, true);
}

Font Font::monospacedDigitSystemFont(double size, FontWeight weight) {
    Font f = systemFont(size, weight);
    // Only the name changes. Size and weight stay, so lineHeight() and advance() match those of
    // the plain system font.
    f.name_ += "-MonospacedDigits";
    return f;
}

Font Font::preferredFont(TextStyle style) {
    // The system's sizes of each text style at each text size, from
    // "extraSmall" to "accessibilityExtraExtraExtraLarge" ("large" is the
    // fourth).
    static constexpr double kSizes[][12] = {
        {31, 32, 33, 34, 36, 38, 40, 44, 48, 52, 56, 60},  // largeTitle
        {25, 26, 27, 28, 30, 32, 34, 38, 43, 48, 53, 58},  // title1
        {19, 20, 21, 22, 24, 26, 28, 34, 39, 44, 50, 56},  // title2
        {17, 18, 19, 20, 22, 24, 26, 31, 37, 43, 49, 55},  // title3
        {14, 15, 16, 17, 19, 21, 23, 28, 33, 40, 47, 53},  // headline
        {14, 15, 16, 17, 19, 21, 23, 28, 33, 40, 47, 53},  // body
        {13, 14, 15, 16, 18, 20, 22, 26, 32, 38, 44, 51},  // callout
        {12, 13, 14, 15, 17, 19, 21, 25, 30, 36, 42, 49},  // subheadline
        {12, 12, 12, 13, 15, 17, 19, 23, 27, 33, 38, 44},  // footnote
        {11, 11, 11, 12, 14, 16, 18, 22, 26, 32, 37, 43},  // caption1
        {11, 11, 11, 11, 13, 15, 17, 20, 24, 29, 34, 40},  // caption2
    };
    // Keeps the column inside the twelve sizes of a row whatever index the screen reports.
    const int category = std::clamp(Screen::contentSizeCategoryIndex(), 0, 11);
    // The style's numeric value picks the row, so the rows must stay in the order of the TextStyle
    // enumeration. Body at index 3 gives 17, and at index 11 it gives 53.
    const double size = kSizes[int(style)][category];
    // Headline has the same sizes as body and differs only in its semibold weight.
    return style == TextStyle::headline ? systemFont(size, FontWeight::semibold) : systemFont(size);
}

std::optional<Font> Font::named(std::string_view name, double size) {
    // System names such as ".SFUI-Bold" are not in the built-in list, so they give nothing here
    // unless they were registered.
    if (!isRegistered(name)) return std::nullopt;
    bool italic = false;
    const FontWeight w = weightFromName(name, italic);
    return Font(std::string(name), size, w, italic, false);
}

void Font::registerFontName(std::string name) {
    auto& r = fontRegistry();
    std::lock_guard lock(r.mutex);
    // Registering a name twice leaves a single entry, so one unregister call removes it.
    r.names.insert(std::move(name));
}

void Font::unregisterFontName(std::string_view name) {
    auto& r = fontRegistry();
    std::lock_guard lock(r.mutex);
    // An unknown name changes nothing. A built-in name can be removed too, and comes back when the
    // reset hook runs.
    if (auto it = r.names.find(name); it != r.names.end()) r.names.erase(it);
}

bool Font::isRegistered(std::string_view name) {
    auto& r = fontRegistry();
    std::lock_guard lock(r.mutex);
    return r.names.find(name) != r.names.end();
}

Font Font::withSize(double size) const {
    Font f = *this;
    f.size_ = size;
    return f;
}

// A 17 point font gives 20.4 before rounding to pixels.
double Font::lineHeight() const { return TextMetrics::roundToPixels(size_ * 1.2); }

// One estimated width for any character: 8.5 for a regular 17 point font and 9.35 for a bold one.
// Medium counts as regular here.
double Font::advance() const {
    const bool heavy = weight_ == FontWeight::semibold || weight_ == FontWeight::bold ||
                       weight_ == FontWeight::heavy || weight_ == FontWeight::black;
    return size_ * (heavy ? 0.55 : 0.5);
}

}  // namespace platform::ui
