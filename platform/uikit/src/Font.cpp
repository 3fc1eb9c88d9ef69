#include "platform/uikit/Font.hpp"

#include <cctype>
#include <mutex>
#include <set>

#include "platform/core/ResetHooks.hpp"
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
    std::set<std::string, std::less<>> names = defaultFonts();
};

FontRegistry& fontRegistry() {
    static FontRegistry r;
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

FontWeight weightFromName(std::string_view name, bool& italic) {
    std::string lower;
    for (char c : name) lower += char(std::tolower(static_cast<unsigned char>(c)));
    italic = lower.find("italic") != std::string::npos || lower.find("oblique") != std::string::npos;
    const std::size_t dash = lower.rfind('-');
    const std::string style = dash == std::string::npos ? std::string() : lower.substr(dash + 1);
    auto has = [&](const char* w) { return style.find(w) != std::string::npos; };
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
    f.name_ += "-MonospacedDigits";
    return f;
}

Font Font::preferredFont(TextStyle style) {
    switch (style) {
        case TextStyle::largeTitle: return systemFont(34);
        case TextStyle::title1: return systemFont(28);
        case TextStyle::title2: return systemFont(22);
        case TextStyle::title3: return systemFont(20);
        case TextStyle::headline: return systemFont(17, FontWeight::semibold);
        case TextStyle::body: return systemFont(17);
        case TextStyle::callout: return systemFont(16);
        case TextStyle::subheadline: return systemFont(15);
        case TextStyle::footnote: return systemFont(13);
        case TextStyle::caption1: return systemFont(12);
        case TextStyle::caption2: return systemFont(11);
    }
    return systemFont(17);
}

std::optional<Font> Font::named(std::string_view name, double size) {
    if (!isRegistered(name)) return std::nullopt;
    bool italic = false;
    const FontWeight w = weightFromName(name, italic);
    return Font(std::string(name), size, w, italic, false);
}

void Font::registerFontName(std::string name) {
    auto& r = fontRegistry();
    std::lock_guard lock(r.mutex);
    r.names.insert(std::move(name));
}

void Font::unregisterFontName(std::string_view name) {
    auto& r = fontRegistry();
    std::lock_guard lock(r.mutex);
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

double Font::lineHeight() const { return TextMetrics::roundToPixels(size_ * 1.2); }

double Font::advance() const {
    const bool heavy = weight_ == FontWeight::semibold || weight_ == FontWeight::bold ||
                       weight_ == FontWeight::heavy || weight_ == FontWeight::black;
    return size_ * (heavy ? 0.55 : 0.5);
}

}  // namespace platform::ui
