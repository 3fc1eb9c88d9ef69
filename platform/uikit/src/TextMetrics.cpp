/*
 * Measures and lays out text by cutting it into clusters, giving each an advance from its font,
 * and breaking them into lines within the requested width. layOutText works in a fixed order:
 * clusters, fonts and paragraph styles, line breaks, the line limit, then heights and spacing.
 * toLayout turns the resulting cluster ranges back into strings, indents and tab ends. ASCII text
 * takes a path without ICU, while other text uses ICU iterators kept per thread. Sizes of plain
 * text are remembered per thread; attributed text is measured afresh.
 */
#include "platform/uikit/TextMetrics.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/Screen.hpp"

namespace platform::ui {
namespace {

// One user-perceived character with its place in both encodings: attribute runs are looked up by
// UTF-16 offset, while lines are cut from the UTF-8 bytes.
struct Cluster {
    std::size_t byteStart = 0;
    std::size_t byteEnd = 0;
    long utf16Start = 0;
    double advance = 0;
    double fontSize = 0;
    bool space = false;
    bool tab = false;
    double blank = 0;      // a tab's advance where no tab stop lies after it
    bool atStop = false;   // a tab that ends at a tab stop
    bool newline = false;
    bool breakAfter = false;  // a line may end after this cluster
    bool wide = false;        // an ideograph, a wide kana or an emoji: two advances
};

// Finds attributes by moving forward through the runs, so a whole text costs one pass. It does not
// go back: a smaller offset asked after a larger one may find nothing.
struct RunLookup {
    const AttributedString* text = nullptr;
    const Font* defaultFont = nullptr;
    std::size_t run = 0;

    // Runs are visited in increasing offsets.
    const TextAttributes* at(long offset) {
        if (!text) return nullptr;
        const auto& runs = text->runs();
        while (run < runs.size() && runs[run].range.end() <= offset) ++run;
        // An offset in a gap between runs has no attributes, and the caller then uses the default
        // font.
        if (run < runs.size() && runs[run].range.contains(offset)) return &runs[run].attributes;
        return nullptr;
    }
};

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

bool isSpaceByte(char c) { return c == ' ' || c == '\t'; }

// In ASCII a byte offset equals the UTF-16 offset, so one index serves for both.
void clusterAscii(std::string_view s, std::vector<Cluster>& out) {
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        Cluster c;
        c.byteStart = i;
        c.utf16Start = long(i);
        // A carriage return and line feed form one cluster, so "a\r\nb" gives three clusters and
        // one line break, not two.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        c.byteEnd = i + 1;
        const char ch = s[c.byteStart];
        c.newline = ch == '\n' || ch == '\r';
        c.space = isSpaceByte(ch);
        c.tab = ch == '\t';
        out.push_back(c);
    }
    // Break opportunities: after a run of spaces, after a hyphen before a
    // letter or digit.
    for (std::size_t k = 0; k + 1 < out.size(); ++k) {
        const char here = s[out[k].byteStart];
        const char next = s[out[k + 1].byteStart];
        // Only the last space of a run allows a break, so in "a  b" the next line starts at the
        // "b".
        if (out[k].space && !out[k + 1].space) out[k].breakAfter = true;
        if (here == '-' && std::isalnum(static_cast<unsigned char>(next))) out[k].breakAfter = true;
    }
}

// One iterator is kept per thread because creating one is costly and setText changes its state.
// Each use must set its own text first, and the caller does not own the pointer.
icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> it = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<icu::BreakIterator>(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    }();
    return it.get();
}

icu::BreakIterator* lineIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> it = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<icu::BreakIterator>(
            icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    }();
    return it.get();
}

// Whether the cluster [from, to) of `u` is a wide character: its first
// character is wide or full-width in East Asian text (ideographs, kana,
// Hangul, most emoji), shows as an emoji by default (a flag's regional
// indicators), or is asked to show as one (U+FE0F).
bool isWide(const icu::UnicodeString& u, int32_t from, int32_t to) {
    const UChar32 first = u.char32At(from);
    const auto width = u_getIntPropertyValue(first, UCHAR_EAST_ASIAN_WIDTH);
    if (width == U_EA_WIDE || width == U_EA_FULLWIDTH || u_hasBinaryProperty(first, UCHAR_EMOJI_PRESENTATION))
        return true;
    for (int32_t k = from; k < to; ++k) {
        // The selector follows its base character, so the whole cluster is searched: U+2764 alone
        // is narrow, but with U+FE0F after it is wide.
        if (u.charAt(k) == 0xFE0F) return true;
    }
    return false;
}

void clusterUnicode(std::string_view s, std::vector<Cluster>& out) {
    // UTF-16 copy with a map from UTF-16 offsets to byte offsets.
    icu::UnicodeString u;
    // Both halves of a surrogate pair map to the byte where the character starts: "a", U+1F600,
    // "b" gives 0, 1, 1, 5, 6.
    std::vector<std::size_t> byteAt;  // per UTF-16 unit, plus the end
    byteAt.reserve(s.size() + 1);
    int32_t i = 0;
    const int32_t n = int32_t(s.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    while (i < n) {
        const int32_t start = i;
        UChar32 cp;
        U8_NEXT(bytes, i, n, cp);
        // A malformed sequence becomes one replacement character. Its map entry still points at
        // the source bytes, so later offsets stay aligned.
        if (cp < 0) cp = 0xFFFD;
        u.append(cp);
        const int32_t units = U16_LENGTH(cp);
        for (int32_t k = 0; k < units; ++k) byteAt.push_back(std::size_t(start));
    }
    // The extra entry lets the last cluster look up where it ends.
    byteAt.push_back(s.size());

    icu::BreakIterator* chars = characterIterator();
    icu::BreakIterator* lines = lineIterator();
    if (!chars || !lines) return;
    chars->setText(u);
    lines->setText(u);
    // Marks each UTF-16 position where a line may break. The text's end is a position too, hence
    // one more entry than units.
    std::vector<char> breakAt(std::size_t(u.length()) + 1, 0);
    for (int32_t b = lines->first(); b != icu::BreakIterator::DONE; b = lines->next()) breakAt[std::size_t(b)] = 1;

    int32_t prev = chars->first();
    for (int32_t next = chars->next(); next != icu::BreakIterator::DONE; prev = next, next = chars->next()) {
        Cluster c;
        c.byteStart = byteAt[std::size_t(prev)];
        c.byteEnd = byteAt[std::size_t(next)];
        c.utf16Start = prev;
        const UChar32 first = u.char32At(prev);
        // The Unicode line and paragraph separators and U+0085 end a paragraph here just as a line
        // feed does.
        c.newline = first == '\n' || first == '\r' || first == 0x2028 || first == 0x2029 || first == 0x85;
        // The ideographic space U+3000 counts as a space, so it is trimmed at a line's end like
        // the others.
        c.space = first == ' ' || first == '\t' || first == 0x3000;
        c.tab = first == '\t';
        // A break position at the cluster's end means the line may end after it. Positions inside
        // a cluster are ignored, so no character is split.
        c.breakAfter = breakAt[std::size_t(next)] != 0;
        c.wide = isWide(u, prev, next);
        out.push_back(c);
    }
}

// The lines of a text as cluster ranges, with the total size. A range leaves out trailing spaces
// and the newline, so consecutive ranges need not touch.
struct Measured {
    struct Line {
        std::size_t first = 0, last = 0;  // clusters [first, last)
        double width = 0;
        double height = 0;
        bool paragraphEnd = false;
        double drawnWidth = 0;  // the text's own width, before a cut widens the line
        double indent = 0;      // where the line starts: its paragraph's head indent
        double top = 0;         // from the text's top: the lines and spacing above it
    };
    std::vector<Line> lines;
    double height = 0;
    double width = 0;
    bool truncated = false;
};

// Rounds to whole pixels: 16.33 at scale 2 becomes 16.5.
double roundTo(double v, double scale) { return std::round(v * scale) / scale; }

// A paragraph's style as plain numbers. In the line height fields zero means unset. The tab stops
// are only pointed at, so the attributed text must outlive the layout.
struct Paragraph {
    double lineSpacing = 0, paragraphSpacing = 0, before = 0, multiple = 0, minLine = 0, maxLine = 0;
    double firstIndent = 0, headIndent = 0;
    const std::vector<double>* tabStops = nullptr;
    double tabInterval = 0;

    /// The advance of a tab at `x` from the line's leading edge: to the
    /// first tab stop after it, then on the default interval; none beyond
    /// them (the tab is then a blank).
    std::optional<double> tabAdvance(double x) const {
        // The tolerance makes a tab that already sits on a stop move to the next one, despite
        // rounding noise.
        const double eps = 1e-9;
        if (tabStops) {
            for (double stop : *tabStops) {
                // The first stop beyond x wins, so the stops need to be in ascending order. With
                // stops 50 and 100, a tab at 50 advances by 50.
                if (stop > x + eps) return stop - x;
            }
        }
        // With an interval of 28, a tab at 30 advances 26, to 56.
        if (tabInterval > 0) return (std::floor(x / tabInterval + eps) + 1) * tabInterval - x;
        return std::nullopt;
    }
};

// Fills the cluster list, which the caller passes in empty, and returns lines and size. Line
// ranges index that list, so it must be kept as long as the lines are used. Empty text gives zero
// size and no lines.
Measured layOutText(std::string_view text, const AttributedString* attributed, const Font& font,
                     const TextLayoutRequest& request, std::vector<Cluster>& clusters, bool keepLines) {
    Measured m;
    if (text.empty()) return m;
    const double scale = Screen::scale();
    if (isAscii(text)) clusterAscii(text, clusters);
    else clusterUnicode(text, clusters);

    RunLookup lookup{attributed, &font};
    bool atParagraphStart = true;
    std::vector<Paragraph> paragraphs;
    for (std::size_t k = 0; k < clusters.size(); ++k) {
        Cluster& c = clusters[k];
        const TextAttributes* a = lookup.at(c.utf16Start);
        const Font& f = (a && a->font) ? *a->font : font;
        c.fontSize = f.pointSize();
        // The advance depends on the font, not on the letter. With an advance of 8 and a kern of
        // 1, a normal cluster takes 9 and a wide one 17.
        c.advance = c.newline ? 0 : f.advance() * (c.wide ? 2 : 1) + (a && a->kern ? *a->kern : 0);
        // Kept aside because line breaking overwrites a tab's advance, and the original is needed
        // where no stop follows.
        c.blank = c.advance;
        // The first cluster of a paragraph sets the style for all of it; a style on a later run
        // has no effect until the next newline.
        if (atParagraphStart) {
            Paragraph p;
            if (a && a->paragraphStyle) {
                const ParagraphStyle& ps = *a->paragraphStyle;
                p = {ps.lineSpacing,        ps.paragraphSpacing,  ps.paragraphSpacingBefore,
                     ps.lineHeightMultiple, ps.minimumLineHeight, ps.maximumLineHeight,
                     std::max(0.0, ps.firstLineHeadIndent), std::max(0.0, ps.headIndent),
                     &ps.tabStops,          ps.defaultTabInterval};
            }
            paragraphs.push_back(p);
            atParagraphStart = false;
        }
        if (c.newline) atParagraphStart = true;
    }
    if (clusters.back().newline) paragraphs.push_back(paragraphs.back());  // the empty last paragraph

    // A maximum width of zero or less means unlimited, so only newlines end a line.
    const double maxWidth = request.maxWidth > 0 ? request.maxWidth : std::numeric_limits<double>::infinity();
    const bool charWrap = request.lineBreakMode == LineBreakMode::byCharWrapping;
    const double eps = 1e-9;

    auto lineHeightFor = [&](double size, const Paragraph& p) {
        // The maximum is applied last, so it wins over the minimum. Size 17 at scale 2 gives 20.4,
        // rounded to 20.5; a multiple of 1.5 makes 30.75, and a maximum of 28 cuts that to 28.
        double h = roundTo(size * 1.2, scale);
        if (p.multiple > 0) h *= p.multiple;
        if (p.minLine > 0) h = std::max(h, p.minLine);
        if (p.maxLine > 0) h = std::min(h, p.maxLine);
        return h;
    };

    std::size_t i = 0;
    std::size_t paragraphNo = 0;
    const std::size_t n = clusters.size();
    while (i <= n) {
        // One paragraph: clusters up to (and including) a newline.
        std::size_t end = i;
        while (end < n && !clusters[end].newline) ++end;
        const bool hasNewline = end < n;
        const Paragraph& para = paragraphs[std::min(paragraphNo, paragraphs.size() - 1)];
        std::size_t lineStart = i;
        // The body runs at least once, so an empty paragraph still produces a line.
        do {
            // A paragraph's first line starts at its first-line indent, the
            // lines it wraps onto at its head indent; tabs go to its stops.
            const double indent = lineStart == i ? para.firstIndent : para.headIndent;
            const double lineWidth = maxWidth - indent;
            double width = 0, visible = 0, maxSize = 0;
            std::size_t j = lineStart, lastBreak = SIZE_MAX;
            std::size_t lineEnd = end;
            for (; j < end; ++j) {
                Cluster& c = clusters[j];
                if (c.tab) {
                    // The position includes the indent and depends on the line, so a tab that
                    // wraps is worked out again on its new line.
                    const auto advance = para.tabAdvance(indent + width);
                    c.atStop = advance.has_value();
                    c.advance = advance.value_or(c.blank);
                }
                // Spaces never cause a wrap; they may hang over the edge. A line also takes its
                // first cluster whatever its width, without which a very narrow width would loop
                // forever.
                if (!c.space && j > lineStart && width + c.advance > lineWidth + eps) {
                    // With advances of 8 and a width of 80, "hello big world" overflows at the
                    // "w". The last break is the space before it, so the line ends after that
                    // space and shows "hello big", 72 wide. A word with no break before the
                    // overflow is cut at that cluster, as character wrapping does.
                    if (!charWrap && lastBreak != SIZE_MAX && lastBreak >= lineStart) lineEnd = lastBreak + 1;
                    else lineEnd = j;
                    break;
                }
                width += c.advance;
                if (c.breakAfter || charWrap) lastBreak = j;
            }
            if (j == end) lineEnd = end;
            // Trailing spaces take no width.
            std::size_t visibleEnd = lineEnd;
            while (visibleEnd > lineStart && clusters[visibleEnd - 1].space) --visibleEnd;
            for (std::size_t k = lineStart; k < visibleEnd; ++k) visible += clusters[k].advance;
            visible = std::round(visible * 1e6) / 1e6;  // sums of advances, free of rounding noise
            // The largest font on the line sets its height, trailing spaces included. At least one
            // cluster is looked at, so an empty paragraph takes the size of its own newline.
            for (std::size_t k = lineStart; k < std::max(lineEnd, lineStart + 1) && k < n; ++k)
                maxSize = std::max(maxSize, clusters[k].fontSize);
            if (maxSize == 0) {
                // An empty line: the font before it (or the default).
                maxSize = lineStart > 0 ? clusters[lineStart - 1].fontSize : font.pointSize();
            }
            Measured::Line line{lineStart, visibleEnd, visible, lineHeightFor(maxSize, para), false, visible, indent};
            m.lines.push_back(line);
            lineStart = lineEnd;
        } while (lineStart < end);
        m.lines.back().paragraphEnd = true;
        ++paragraphNo;
        if (!hasNewline) break;
        i = end + 1;
        if (i == n) {
            // Text ends with a newline: one more, empty line.
            const double size = clusters[n - 1].fontSize;
            // The range [n, n) is empty, so "a\n" has two lines and leaves room for a cursor on
            // the second.
            m.lines.push_back({n, n, 0, lineHeightFor(size, paragraphs.back()), true, 0, paragraphs.back().firstIndent});
            break;
        }
    }

    if (request.numberOfLines > 0 && m.lines.size() > std::size_t(request.numberOfLines)) {
        m.lines.resize(std::size_t(request.numberOfLines));
        m.truncated = true;
        // A cut line counts as filling the width: with a maximum of 200 and an indent of 10 it
        // becomes 190. The drawn width keeps the text's own value. An unlimited width leaves the
        // line as it is.
        if (std::isfinite(maxWidth)) m.lines.back().width = maxWidth - m.lines.back().indent;
    }
    // Heights and spacing.
    paragraphNo = 0;
    for (std::size_t k = 0; k < m.lines.size(); ++k) {
        const Paragraph& p = paragraphs[std::min(paragraphNo, paragraphs.size() - 1)];
        // Read before the line's own height is added, so it already holds the spacing that follows
        // the previous line.
        m.lines[k].top = m.height;
        m.height += m.lines[k].height;
        m.width = std::max(m.width, std::min(m.lines[k].indent + m.lines[k].width, maxWidth));
        // Spacing goes only between lines, so the last one, or a single one, adds just its height.
        if (k + 1 < m.lines.size()) {
            m.height += p.lineSpacing;
            if (m.lines[k].paragraphEnd) {
                m.height += p.paragraphSpacing;
                ++paragraphNo;
                // The next paragraph's spacing before is added here. Two lines of 20.5 with line
                // spacing 2, paragraph spacing 6 and 4 before put the second at 32.5, for a total
                // of 53.
                m.height += paragraphs[std::min(paragraphNo, paragraphs.size() - 1)].before;
            }
        }
    }
    if (!keepLines) m.lines.clear();
    return m;
}

TextLayout toLayout(std::string_view text, const Measured& m, const std::vector<Cluster>& clusters) {
    TextLayout out;
    out.size = {m.width, m.height};
    out.truncated = m.truncated;
    for (const auto& line : m.lines) {
        out.lineSizes.push_back({line.drawnWidth, line.height});
        out.lineIndents.push_back(line.indent);
        out.lineTops.push_back(line.top);
        // Every line adds one entry to each list, blank ones included, so one index fits them all.
        auto& tabEnds = out.lineTabEnds.emplace_back();
        // Tab ends are measured from the text's leading edge, so they include the indent.
        double x = line.indent;
        for (std::size_t k = line.first; k < line.last && k < clusters.size(); ++k) {
            x += clusters[k].advance;
            if (clusters[k].tab && clusters[k].atStop) tabEnds.push_back(x);
        }
        // A blank line has no last cluster to read a byte from, so it must leave before the lookup
        // below.
        if (line.first >= line.last || line.first >= clusters.size()) {
            out.lines.emplace_back();
            continue;
        }
        const std::size_t from = clusters[line.first].byteStart;
        const std::size_t to = clusters[line.last - 1].byteEnd;
        out.lines.emplace_back(text.substr(from, to - from));
    }
    return out;
}

}  // namespace

namespace {
// The sizes of the plain texts measured last on this thread. A layout pass
// asks for the same label's size several times (its width, then its height
// for that width, then again when its container fits itself), and a size
// depends only on the text, the font, the request and the screen's scale.
struct KeptMeasure {
    std::string text;
    Font font;
    TextLayoutRequest request;
    double scale = 0;
    Size size;
};

bool sameRequest(const TextLayoutRequest& a, const TextLayoutRequest& b) {
    return a.maxWidth == b.maxWidth && a.numberOfLines == b.numberOfLines && a.lineBreakMode == b.lineBreakMode;
}

class MeasureMemo {
public:
    const Size* find(std::string_view text, const Font& font, const TextLayoutRequest& request, double scale) const {
        for (const auto& k : kept_) {
            // The cheap comparisons come first, so most mismatches are dropped before the text
            // itself is compared.
            if (k.text.size() == text.size() && k.scale == scale && sameRequest(k.request, request) &&
                k.text == text && k.font == font) {
                // The pointer leads into the stored list and may be overwritten by the next keep,
                // so the caller copies the size at once.
                return &k.size;
            }
        }
        return nullptr;
    }
    void keep(std::string_view text, const Font& font, const TextLayoutRequest& request, double scale, Size size) {
        KeptMeasure k{std::string(text), font, request, scale, size};
        if (kept_.size() < kKept) {
            kept_.push_back(std::move(k));
        } else {
            // Once 32 sizes are stored, the new one replaces the oldest, starting at slot 0 and
            // going round.
            kept_[next_] = std::move(k);
            next_ = (next_ + 1) % kKept;
        }
    }

private:
    static constexpr std::size_t kKept = 32;
    std::vector<KeptMeasure> kept_;
    std::size_t next_ = 0;
};
}  // namespace

Size TextMetrics::measure(std::string_view text, const Font& font, TextLayoutRequest request) {
    // Each thread has its own memo, so no lock is needed and threads do not share results.
    thread_local MeasureMemo memo;
    // The scale is part of the key because line heights are rounded to pixels.
    const double scale = Screen::scale();
    if (const Size* kept = memo.find(text, font, request, scale)) return *kept;
    std::vector<Cluster> clusters;
    Measured m = layOutText(text, nullptr, font, request, clusters, false);
    const Size size{m.width, m.height};
    memo.keep(text, font, request, scale, size);
    return size;
}

Size TextMetrics::measure(const AttributedString& text, const Font& defaultFont, TextLayoutRequest request) {
    std::vector<Cluster> clusters;
    Measured m = layOutText(text.string(), &text, defaultFont, request, clusters, false);
    return {m.width, m.height};
}

TextLayout TextMetrics::layout(std::string_view text, const Font& font, TextLayoutRequest request) {
    std::vector<Cluster> clusters;
    Measured m = layOutText(text, nullptr, font, request, clusters, true);
    return toLayout(text, m, clusters);
}

TextLayout TextMetrics::layout(const AttributedString& text, const Font& defaultFont, TextLayoutRequest request) {
    std::vector<Cluster> clusters;
    Measured m = layOutText(text.string(), &text, defaultFont, request, clusters, true);
    return toLayout(text.string(), m, clusters);
}

// Counts clusters, so a carriage return with its line feed counts as one, and empty text gives 0.
long TextMetrics::graphemeCount(std::string_view text) {
    std::vector<Cluster> clusters;
    if (isAscii(text)) clusterAscii(text, clusters);
    else clusterUnicode(text, clusters);
    return long(clusters.size());
}

double TextMetrics::roundToPixels(double value) { return roundTo(value, Screen::scale()); }

double TextMetrics::ceilToPixels(double value) {
    const double scale = Screen::scale();
    // The small subtraction keeps rounding noise from adding a pixel: at scale 2, 10.0000000001
    // stays 10, while 10.1 becomes 10.5.
    return std::ceil(value * scale - 1e-9) / scale;
}

}  // namespace platform::ui
