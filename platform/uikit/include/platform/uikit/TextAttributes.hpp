#pragma once
// The attributes of a run of attributed text, one optional field per key the
// system uses (font, colours, underline, link, paragraph style, attachment).
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/Color.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/ParagraphStyle.hpp"
#include "platform/uikit/Rect.hpp"

namespace platform::ui {

/// An inline attachment (an image in text).
struct TextAttachment {
    std::optional<Image> image;
    std::vector<std::uint8_t> contents;
    std::string fileType;  // "public.png"
    Rect bounds;

    friend bool operator==(const TextAttachment&, const TextAttachment&) = default;
};

/// Underline and strike-through styles (raw values as the platform's).
enum class UnderlineStyle { none = 0, single = 1, thick = 2, double_ = 9 };

struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    std::optional<Color> backgroundColor;
    std::optional<UnderlineStyle> underlineStyle;
    std::optional<Color> underlineColor;
    std::optional<UnderlineStyle> strikethroughStyle;
    std::optional<std::string> link;
    std::optional<ParagraphStyle> paragraphStyle;
    std::optional<double> kern;
    std::optional<double> baselineOffset;
    std::optional<TextAttachment> attachment;

    /// Sets every field that `other` has (other wins).
    void merge(const TextAttributes& other);
    bool empty() const { return *this == TextAttributes{}; }

    friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

}  // namespace platform::ui
