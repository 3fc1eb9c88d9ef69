#pragma once
// Attributed texts built from localised Markdown and from lists of items.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/Color.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/TextAttributes.hpp"

namespace quorvo::ui {

/// How Markdown is drawn. Without a point size, plain text carries no font
/// (the label's own applies) and strong, emphasis and code use 17 points;
/// with one, every run gets a system font of that size. The colour, when
/// given, goes on every run; the link attributes are merged over link runs.
struct MarkdownStyle {
    std::optional<double> pointSize;
    std::optional<platform::ui::Color> textColor;
    platform::ui::TextAttributes linkAttributes;
};

/// Markdown (CommonMark) as attributed text, drawn as `localizedMarkdown`
/// describes and styled by `style`. Raw HTML is shown as its text; any
/// input, however long or deeply nested, gives a text.
platform::ui::AttributedString markdown(std::string_view text, const MarkdownStyle& style = {});

/// The localised text of the key with its placeholders filled (see
/// `localized`), rendered from Markdown (CommonMark) with default styles:
/// strong text in the bold system font, emphasis in the italic one, code
/// spans in the monospaced-digit font, links with their destination as link,
/// block elements (paragraphs, headings, list items, quotes) on lines of
/// their own, soft line breaks as spaces.
platform::ui::AttributedString localizedMarkdown(std::string_view key, const std::vector<std::string>& values = {},
                                                const MarkdownStyle& style = {});

/// One line per item, "bullet<TAB>item<LF>": the whole line in `font` and
/// `textColor` with a paragraph style (a tab stop and head indent at
/// `indentation`, default tab interval `indentation`, the spacings given,
/// word wrapping); the first occurrence of the bullet in `bulletColor`.
platform::ui::AttributedString bulletList(const std::vector<std::string>& items, const platform::ui::Font& font,
                                          std::string_view bullet, const platform::ui::Color& textColor,
                                          const platform::ui::Color& bulletColor, double indentation,
                                          double lineSpacing, double paragraphSpacing);

}  // namespace quorvo::ui
