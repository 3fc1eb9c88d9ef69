/*
 * Turns Markdown and bullet lists into attributed strings. Markdown is parsed by libcmark, loaded
 * at run time, and render() walks the parsed tree once, adding text as it meets it. A running
 * Style records which bold, italic and link nodes are open, and each piece of text takes its
 * attributes from that state at the moment it is added. bulletList() needs no parser and lays out
 * its lines with a tab stop and a matching indent.
 */
#include "QuorvoUI/AttributedTextHelpers.hpp"

#include <cmark.h>

#include <memory>

#include "QuorvoLocalization/Localization.hpp"
#include "platform/core/LateLibrary.hpp"

#ifndef QUORVO_CMARK_SONAME
#error "QUORVO_CMARK_SONAME must name libcmark's soname"
#endif

namespace quorvo::ui {
namespace {

// libcmark, opened on the first Markdown text rather than at every start.
struct Cmark {
    // The pointer types come from the cmark header, so calls through them are checked like direct
    // ones. A function added here also needs its entry in the symbol list below.
    decltype(&::cmark_parse_document) parse_document = nullptr;
    decltype(&::cmark_node_free) node_free = nullptr;
    decltype(&::cmark_iter_new) iter_new = nullptr;
    decltype(&::cmark_iter_free) iter_free = nullptr;
    decltype(&::cmark_iter_next) iter_next = nullptr;
    decltype(&::cmark_iter_get_node) iter_get_node = nullptr;
    decltype(&::cmark_node_get_type) node_get_type = nullptr;
    decltype(&::cmark_node_get_literal) node_get_literal = nullptr;
    decltype(&::cmark_node_get_url) node_get_url = nullptr;
};

platform::LateFunctions<Cmark> cmarkLibrary(QUORVO_CMARK_SONAME, [](Cmark& c) {
    using platform::slot;
    return std::vector<platform::LateSymbol>{
        {"cmark_parse_document", slot(c.parse_document)}, {"cmark_node_free", slot(c.node_free)},
        {"cmark_iter_new", slot(c.iter_new)},             {"cmark_iter_free", slot(c.iter_free)},
        {"cmark_iter_next", slot(c.iter_next)},           {"cmark_iter_get_node", slot(c.iter_get_node)},
        {"cmark_node_get_type", slot(c.node_get_type)},   {"cmark_node_get_literal", slot(c.node_get_literal)},
        {"cmark_node_get_url", slot(c.node_get_url)}};
});

using platform::ui::AttributedString;
using platform::ui::Font;
using platform::ui::TextAttributes;

constexpr double kBodySize = 17;

struct Style {
    // A reference: the Style must not outlive the look it was made with.
    const MarkdownStyle& look;
    // Depths rather than flags, so that leaving an inner bold node does not end the bold of the
    // outer one.
    int strong = 0;
    int emphasis = 0;
    std::vector<std::string> links;

    // One font wins, in the order code, bold, italic: text both bold and italic comes out bold
    // only. Plain text without a point size gets no font at all, leaving the choice to whoever
    // shows it, while styled text falls back to 17 points.
    TextAttributes attributes(bool code) const {
        TextAttributes a;
        const double size = look.pointSize.value_or(kBodySize);
        if (code) {
            a.font = Font::monospacedDigitSystemFont(size, platform::ui::FontWeight::regular);
        } else if (strong > 0) {
            a.font = Font::boldSystemFont(size);
        } else if (emphasis > 0) {
            a.font = Font::italicSystemFont(size);
        } else if (look.pointSize) {
            a.font = Font::systemFont(size);
        }
        if (look.textColor) a.foregroundColor = look.textColor;
        if (!links.empty()) {
            // The innermost open link is the one that counts.
            a.link = links.back();
            a.merge(look.linkAttributes);
        }
        return a;
    }
};

// Lists, list items and quotes are left out because the paragraphs inside them already bring the
// line break; counting both would double it.
bool isBlock(cmark_node_type type) {
    switch (type) {
        case CMARK_NODE_PARAGRAPH:
        case CMARK_NODE_HEADING:
        case CMARK_NODE_CODE_BLOCK:
        case CMARK_NODE_HTML_BLOCK:
        case CMARK_NODE_THEMATIC_BREAK:
            return true;
        default:
            return false;
    }
}

AttributedString render(std::string_view markdown, const MarkdownStyle& look) {
    Style style{look};
    const Cmark* library = cmarkLibrary.getOrSayOnce("Markdown");
    // Without the library the text is shown as it was written.
    if (!library) return AttributedString(std::string(markdown), style.attributes(false));
    const Cmark& cmark = *library;
    // Invalid UTF-8 is replaced during parsing, so the literals read later are valid.
    std::unique_ptr<cmark_node, decltype(cmark.node_free)> document(
        cmark.parse_document(markdown.data(), markdown.size(), CMARK_OPT_DEFAULT | CMARK_OPT_VALIDATE_UTF8),
        cmark.node_free);
    AttributedString out;
    if (!document) return out;
    // Declared after the document, so it is freed before the tree it walks.
    std::unique_ptr<cmark_iter, decltype(cmark.iter_free)> iter(cmark.iter_new(document.get()), cmark.iter_free);
    bool started = false;
    auto append = [&](std::string text, bool code = false) {
        if (text.empty()) return;
        out.append(AttributedString(std::move(text), style.attributes(code)));
        started = true;
    };
    cmark_event_type event;
    // Nodes with children are met twice, on entering and on leaving; leaf nodes such as text, code
    // and breaks only on entering, so their content is added once.
    while ((event = cmark.iter_next(iter.get())) != CMARK_EVENT_DONE) {
        cmark_node* node = cmark.iter_get_node(iter.get());
        const cmark_node_type type = cmark.node_get_type(node);
        const bool enter = event == CMARK_EVENT_ENTER;
        // Breaks go between blocks, not before the first. "- a" and "- b" on two lines give "a", a
        // newline and "b", without list markers.
        if (enter && isBlock(type) && started) append("\n");
        const char* literal = cmark.node_get_literal(node);
        switch (type) {
            case CMARK_NODE_TEXT:
            case CMARK_NODE_HTML_INLINE:
                append(literal ? literal : "");
                break;
            case CMARK_NODE_CODE:
                append(literal ? literal : "", true);
                break;
            case CMARK_NODE_CODE_BLOCK:
            case CMARK_NODE_HTML_BLOCK: {
                // A code block's literal ends in a newline. It is cut off because the next block
                // adds its own, and both would leave a blank line.
                std::string text = literal ? literal : "";
                while (!text.empty() && text.back() == '\n') text.pop_back();
                append(std::move(text), type == CMARK_NODE_CODE_BLOCK);
                break;
            }
            case CMARK_NODE_SOFTBREAK:
                // A line end inside a paragraph is only wrapping in the source, so the words are
                // joined by a space.
                append(" ");
                break;
            case CMARK_NODE_LINEBREAK:
                append("\n");
                break;
            case CMARK_NODE_STRONG:
                style.strong += enter ? 1 : -1;
                break;
            case CMARK_NODE_EMPH:
                style.emphasis += enter ? 1 : -1;
                break;
            case CMARK_NODE_LINK:
                if (enter) {
                    const char* url = cmark.node_get_url(node);
                    style.links.emplace_back(url ? url : "");
                } else if (!style.links.empty()) {
                    style.links.pop_back();
                }
                break;
            // Headings, lists and images add no style or text of their own here; the text nodes
            // inside them still arrive and are added.
            default:
                break;
        }
    }
    return out;
}

}  // namespace

AttributedString markdown(std::string_view text, const MarkdownStyle& style) { return render(text, style); }

AttributedString localizedMarkdown(std::string_view key, const std::vector<std::string>& values,
                                   const MarkdownStyle& style) {
    // The localized text is parsed after the values are in it, so Markdown characters in a value
    // act as markup.
    return render(localized(key, values), style);
}

AttributedString bulletList(const std::vector<std::string>& items, const Font& font, std::string_view bullet,
                            const platform::ui::Color& textColor, const platform::ui::Color& bulletColor,
                            double indentation, double lineSpacing, double paragraphSpacing) {
    TextAttributes text;
    text.font = font;
    text.foregroundColor = textColor;
    TextAttributes bulletAttributes;
    bulletAttributes.font = font;
    bulletAttributes.foregroundColor = bulletColor;
    platform::ui::ParagraphStyle paragraph;
    paragraph.alignment = platform::ui::TextAlignment::left;
    paragraph.tabStops = {indentation};
    paragraph.defaultTabInterval = indentation;
    paragraph.lineSpacing = lineSpacing;
    paragraph.paragraphSpacing = paragraphSpacing;
    // The same distance as the tab stop, so wrapped lines start under the item's text: with an
    // indentation of 20, the text begins at 20 and its further lines do too.
    paragraph.headIndent = indentation;
    paragraph.lineBreakMode = platform::ui::LineBreakMode::byWordWrapping;
    TextAttributes paragraphAttributes;
    paragraphAttributes.paragraphStyle = paragraph;

    AttributedString out;
    for (const auto& item : items) {
        AttributedString line(std::string(bullet) + "\t" + item + "\n");
        const platform::ui::TextRange whole{0, line.length()};
        line.addAttributes(paragraphAttributes, whole);
        line.addAttributes(text, whole);
        // The line starts with the bullet, so the first match is the bullet itself, even if the
        // item contains the same character. Its attributes go on last to replace the text colour;
        // an empty bullet is skipped.
        const platform::ui::TextRange first = line.range(bullet);
        if (first.found() && first.length > 0) line.addAttributes(bulletAttributes, first);
        out.append(line);
    }
    return out;
}

}  // namespace quorvo::ui
