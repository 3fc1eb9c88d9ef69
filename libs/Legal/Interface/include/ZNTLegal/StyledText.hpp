#pragma once
// A small attributed-string styler for the legal and consent texts: the text
// is read as markup ("<pp>policy</pp>"); tags are dropped, the base
// attributes apply to everything and each named element's attributes are
// merged over its text. Unknown elements keep the base look; an unclosed
// element runs to the end; a stray closing tag is dropped.
#include <map>
#include <string>
#include <string_view>

#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/TextAttributes.hpp"

namespace zntlegal {

platform::ui::AttributedString styledMarkup(std::string_view markup, const platform::ui::TextAttributes& base,
                                            const std::map<std::string, platform::ui::TextAttributes, std::less<>>& elements);

/// Whether every tag of the markup is closed, in order, by its own closing
/// tag and no closing tag stands alone: texts that fail this (from a
/// backend, say) are better shown with the base look only.
bool isWellFormedMarkup(std::string_view markup);

}  // namespace zntlegal
