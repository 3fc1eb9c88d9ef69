/*
 * Holds attributed text as one UTF-8 string and an ordered list of runs, whose ranges count UTF-16
 * units. Range edits check their range first, convert it to byte offsets for the string alone,
 * rework the runs and end in coalesce, which merges equal neighbours. `length16_` caches the
 * length and has to change together with `text_`. Reading HTML is separate: libxml2, loaded at run
 * time, parses the markup, and its text is collected into a string with default attributes.
 */
#include "platform/uikit/AttributedString.hpp"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <unicode/utf8.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/core/Fatal.hpp"
#include "platform/core/LateLibrary.hpp"
#include "platform/uikit/TextMetrics.hpp"
#include "TextEditing.hpp"

#ifndef QUORVO_LIBXML2_SONAME
#error "QUORVO_LIBXML2_SONAME must name libxml2's soname"
#endif

namespace platform::ui {
namespace {

using detail::utf16Length;

// libxml2's HTML reader, opened on the first HTML text rather than at every
// start.
struct LibXml2 {
    // `decltype` takes each pointer's type from libxml2's headers, so calls are checked against
    // the declared signatures although the functions are looked up by name at run time.
    decltype(&::htmlNewParserCtxt) htmlNewParserCtxt = nullptr;
    decltype(&::htmlCtxtReadMemory) htmlCtxtReadMemory = nullptr;
    decltype(&::htmlFreeParserCtxt) htmlFreeParserCtxt = nullptr;
    decltype(&::xmlCtxtGetLastError) xmlCtxtGetLastError = nullptr;
    decltype(&::xmlFreeDoc) xmlFreeDoc = nullptr;
    decltype(&::xmlDocGetRootElement) xmlDocGetRootElement = nullptr;
};

LateFunctions<LibXml2> libxml2(QUORVO_LIBXML2_SONAME, [](LibXml2& x) {
    return std::vector<LateSymbol>{{"htmlNewParserCtxt", slot(x.htmlNewParserCtxt)},
                                   {"htmlCtxtReadMemory", slot(x.htmlCtxtReadMemory)},
                                   {"htmlFreeParserCtxt", slot(x.htmlFreeParserCtxt)},
                                   {"xmlCtxtGetLastError", slot(x.xmlCtxtGetLastError)},
                                   {"xmlFreeDoc", slot(x.xmlFreeDoc)},
                                   {"xmlDocGetRootElement", slot(x.xmlDocGetRootElement)}};
});

std::size_t byteOffset(std::string_view s, long offset16) { return detail::byteOffsetOf(s, offset16); }

}  // namespace

// The length is counted from `text_` because `text` has been moved from by then; this needs
// `text_` to be declared before `length16_` in the class.
AttributedString::AttributedString(std::string text, TextAttributes attributes)
    : text_(std::move(text)), length16_(utf16Length(text_)) {
    // Empty text gets no run, so attributes passed with it are dropped.
    if (length16_ > 0) runs_.push_back({{0, length16_}, std::move(attributes)});
}

void AttributedString::checkRange(TextRange range, const char* what) const {
    // A range may end exactly at `length16_`, which is what allows an insertion after the last
    // character.
    if (range.location < 0 || range.length < 0 || range.end() > length16_) {
        fatalError(fmt::format("NSMutableRichTextString {}: Range {{{}, {}}} out of bounds; string length {}",
                               what, range.location, range.length, length16_));
    }
}

// Drops empty runs and joins touching ones with equal attributes, in one pass that relies on the
// runs being in order. {0, 3} and {3, 2} with the same attributes become {0, 5}; runs with a gap
// between them stay apart.
void AttributedString::coalesce() {
    std::vector<Run> out;
    for (auto& r : runs_) {
        if (r.range.length == 0) continue;
        if (!out.empty() && out.back().attributes == r.attributes && out.back().range.end() == r.range.location) {
            out.back().range.length += r.range.length;
        } else {
            out.push_back(std::move(r));
        }
    }
    runs_ = std::move(out);
}

TextAttributes AttributedString::attributes(long at, TextRange* effective) const {
    if (at < 0 || at >= length16_) {
        fatalError(fmt::format("NSAttributedString attributesAtIndex: index {} out of bounds; string length {}", at,
                               length16_));
    }
    for (const auto& r : runs_) {
        if (r.range.contains(at)) {
            if (effective) *effective = r.range;
            return r.attributes;
        }
    }
    // An offset that no run covers answers with empty attributes and a range of one unit, not with
    // the extent of the gap.
    if (effective) *effective = {at, 1};
    return {};
}

namespace {
// Splits runs so that `range` starts and ends on run boundaries; returns
// the indices [first, last) of the runs inside it.
std::pair<std::size_t, std::size_t> splitRuns(std::vector<AttributedString::Run>& runs, TextRange range) {
    // Both comparisons are strict, so an offset already on a boundary splits nothing and no empty
    // run appears.
    auto splitAt = [&](long offset) {
        for (std::size_t k = 0; k < runs.size(); ++k) {
            auto& r = runs[k];
            if (offset > r.range.location && offset < r.range.end()) {
                AttributedString::Run tail{{offset, r.range.end() - offset}, r.attributes};
                // The head is shortened before the insert, because inserting may move the runs and
                // leave `r` dangling.
                r.range.length = offset - r.range.location;
                runs.insert(runs.begin() + std::ptrdiff_t(k) + 1, tail);
                return;
            }
        }
    };
    // With a single run {0, 10} and the range {3, 4}, the two splits leave {0, 3}, {3, 4} and {7,
    // 3}, and the result is [1, 2). An empty range gives first == last, so callers change no run.
    splitAt(range.location);
    splitAt(range.end());
    std::size_t first = runs.size(), last = runs.size();
    for (std::size_t k = 0; k < runs.size(); ++k) {
        if (first == runs.size() && runs[k].range.location >= range.location) first = k;
        if (runs[k].range.location >= range.end()) { last = k; break; }
    }
    if (first > last) first = last;
    return {first, last};
}
}  // namespace

void AttributedString::addAttributes(const TextAttributes& attributes, TextRange range) {
    checkRange(range, "addAttributes:range:");
    auto [first, last] = splitRuns(runs_, range);
    for (std::size_t k = first; k < last; ++k) runs_[k].attributes.merge(attributes);
    // Also joins the pieces again when the split turned out to change nothing, as with an empty
    // range.
    coalesce();
}

void AttributedString::setAttributes(const TextAttributes& attributes, TextRange range) {
    checkRange(range, "setAttributes:range:");
    auto [first, last] = splitRuns(runs_, range);
    for (std::size_t k = first; k < last; ++k) runs_[k].attributes = attributes;
    coalesce();
}

void AttributedString::replaceCharacters(TextRange range, std::string_view text) {
    checkRange(range, "replaceCharactersInRange:withString:");
    // The new text takes the attributes of the first replaced character, or
    // of the character before when nothing is replaced.
    TextAttributes attrs;
    if (length16_ > 0) {
        // Inserting at 0 has no character before it, so the probe stays at 0 and the new text
        // takes the attributes of the character it pushes back.
        const long probe = range.length > 0 ? range.location : std::max(0L, range.location - 1);
        if (probe < length16_) attrs = attributes(probe);
    }
    replaceCharacters(range, AttributedString(std::string(text), attrs));
}

void AttributedString::replaceCharacters(TextRange range, const AttributedString& text) {
    checkRange(range, "replaceCharactersInRange:withAttributedString:");
    // Both byte offsets are taken before `text_` changes, since they are only valid for the old
    // text.
    const std::size_t from = byteOffset(text_, range.location);
    const std::size_t to = byteOffset(text_, range.end());
    text_.replace(from, to - from, text.text_);
    // Everything after the range moves by this much. Replacing {3, 4} in a run {0, 10} with two
    // units gives -2: the run leaves {0, 3} in front, the new text takes {3, 2}, and the rest,
    // from 7, becomes {5, 3}. A run that spans the range adds a piece in both loops.
    const long delta = text.length16_ - range.length;
    std::vector<Run> out;
    for (const auto& r : runs_) {
        // Part before the range.
        if (r.range.location < range.location) {
            out.push_back({{r.range.location, std::min(r.range.end(), range.location) - r.range.location}, r.attributes});
        }
    }
    for (const auto& r : text.runs_) out.push_back({{r.range.location + range.location, r.range.length}, r.attributes});
    for (const auto& r : runs_) {
        if (r.range.end() > range.end()) {
            const long start = std::max(r.range.location, range.end());
            out.push_back({{start + delta, r.range.end() - start}, r.attributes});
        }
    }
    // The runs and the length change last, because `text` may be this same object and is read up
    // to here.
    runs_ = std::move(out);
    length16_ += delta;
    coalesce();
}

void AttributedString::append(const AttributedString& text) {
    // At the end nothing is split or shifted: the text and the runs are added
    // and only the junction may merge, so building a long text run by run
    // stays linear.
    if (text.length16_ == 0) return;
    text_ += text.text_;
    for (const auto& r : text.runs_) {
        if (r.range.length == 0) continue;
        const TextRange shifted{r.range.location + length16_, r.range.length};
        if (!runs_.empty() && runs_.back().range.end() == shifted.location && runs_.back().attributes == r.attributes) {
            runs_.back().range.length += shifted.length;
        } else {
            runs_.push_back({shifted, r.attributes});
        }
    }
    // Raised only after the loop, so that all the added runs are shifted by the old length.
    length16_ += text.length16_;
}

void AttributedString::insert(const AttributedString& text, long at) { replaceCharacters({at, 0}, text); }

void AttributedString::deleteCharacters(TextRange range) { replaceCharacters(range, AttributedString()); }

AttributedString AttributedString::attributedSubstring(TextRange range) const {
    checkRange(range, "attributedSubstringFromRange:");
    AttributedString out;
    const std::size_t from = byteOffset(text_, range.location);
    const std::size_t to = byteOffset(text_, range.end());
    out.text_ = text_.substr(from, to - from);
    out.length16_ = range.length;
    // Clips each run to the range and counts it from the range's start: for {2, 5}, the runs {0,
    // 4} and {4, 6} become {0, 2} and {2, 3}.
    for (const auto& r : runs_) {
        const long s = std::max(r.range.location, range.location);
        const long e = std::min(r.range.end(), range.end());
        if (e > s) out.runs_.push_back({{s - range.location, e - s}, r.attributes});
    }
    return out;
}

// Finds the first match by bytes and then converts to UTF-16 units. In "éab" the needle "b" is at
// byte 3, but "éa" counts two units, so the result is {2, 1}.
TextRange AttributedString::range(std::string_view needle) const {
    if (needle.empty()) return {TextRange::notFound, 0};
    const std::size_t at = text_.find(needle);
    if (at == std::string::npos) return {TextRange::notFound, 0};
    return {utf16Length(std::string_view(text_).substr(0, at)), utf16Length(needle)};
}

void AttributedString::enumerateAttributes(
    TextRange range, const std::function<void(const TextAttributes&, TextRange)>& body) const {
    checkRange(range, "enumerateAttributesInRange:");
    // Tracks how far the range has been reported, so stretches without a run are passed on with
    // empty attributes and the pieces leave no hole. `body` gets references into `runs_`, so it
    // must not edit this string.
    long covered = range.location;
    for (const auto& r : runs_) {
        const long s = std::max(r.range.location, range.location);
        const long e = std::min(r.range.end(), range.end());
        if (e <= s) continue;
        if (s > covered) body(TextAttributes{}, {covered, s - covered});
        body(r.attributes, {s, e - s});
        covered = e;
    }
    if (covered < range.end()) body(TextAttributes{}, {covered, range.end() - covered});
}

Rect AttributedString::boundingRect(Size size, int numberOfLines) const {
    TextLayoutRequest request;
    // A width of zero or less means no limit. The given height plays no part in the measuring.
    request.maxWidth = size.width > 0 ? size.width : std::numeric_limits<double>::infinity();
    request.numberOfLines = numberOfLines;
    const Size s = TextMetrics::measure(*this, Font::systemFont(12), request);
    return {0, 0, s.width, s.height};
}

// --- HTML -------------------------------------------------------------------

namespace {

bool isBlock(const char* name) {
    static const char* blocks[] = {"p", "div", "li", "ul", "ol", "h1", "h2", "h3", "h4", "h5", "h6",
                                   "tr", "table", "blockquote", "pre", "section", "article", "header",
                                   "footer", "title"};
    for (const char* b : blocks)
        if (std::strcmp(name, b) == 0) return true;
    return false;
}

void collectText(xmlNode* node, std::string& out) {
    for (xmlNode* n = node; n; n = n->next) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            if (n->content) {
                // Collapse white space as a browser does.
                for (const xmlChar* p = n->content; *p; ++p) {
                    const char c = char(*p);
                    if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
                        // `out` is shared by the whole recursion, so white space also collapses
                        // across element borders: "a <b> b</b>" gives "a b". Space at the very
                        // start or after a line break is dropped.
                        if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
                    } else {
                        out += c;
                    }
                }
            }
            continue;
        }
        if (n->type != XML_ELEMENT_NODE) continue;
        const char* name = reinterpret_cast<const char*>(n->name);
        if (std::strcmp(name, "script") == 0 || std::strcmp(name, "style") == 0 || std::strcmp(name, "head") == 0)
            continue;
        if (std::strcmp(name, "br") == 0) {
            out += '\n';
            continue;
        }
        collectText(n->children, out);
        if (isBlock(name)) {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            // Nested blocks that end together give a single line break: "<div><p>x</p></div>"
            // yields "x" and one newline.
            if (!out.empty() && out.back() != '\n') out += '\n';
        }
    }
}

}  // namespace

std::optional<AttributedString> AttributedString::fromHTML(std::string_view html) {
    // Empty input gives nothing, whereas markup that holds no text gives an empty string.
    if (html.empty()) return std::nullopt;
    // The reader takes the size as an int, so a longer text could not be passed whole.
    if (html.size() > std::size_t(std::numeric_limits<int>::max())) return std::nullopt;
    // Without the reader no HTML is readable (the reason is printed once).
    const LibXml2* library = libxml2.getOrSayOnce("AttributedString");
    if (!library) return std::nullopt;
    const LibXml2& xml = *library;
    htmlParserCtxtPtr context = xml.htmlNewParserCtxt();
    if (!context) return std::nullopt;
    htmlDocPtr doc = xml.htmlCtxtReadMemory(context, html.data(), int(html.size()), nullptr, "UTF-8",
                                        HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                            HTML_PARSE_RECOVER);
    // A parse the reader gave up on (nesting beyond its depth limit) keeps
    // only part of the text: the document is not readable as a whole.
    const xmlError* last = xml.xmlCtxtGetLastError(context);
    // Worked out before the context is freed, because the error belongs to the context. The
    // document does not: it outlives the context and is freed separately on both paths below.
    const bool abandoned = last && last->level == XML_ERR_FATAL;
    xml.htmlFreeParserCtxt(context);
    if (!doc) return std::nullopt;
    if (abandoned) {
        xml.xmlFreeDoc(doc);
        return std::nullopt;
    }
    std::string text;
    collectText(xml.xmlDocGetRootElement(doc), text);
    xml.xmlFreeDoc(doc);
    while (!text.empty() && (text.back() == ' ')) text.pop_back();
    // Only spaces were trimmed, so the line break after a final block stays: "<p>a</p>" gives
    // "a\n".
    return AttributedString(std::move(text));
}

}  // namespace platform::ui
