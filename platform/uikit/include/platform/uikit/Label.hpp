#pragma once
// A text label measured by the fixed metric model (TextMetrics.hpp). Its
// intrinsic size is the text's size on `numberOfLines` lines, wrapped at
// `preferredMaxLayoutWidth` when set; in a constraint layout a wrapping label
// grows to the height its width needs.
#include <optional>
#include <string>

#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/LineBreakMode.hpp"
#include "platform/uikit/TextAlignment.hpp"
#include "platform/uikit/View.hpp"

namespace platform::ui {

class Label : public View {
public:
    Label();
    explicit Label(Rect frame);

    /// The text (empty when none); `hasText` tells nil from "".
    std::string text() const;
    bool hasText() const { return text_.has_value(); }
    void setText(std::optional<std::string> text);
    /// The attributed text: set directly, or built from text and font.
    std::optional<AttributedString> attributedText() const;
    void setAttributedText(std::optional<AttributedString> text);

    const Font& font() const { return font_; }
    void setFont(Font font);
    /// The colour set, else the system's label colour for the view's
    /// appearance: black, or white in the dark appearance.
    Color textColor() const;
    void setTextColor(std::optional<Color> color);
    TextAlignment textAlignment = TextAlignment::natural;
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return breakMode_; }
    void setLineBreakMode(LineBreakMode mode);
    bool adjustsFontSizeToFitWidth = false;
    double minimumScaleFactor = 0;
    double preferredMaxLayoutWidth() const { return preferredMax_; }
    void setPreferredMaxLayoutWidth(double width);
    bool isEnabled = true;
    bool isHighlighted = false;
    std::optional<Color> highlightedTextColor;
    std::optional<Color> shadowColor;
    Size shadowOffset{0, -1};

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    /// The laid-out lines at the current width (for tests of wrapping).
    std::vector<std::string> visibleLines() const;

    std::string displayText() const override { return text(); }

    Size intrinsicSizeForWidth(double width) const override;

protected:
    bool defaultIsAccessibilityElement() const override { return true; }
    std::string defaultAccessibilityLabel() const override { return text(); }
    AccessibilityTraits defaultAccessibilityTraits() const override;

private:
    Size measure(double maxWidth) const;
    std::optional<std::string> text_;
    std::optional<AttributedString> attributed_;
    Font font_ = Font::systemFont(17);
    std::optional<Color> textColor_;
    int lines_ = 1;
    LineBreakMode breakMode_ = LineBreakMode::byTruncatingTail;
    double preferredMax_ = 0;
};

}  // namespace platform::ui
