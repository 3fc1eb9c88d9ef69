#pragma once
// A font: name, point size and weight. Glyphs are never drawn: the font only
// feeds the fixed text-metric model (TextMetrics.hpp). Named fonts resolve
// when their name is registered (the app's bundled fonts are registered by
// default; a reset restores that set).
#include <optional>
#include <string>
#include <string_view>

namespace platform::ui {

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

/// Dynamic-type text styles at the platform's default sizes.
enum class TextStyle {
    largeTitle,  // 34
    title1,      // 28
    title2,      // 22
    title3,      // 20
    headline,    // 17 semibold
    body,        // 17
    callout,     // 16
    subheadline, // 15
    footnote,    // 13
    caption1,    // 12
    caption2,    // 11
};

class Font {
public:
    /// The system font of 17 points.
    Font();
    static Font systemFont(double size, FontWeight weight = FontWeight::regular);
    static Font boldSystemFont(double size);
    static Font italicSystemFont(double size);
    static Font monospacedDigitSystemFont(double size, FontWeight weight);
    static Font preferredFont(TextStyle style);
    /// A registered font by name ("SFProDisplay-Medium"); nothing when the
    /// name is unknown, as the platform answers for a missing font.
    static std::optional<Font> named(std::string_view name, double size);

    /// Makes a named font available (the resources of the app do this).
    static void registerFontName(std::string name);
    static void unregisterFontName(std::string_view name);
    static bool isRegistered(std::string_view name);

    const std::string& fontName() const { return name_; }
    double pointSize() const { return size_; }
    FontWeight weight() const { return weight_; }
    bool isItalic() const { return italic_; }
    bool isSystemFont() const { return system_; }
    Font withSize(double size) const;

    /// 1.2 x point size, rounded to the main screen's pixel grid.
    double lineHeight() const;
    double ascender() const { return size_ * 0.95; }
    double descender() const { return -size_ * 0.25; }
    double capHeight() const { return size_ * 0.7; }
    /// The advance of one grapheme: 0.5 x point size, 0.55 x from semibold up.
    double advance() const;

    friend bool operator==(const Font&, const Font&) = default;

private:
    Font(std::string name, double size, FontWeight weight, bool italic, bool system);
    std::string name_;
    double size_ = 17;
    FontWeight weight_ = FontWeight::regular;
    bool italic_ = false;
    bool system_ = true;
};

}  // namespace platform::ui
