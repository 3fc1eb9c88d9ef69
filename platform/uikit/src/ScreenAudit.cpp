#include "platform/uikit/ScreenAudit.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "BitmapBounds.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/BundleStrings.hpp"
#include "platform/uikit/ContentModePlacement.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/CollectionView.hpp"
#include "platform/uikit/CollectionViewCell.hpp"
#include "platform/uikit/GradientLayer.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/PageControl.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/SearchBar.hpp"
#include "platform/uikit/SegmentedControl.hpp"
#include "platform/uikit/Slider.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/TabBar.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewCell.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/TextMetrics.hpp"
#include "platform/uikit/TextView.hpp"
#include "platform/uikit/TouchInjector.hpp"
#include "platform/uikit/UIDriver.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/NotificationBanners.hpp"
#include "platform/uikit/Window.hpp"

namespace platform::ui::test {

std::string_view auditIssueName(AuditIssue issue) {
    switch (issue) {
    case AuditIssue::contrast: return "contrast";
    case AuditIssue::clipped: return "clipped";
    case AuditIssue::small: return "small";
    case AuditIssue::covered: return "covered";
    case AuditIssue::unlabelled: return "unlabelled";
    case AuditIssue::missingImage: return "missing-image";
    case AuditIssue::rawKey: return "raw-key";
    case AuditIssue::overlap: return "overlap";
    }
    return "unknown";
}

namespace {

// A text for a one-line finding: line feeds shown as "\n", at most 60
// characters (whole UTF-8 sequences) and an ellipsis after.
std::string shortText(std::string_view text) {
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (characters == 60) {
            out += "...";
            break;
        }
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
        const auto piece = text.substr(i, std::min(n, text.size() - i));
        if (piece == "\n") out += "\\n";
        else if (piece == "\"") out += "\\\"";
        else out.append(piece);
        i += piece.size();
        ++characters;
    }
    return out;
}

}  // namespace

std::string AuditFinding::description() const {
    std::string out = fmt::format("{} {}", auditIssueName(issue), viewClass);
    if (!identifier.empty()) out += " #" + identifier;
    if (!text.empty()) out += " \"" + shortText(text) + "\"";
    out += " " + formatRect(frame);
    if (!detail.empty()) out += ": " + detail;
    return out;
}

namespace {

constexpr double kAuditInvisibleAlpha = 0.01;
constexpr double kSmallestTarget = 44;
// Layout lands on the pixel grid: differences below this are no finding.
constexpr double kSlack = 0.5;
// What the screenshot paints for the platform's own parts.
constexpr Color kAuditPlaceholderFill{0.93, 0.93, 0.94, 1};

// --- Colour ----------------------------------------------------------------

double channelLuminance(double c) {
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const Color& c) {
    return 0.2126 * channelLuminance(c.red) + 0.7152 * channelLuminance(c.green) + 0.0722 * channelLuminance(c.blue);
}

double ratioOf(const Color& a, const Color& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` at `alpha` (times its own) over the opaque `under`.
Color over(const Color& top, double alpha, const Color& under) {
    const double a = std::clamp(top.alpha * alpha, 0.0, 1.0);
    return {top.red * a + under.red * (1 - a), top.green * a + under.green * (1 - a),
            top.blue * a + under.blue * (1 - a), 1};
}

// --- Geometry ----------------------------------------------------------------

Point windowOrigin(const View& v) {
    if (const Window* w = v.asWindow()) return w->frame().origin;
    if (const Window* w = v.window()) return w->frame().origin;
    return {};
}

Rect onScreen(const View& v, Rect local) {
    if (v.asWindow()) return v.frame().offsetBy(local.origin.x - v.bounds().origin.x, local.origin.y - v.bounds().origin.y);
    Rect r = v.convert(local, nullptr);
    const Point o = windowOrigin(v);
    return r.offsetBy(o.x, o.y);
}

Point toLocal(const View& v, Point screen) {
    const Point o = windowOrigin(v);
    if (v.asWindow()) return {screen.x - o.x + v.bounds().origin.x, screen.y - o.y + v.bounds().origin.y};
    return v.convertFrom(Point{screen.x - o.x, screen.y - o.y}, nullptr);
}

Point toScreen(const View& v, Point local) {
    const Rect r = onScreen(v, {local, {0, 0}});
    return r.origin;
}

bool holds(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() - kSlack && inner.maxX() <= outer.maxX() + kSlack &&
           inner.minY() >= outer.minY() - kSlack && inner.maxY() <= outer.maxY() + kSlack;
}

Rect unite(const Rect& a, const Rect& b) {
    if (a.isNull()) return b;
    if (b.isNull()) return a;
    const double x = std::min(a.minX(), b.minX()), y = std::min(a.minY(), b.minY());
    return {x, y, std::max(a.maxX(), b.maxX()) - x, std::max(a.maxY(), b.maxY()) - y};
}

// --- The views as painted -----------------------------------------------------

struct Painted {
    View* view = nullptr;
    Rect rect;             // the view's bounds on the screen
    Rect clip;             // what the clipping ancestors and the screen leave visible
    double alpha = 1;      // its alpha times its ancestors'
    std::size_t end = 0;   // one past its last descendant
    bool scrolls = false;  // a scroll view is around it
    bool interactive = true;  // it and its ancestors take touches
    bool inFront = true;      // in the presentation in front (not behind a modal screen)
    Rect visible() const { return rect.intersection(clip); }
    bool shown() const {
        const Rect v = visible();
        return !v.isNull() && v.width() > 0 && v.height() > 0;
    }
};

void collectPainted(View* v, const Rect& clip, double alpha, bool scrolls, bool interactive, bool inFront,
                    std::vector<Painted>& out) {
    if (v->isHidden() || v->alpha() < kAuditInvisibleAlpha) return;
    const std::size_t at = out.size();
    Painted p;
    p.view = v;
    p.rect = onScreen(*v, v->bounds());
    p.clip = clip;
    p.alpha = alpha * v->alpha();
    p.scrolls = scrolls;
    p.interactive = interactive && v->isUserInteractionEnabled();
    p.inFront = inFront;
    out.push_back(p);
    const Rect inner = v->clipsToBounds() ? clip.intersection(p.rect) : clip;
    const bool innerScrolls = scrolls || dynamic_cast<ScrollView*>(v) != nullptr;
    // Under a window, what lies behind the presentation in front is
    // painted but not audited: a modal screen leaves it dimmed and out of reach.
    std::size_t front = 0;
    if (const Window* w = v->asWindow()) {
        if (const ViewController* top = w->topmostPresentedViewController(); top && top->viewIfLoaded()) {
            const auto& subs = v->subviews();
            for (std::size_t k = 0; k < subs.size(); ++k) {
                if (top->viewIfLoaded() == subs[k].get() || top->viewIfLoaded()->isDescendant(subs[k].get())) front = k;
            }
        }
    }
    const auto& subs = v->subviews();
    for (std::size_t k = 0; k < subs.size(); ++k)
        collectPainted(subs[k].get(), inner, p.alpha, innerScrolls, p.interactive, inFront && k >= front, out);
    out[at].end = out.size();
}

// The colour an image paints at a point of its placed rectangle.
std::optional<Color> imageColorAt(const Image& image, const Rect& placed, Point local, const Color& tint) {
    if (!placed.contains(local)) return std::nullopt;
    const Bitmap* pixels = image.bitmap();
    if (!pixels || pixels->width <= 0 || pixels->height <= 0 ||
        pixels->rgba.size() != std::size_t(pixels->width) * std::size_t(pixels->height) * 4) {
        return image.isEmpty() ? std::nullopt : std::optional<Color>(kAuditPlaceholderFill);
    }
    const int x = std::clamp(int((local.x - placed.minX()) / placed.width() * pixels->width), 0, pixels->width - 1);
    const int y = std::clamp(int((local.y - placed.minY()) / placed.height() * pixels->height), 0, pixels->height - 1);
    const auto* p = &pixels->rgba[(std::size_t(y) * pixels->width + x) * 4];
    const double a = p[3] / 255.0;
    if (image.renderingMode() == ImageRenderingMode::alwaysTemplate) return tint.withAlphaComponent(tint.alpha * a);
    return Color{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, a};
}

Color gradientAt(const GradientLayer& g, const Rect& b, Point local) {
    const auto& colors = g.colors;
    if (colors.size() == 1) return colors.front();
    const Point s{b.origin.x + g.startPoint.x * b.size.width, b.origin.y + g.startPoint.y * b.size.height};
    const Point e{b.origin.x + g.endPoint.x * b.size.width, b.origin.y + g.endPoint.y * b.size.height};
    const double dx = e.x - s.x, dy = e.y - s.y, length = dx * dx + dy * dy;
    const double t = length > 0 ? std::clamp(((local.x - s.x) * dx + (local.y - s.y) * dy) / length, 0.0, 1.0) : 0;
    auto stop = [&](std::size_t i) {
        return g.locations.size() == colors.size() ? g.locations[i] : double(i) / double(colors.size() - 1);
    };
    if (t <= stop(0)) return colors.front();
    for (std::size_t i = 1; i < colors.size(); ++i) {
        if (t <= stop(i)) {
            const double span = stop(i) - stop(i - 1);
            const double f = span > 0 ? (t - stop(i - 1)) / span : 1;
            const Color &a = colors[i - 1], &c = colors[i];
            return {a.red + (c.red - a.red) * f, a.green + (c.green - a.green) * f, a.blue + (c.blue - a.blue) * f,
                    a.alpha + (c.alpha - a.alpha) * f};
        }
    }
    return colors.back();
}

// A layer's own painting at a point of its bounds space, over `under`.
Color paintSublayer(const Layer& layer, Point inSuper, double alpha, const Color& tint, Color under) {
    if (layer.isHidden() || layer.opacity() < kAuditInvisibleAlpha) return under;
    const Rect frame = layer.frame();
    const Rect b = layer.bounds();
    const Point local{inSuper.x - frame.origin.x + b.origin.x, inSuper.y - frame.origin.y + b.origin.y};
    const double a = alpha * layer.opacity();
    if (b.contains(local)) {
        if (auto bg = layer.backgroundColor()) under = over(*bg, a, under);
        if (const auto* g = dynamic_cast<const GradientLayer*>(&layer); g && !g->colors.empty())
            under = over(gradientAt(*g, b, local), a, under);
        if (layer.contents) {
            if (auto c = imageColorAt(*layer.contents, b, local, Color::black())) under = over(*c, a, under);
        }
    }
    for (const auto& sub : layer.sublayers()) under = paintSublayer(*sub, local, a, tint, under);
    return under;
}

// What one view paints at a screen point, over `under`: its background and
// layers, and, unless `bodyOnly`, the content of its class.
Color paintView(const Painted& p, Point screen, bool bodyOnly, Color under) {
    if (!p.visible().contains(screen)) return under;
    const View& v = *p.view;
    const Point local = toLocal(v, screen);
    const Rect b = v.bounds();
    if (auto bg = v.backgroundColor()) under = over(*bg, p.alpha, under);
    const Layer& layer = v.layer();
    if (layer.contents) {
        if (auto c = imageColorAt(*layer.contents, b, local, v.tintColor())) under = over(*c, p.alpha, under);
    }
    for (const auto& sub : layer.sublayers()) under = paintSublayer(*sub, local, p.alpha, v.tintColor(), under);
    if (bodyOnly) return under;
    if (const auto* imageView = dynamic_cast<const ImageView*>(&v)) {
        const auto& shown = imageView->isHighlighted && imageView->highlightedImage() ? imageView->highlightedImage()
                                                                                      : imageView->image();
        if (shown && !shown->isEmpty()) {
            if (auto c = imageColorAt(*shown, placedInContentMode(shown->size(), b, imageView->contentMode), local, v.tintColor()))
                under = over(*c, p.alpha, under);
        }
    } else if (const auto* button = dynamic_cast<const Button*>(&v)) {
        if (auto background = button->currentBackgroundImage(); background && !background->isEmpty()) {
            if (auto c = imageColorAt(*background, button->backgroundRect(b), local, v.tintColor()))
                under = over(*c, p.alpha, under);
        }
    } else if (const auto* segments = dynamic_cast<const SegmentedControl*>(&v)) {
        under = over(segments->trackColor(), p.alpha, under);
        if (segments->selectedPlateRect().contains(local)) under = over(segments->selectedPlateColor(), p.alpha, under);
    }
    return under;
}

// --- Texts ------------------------------------------------------------------------

struct ShownText {
    std::string text;
    Font font;
    std::vector<Color> colors;
    std::vector<Rect> lines;  // each drawn line, in the view's bounds space
    bool cut = false;         // lines or a part of a line left out
    std::string cutDetail;
    bool enabled = true;
};

double lineX(const Rect& area, double width, TextAlignment alignment, LayoutDirection direction) {
    const bool rightToLeft = direction == LayoutDirection::rightToLeft;
    if (alignment == TextAlignment::center) return area.origin.x + (area.size.width - width) / 2;
    if (alignment == TextAlignment::right || (alignment == TextAlignment::natural && rightToLeft))
        return area.origin.x + area.size.width - width;
    return area.origin.x;
}

// Each line of a layout where it is drawn: one under the other from `top`
// with its paragraph's spacing, each as high as its largest font, placed by
// the alignment.
void placeLines(ShownText& shown, const TextLayout& layout, const Rect& area, double top, TextAlignment alignment,
                LayoutDirection direction) {
    double y = top;
    for (std::size_t i = 0; i < layout.lines.size() && i < layout.lineSizes.size(); ++i) {
        const Size size = layout.lineSizes[i];
        if (i < layout.lineTops.size()) y = top + layout.lineTops[i];
        // The line starts at its indent from the leading edge.
        const double indent = std::clamp(i < layout.lineIndents.size() ? layout.lineIndents[i] : 0.0, 0.0,
                                         std::max(0.0, area.size.width));
        Rect line = area;
        line.size.width -= indent;
        if (direction != LayoutDirection::rightToLeft) line.origin.x += indent;
        const double width = std::min(line.size.width, size.width);
        shown.lines.push_back({lineX(line, width, alignment, direction), y, width, size.height});
        y += size.height;
    }
}

double linesHeight(const TextLayout& layout) {
    double height = 0;
    for (const Size& size : layout.lineSizes) height += size.height;
    return height;
}

// The text with each of its fonts (the label's where a run has none) at
// `factor` of its size: what a label that shrinks its text to fit draws.
AttributedString scaledText(const AttributedString& text, const Font& base, double factor) {
    AttributedString out = text;
    TextAttributes all;
    all.font = base.withSize(base.pointSize() * factor);
    out.addAttributes(all, {0, text.length()});
    for (const auto& run : text.runs()) {
        if (!run.attributes.font) continue;
        TextAttributes own;
        own.font = run.attributes.font->withSize(run.attributes.font->pointSize() * factor);
        out.addAttributes(own, run.range);
    }
    return out;
}

// The smallest font a text is drawn in: the one whose size decides whether
// it counts as large text.
Font smallestFont(const AttributedString& text, const Font& base) {
    std::optional<Font> smallest;
    for (const auto& run : text.runs()) {
        const Font& font = run.attributes.font ? *run.attributes.font : base;
        if (!smallest || font.pointSize() < smallest->pointSize()) smallest = font;
    }
    return smallest.value_or(base);
}

std::optional<ShownText> labelText(const Label& label) {
    ShownText shown;
    shown.text = label.text();
    if (shown.text.empty()) return std::nullopt;
    shown.enabled = label.isEnabled;
    // The label's colour shows where a run has no colour of its own (all of
    // a plain text); a run's colour shows for the run.
    const Color base = label.isHighlighted && label.highlightedTextColor ? *label.highlightedTextColor
                                                                         : label.textColor();
    const auto attributed = label.attributedText();
    bool baseShows = !attributed || attributed->runs().empty();
    if (attributed) {
        for (const auto& run : attributed->runs()) {
            if (!run.attributes.foregroundColor) baseShows = true;
            else if (std::find(shown.colors.begin(), shown.colors.end(), *run.attributes.foregroundColor) ==
                     shown.colors.end())
                shown.colors.push_back(*run.attributes.foregroundColor);
        }
    }
    if (baseShows && std::find(shown.colors.begin(), shown.colors.end(), base) == shown.colors.end())
        shown.colors.insert(shown.colors.begin(), base);
    if (shown.colors.empty()) shown.colors.push_back(base);
    // Laid out as the label draws it: each run in its own font (a button's
    // attributed title in the title's), the label's font elsewhere.
    const AttributedString drawn = attributed ? *attributed : AttributedString(shown.text);
    shown.font = smallestFont(drawn, label.font());
    const Rect b = label.bounds();
    if (b.width() <= 0 || b.height() <= 0) {
        shown.cut = true;
        shown.cutDetail = fmt::format("the text has no room in a frame of {} x {}", formatNumber(b.width()),
                                      formatNumber(b.height()));
        return shown;
    }
    const TextLayoutRequest request{b.size.width, label.numberOfLines(), label.lineBreakMode()};
    auto layout = TextMetrics::layout(drawn, label.font(), request);
    // A label draws at least one line, whole, even in a frame lower than it.
    auto tooTall = [&](const TextLayout& l) { return l.lines.size() > 1 && linesHeight(l) > b.height() + kSlack; };
    bool cut = layout.truncated || tooTall(layout);
    if (cut && label.adjustsFontSizeToFitWidth && label.minimumScaleFactor > 0 && label.minimumScaleFactor < 1) {
        const auto shrunk = TextMetrics::layout(scaledText(drawn, label.font(), label.minimumScaleFactor),
                                                label.font(), request);
        cut = shrunk.truncated || tooTall(shrunk);
    }
    if (cut) {
        shown.cut = true;
        const auto full = TextMetrics::measure(drawn, label.font(), {b.size.width, 0, LineBreakMode::byWordWrapping});
        shown.cutDetail = fmt::format("the text needs {} x {} and the frame is {} x {}{}", formatNumber(full.width),
                                      formatNumber(full.height), formatNumber(b.width()), formatNumber(b.height()),
                                      label.numberOfLines() > 0 ? fmt::format(" ({} lines at most)", label.numberOfLines())
                                                                : std::string());
    }
    placeLines(shown, layout, b, b.origin.y + (b.size.height - layout.size.height) / 2, label.textAlignment,
               label.effectiveUserInterfaceLayoutDirection());
    return shown;
}

// One line of a field, as it draws its text or its placeholder.
ShownText fieldLine(const TextField& field, std::string text, Color color) {
    ShownText shown;
    shown.text = std::move(text);
    shown.font = field.font;
    shown.enabled = field.isEnabled();
    shown.colors.push_back(color);
    const Rect b = field.bounds();
    const double pad = field.borderStyle == TextBorderStyle::roundedRect ? 7 : 2;
    const Rect area{b.origin.x + pad, b.origin.y, std::max(0.0, b.size.width - 2 * pad), b.size.height};
    TextLayout line;
    line.lines = {shown.text};
    line.lineSizes = {{TextMetrics::measure(shown.text, field.font).width, field.font.lineHeight()}};
    placeLines(shown, line, area, b.origin.y + (b.size.height - field.font.lineHeight()) / 2, field.textAlignment,
               field.effectiveUserInterfaceLayoutDirection());
    return shown;
}

std::optional<ShownText> fieldText(const TextField& field) {
    std::string text = field.displayText();
    if (text.empty()) return std::nullopt;
    return fieldLine(field, std::move(text), field.drawnTextColor());
}

// The placeholder an empty field shows, in the colour it is drawn in.
std::optional<ShownText> placeholderText(const TextField& field) {
    if (!field.displayText().empty() || !field.placeholder() || field.placeholder()->empty()) return std::nullopt;
    return fieldLine(field, *field.placeholder(), field.drawnPlaceholderColor());
}

std::optional<ShownText> textViewText(const TextView& textView) {
    ShownText shown;
    shown.text = textView.text();
    if (shown.text.empty()) return std::nullopt;
    shown.font = textView.font;
    shown.colors.push_back(textView.drawnTextColor());
    const Rect b = textView.bounds();
    const auto inset = textView.textContainerInset;
    const Rect area{b.origin.x + inset.left, b.origin.y, std::max(0.0, b.size.width - inset.left - inset.right),
                    b.size.height};
    const auto layout = TextMetrics::layout(shown.text, shown.font, {area.size.width, 0, LineBreakMode::byWordWrapping});
    placeLines(shown, layout, area, b.origin.y + inset.top, textView.textAlignment,
               textView.effectiveUserInterfaceLayoutDirection());
    return shown;
}

std::optional<ShownText> textOf(const View& v) {
    if (const auto* label = dynamic_cast<const Label*>(&v)) return labelText(*label);
    if (const auto* field = dynamic_cast<const TextField*>(&v)) return fieldText(*field);
    if (const auto* textView = dynamic_cast<const TextView*>(&v)) return textViewText(*textView);
    return std::nullopt;
}

bool isLargeText(const Font& font) {
    return font.pointSize() >= 18 || (font.pointSize() >= 14 && font.weight() >= FontWeight::semibold);
}

// Lowercase words joined by dots or underscores, as the strings table's keys
// are ("label.save_recording", "text_share_audio"): with an underscore, or a
// dot after one of the keys' first words. File names and host names
// ("notes.txt", "quorvo.app") are not keys.
bool looksLikeKey(std::string_view text) {
    if (text.size() < 3 || text.size() > 80) return false;
    bool separator = false, underscore = false;
    char previous = '.';
    for (char c : text) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (c == '.' || c == '_') {
            if (previous == '.' || previous == '_') return false;
            separator = true;
            underscore = underscore || c == '_';
        } else if (!word) {
            return false;
        }
        previous = c;
    }
    if (!separator || previous == '.' || previous == '_' || !(text[0] >= 'a' && text[0] <= 'z')) return false;
    static const std::set<std::string_view> kFileAndHostEndings{"mp3", "m4a", "wav", "aac", "txt", "pdf", "png",
                                                                "jpg", "json", "com", "org", "net", "app", "io"};
    if (const auto dot = text.rfind('.'); dot != std::string_view::npos && kFileAndHostEndings.contains(text.substr(dot + 1)))
        return false;
    if (underscore) return true;
    const auto first = text.substr(0, text.find('.'));
    static const std::set<std::string_view> kKeyWords{"label", "text", "alert", "error", "button", "title",
                                                      "accessibility", "announcement", "language", "notification",
                                                      "view", "message", "placeholder", "screen"};
    return kKeyWords.contains(first);
}

// --- The audit --------------------------------------------------------------------

class Auditor {
public:
    std::vector<AuditFinding> run() {
        const Rect screen = Screen::bounds();
        const auto windows = Window::visibleWindows();
        // A window that covers the whole screen hides the windows behind it
        // from the person (an alert's window dims them).
        std::size_t firstAudited = 0;
        for (std::size_t k = 0; k < windows.size(); ++k) {
            if (holds(windows[k]->frame(), screen) && windows[k]->rootViewController()) firstAudited = k;
        }
        for (std::size_t k = 0; k < windows.size(); ++k) {
            windows[k]->layoutIfNeeded();
            collectPainted(windows[k], screen.intersection(windows[k]->frame()), 1, false, true, k >= firstAudited,
                           views_);
        }
        for (std::size_t i = 0; i < views_.size(); ++i) {
            const Painted& p = views_[i];
            if (!p.inFront) continue;
            if (!p.shown()) {
                emptyFrameText(p);
                // Placed out of sight inside a view that is in sight.
                if (const auto up = indexOf(p.view->superview()); up < views_.size() && views_[up].shown()) extent(i);
                continue;
            }
            // Out of sight behind an opaque view in front: nothing to see. A
            // control or cell hidden so is still one the person is meant to
            // tap (a button over a code box), unless what stands in front
            // hides the part of the screen it belongs to too (a page over
            // the page behind it): its centre is hit-tested.
            if (const auto front = occluder(i); front < views_.size()) {
                if (!hidesItsPlace(i, front)) target(p);
                continue;
            }
            text(i);
            placeholder(i);
            extent(i);
            target(p);
            labelled(p);
            images(p);
        }
        for (std::size_t i = 0; i < views_.size(); ++i) {
            if (views_[i].shown() && views_[i].inFront) overlaps(i);
        }
        return std::move(findings_);
    }

private:
    // The view a finding names: a button's own title label and image view
    // are the button.
    const View& owner(const View& v) const {
        if (auto* button = dynamic_cast<const Button*>(v.superview())) {
            if (button->titleLabelIfMade() == &v || button->imageViewIfMade() == &v) return *button;
        }
        return v;
    }

    void report(AuditIssue issue, const View& view, std::string detail) {
        const View& named = owner(view);
        if (!reported_.insert({&named, issue}).second) return;
        AuditFinding f;
        f.issue = issue;
        f.viewClass = named.dumpClassName();
        f.identifier = named.accessibilityIdentifier();
        f.text = named.displayText();
        f.frame = onScreen(named, named.bounds());
        f.detail = std::move(detail);
        findings_.push_back(std::move(f));
    }

    static std::string describe(const View& v) {
        std::string out = v.dumpClassName();
        if (!v.accessibilityIdentifier().empty()) out += " #" + v.accessibilityIdentifier();
        if (const auto t = v.displayText(); !t.empty()) out += " \"" + shortText(t) + "\"";
        return out;
    }

    std::size_t indexOf(const View* v) {
        if (indices_.size() != views_.size()) {
            indices_.clear();
            for (std::size_t i = 0; i < views_.size(); ++i) indices_.emplace(views_[i].view, i);
        }
        const auto it = indices_.find(v);
        return it == indices_.end() ? views_.size() : it->second;
    }

    // The first opaque view painted later (not inside this one) that covers
    // all of what can be seen of it; views_.size() for none.
    std::size_t occluder(std::size_t index) const {
        const Rect seen = views_[index].visible();
        for (std::size_t j = views_[index].end; j < views_.size(); ++j) {
            const Painted& front = views_[j];
            const auto background = front.view->backgroundColor();
            if (!background || background->alpha * front.alpha < 0.99 || !front.shown()) continue;
            if (holds(front.visible(), seen)) return j;
        }
        return views_.size();
    }

    // Whether the view in front at `front` is a panel laid over the place
    // the one at `index` stands in (the first view around it that is larger
    // than it): it spans that place's whole width or height, as a bar over
    // a header or a page over a page does, rather than a button dropped on
    // one of a row's boxes.
    bool hidesItsPlace(std::size_t index, std::size_t front) {
        const Rect seen = views_[index].visible();
        for (const View* up = views_[index].view->superview(); up; up = up->superview()) {
            const auto at = indexOf(up);
            if (at >= views_.size()) return true;
            const Rect place = views_[at].visible();
            if (place.width() <= seen.width() + kSlack && place.height() <= seen.height() + kSlack) continue;
            const Rect panel = views_[front].visible();
            return (panel.minX() <= place.minX() + kSlack && panel.maxX() >= place.maxX() - kSlack) ||
                   (panel.minY() <= place.minY() + kSlack && panel.maxY() >= place.maxY() - kSlack);
        }
        return true;
    }

    // What is drawn at a screen point before the view at `index` draws its
    // content (its own background and layers included).
    Color backdrop(std::size_t index, Point screen) const {
        Color under = Color::black();
        for (std::size_t j = 0; j <= index; ++j) under = paintView(views_[j], screen, j == index, under);
        return under;
    }

    void emptyFrameText(const Painted& p) {
        // A label with text squeezed to nothing inside a visible area.
        const auto* label = dynamic_cast<const Label*>(p.view);
        if (!label || label->text().empty() || p.clip.isNull() || !p.clip.contains(p.rect.origin)) return;
        if (auto shown = labelText(*label); shown && shown->cut) report(AuditIssue::clipped, *p.view, shown->cutDetail);
    }

    void text(std::size_t index) {
        const Painted& p = views_[index];
        const auto& shown = shownText(index);
        if (!shown) return;
        const View& v = *p.view;
        if (shown->cut) report(AuditIssue::clipped, v, shown->cutDetail);
        rawKey(v, shown->text);
        // Texts of inactive parts (a disabled label or control, or one inside
        // a part marked not enabled) are exempt from the contrast rule.
        if (!shown->enabled || inactive(owner(v))) return;
        contrast(index, *shown, isLargeText(shown->font) ? 3.0 : 4.5);
    }

    // An empty field's placeholder. A placeholder is lighter than text by
    // design (the system's grey is about 30 % opaque) and says what to type
    // rather than holding what was typed: it is held to the large-text
    // threshold, 3:1, whatever its size.
    void placeholder(std::size_t index) {
        const Painted& p = views_[index];
        const auto* field = dynamic_cast<const TextField*>(p.view);
        if (!field) return;
        const auto shown = placeholderText(*field);
        if (!shown || !shown->enabled || inactive(owner(*field))) return;
        contrast(index, *shown, 3.0, "the placeholder: ");
    }

    // The lowest contrast over a few points along each of the first lines,
    // a finding when it is below `needed`.
    void contrast(std::size_t index, const ShownText& shown, double needed, std::string_view what = {}) {
        const Painted& p = views_[index];
        const View& v = *p.view;
        double worst = 22;
        Color worstText, worstBack;
        const std::size_t lines = std::min<std::size_t>(shown.lines.size(), 3);
        for (std::size_t l = 0; l < lines; ++l) {
            const Rect& line = shown.lines[l];
            for (double f : {0.25, 0.5, 0.75}) {
                const Point screen = toScreen(v, {line.origin.x + line.size.width * f, line.midY()});
                if (!p.visible().contains(screen)) continue;
                const Color back = backdrop(index, screen);
                for (const Color& c : shown.colors) {
                    const Color drawn = over(c, p.alpha, back);
                    const double r = ratioOf(drawn, back);
                    if (r < worst) {
                        worst = r;
                        worstText = c;
                        worstBack = back;
                    }
                }
            }
        }
        if (worst < needed - 1e-9) {
            report(AuditIssue::contrast, v,
                   fmt::format("{}{:.2f}:1, {} on {}, below {}:1", what, worst, worstText.description(),
                               worstBack.description(), formatNumber(needed)));
        }
    }

    static bool inactive(const View& v) {
        for (const View* up = &v; up; up = up->superview()) {
            if (const auto* control = dynamic_cast<const Control*>(up); control && !control->isEnabled()) return true;
            if (up->accessibilityTraits() & AccessibilityTrait::notEnabled) return true;
        }
        return false;
    }

    void rawKey(const View& v, const std::string& shown) {
        constexpr std::string_view kNoValue = "\x1f(no value)\x1f";
        if (auto bundle = Bundle::main()) {
            const auto value = BundleStrings::localizedString(*bundle, shown, kNoValue);
            if (value != kNoValue && value != shown) {
                report(AuditIssue::rawKey, v, fmt::format("a key of the strings table, whose text is \"{}\"", shortText(value)));
                return;
            }
        }
        // Typed text is the user's: only a key itself counts there.
        if (!dynamic_cast<const TextField*>(&v) && !dynamic_cast<const TextView*>(&v) && looksLikeKey(shown))
            report(AuditIssue::rawKey, v, "looks like a key of the strings table");
    }

    // The part of a view a person sees drawn: a label's lines, an image's
    // placed picture, a control's frame; on the screen. Null for nothing.
    Rect content(std::size_t index) {
        const Painted& p = views_[index];
        const View& v = *p.view;
        if (const auto& shown = shownText(index)) {
            if (shown->cut) return p.rect;
            Rect out = Rect::null();
            for (const auto& line : shown->lines) out = unite(out, onScreen(v, line));
            return out;
        }
        if (const auto* imageView = dynamic_cast<const ImageView*>(&v)) {
            if (!imageView->image() || imageView->image()->isEmpty()) return Rect::null();
            Rect placed = placedInContentMode(imageView->image()->size(), v.bounds(), v.contentMode);
            // What the picture paints: its clear margins are not drawn.
            if (const auto* bitmap = imageView->image()->bitmap()) placed = paintedPart(*bitmap, placed);
            if (placed.isNull()) return placed;
            return onScreen(v, v.clipsToBounds() ? placed.intersection(v.bounds()) : placed);
        }
        if (dynamic_cast<const Control*>(&v) || dynamic_cast<const TableViewCell*>(&v) ||
            dynamic_cast<const CollectionViewCell*>(&v)) {
            return p.rect;
        }
        return Rect::null();
    }

    // Texts, images and controls inside the screen and their superview.
    void extent(std::size_t index) {
        const Painted& p = views_[index];
        const View& v = *p.view;
        if (&owner(v) != &v) {
            // A button's own title: cut by the button.
            if (const auto& shown = shownText(index); shown && !shown->cut) {
                const Rect c = content(index);
                const Rect button = onScreen(owner(v), owner(v).bounds());
                if (!c.isNull() && !holds(button, c))
                    report(AuditIssue::clipped, v, fmt::format("the title {} runs outside the button", formatRect(c)));
            }
            return;
        }
        const Rect c = content(index);
        if (c.isNull() || c.width() <= 0 || c.height() <= 0) return;
        const Rect screen = Screen::bounds();
        if (!p.scrolls && !holds(screen, c)) {
            report(AuditIssue::clipped, v, fmt::format("{} runs outside the screen {}", formatRect(c), formatRect(screen)));
            return;
        }
        // In a list that scrolls only up and down, what runs past the
        // screen's side never comes into sight.
        if (p.scrolls && (c.minX() < screen.minX() - kSlack || c.maxX() > screen.maxX() + kSlack) &&
            !scrollsSideways(v)) {
            report(AuditIssue::clipped, v,
                   fmt::format("{} runs past the side of the screen {}, where its scroll view does not scroll",
                               formatRect(c), formatRect(screen)));
            return;
        }
        const View* super = v.superview();
        if (!super || super->asWindow() || dynamic_cast<const ScrollView*>(super)) return;
        const Rect superRect = onScreen(*super, super->bounds());
        if (!holds(superRect, c)) {
            report(AuditIssue::clipped, v,
                   fmt::format("{} runs outside its superview {} {}", formatRect(c), describe(*super), formatRect(superRect)));
        }
    }

    // Whether a scroll view around `v` scrolls sideways.
    static bool scrollsSideways(const View& v) {
        for (const View* up = v.superview(); up; up = up->superview()) {
            const auto* scroll = dynamic_cast<const ScrollView*>(up);
            if (!scroll || !scroll->isScrollEnabled()) continue;
            if (scroll->alwaysBounceHorizontal ||
                scroll->contentSize().width + scroll->adjustedContentInset().horizontal() > scroll->bounds().width() + kSlack)
                return true;
        }
        return false;
    }

    static bool systemSized(const View& v) {
        return dynamic_cast<const Switch*>(&v) || dynamic_cast<const Slider*>(&v) ||
               dynamic_cast<const SegmentedControl*>(&v) || dynamic_cast<const PageControl*>(&v) ||
               (dynamic_cast<const TextField*>(&v) && v.superview() && dynamic_cast<const SearchBar*>(v.superview()));
    }

    static bool selectableCell(const View& v) {
        if (const auto* cell = dynamic_cast<const TableViewCell*>(&v)) {
            const auto* table = dynamic_cast<const TableView*>(v.superview());
            return table && table->allowsSelection && cell->selectionStyle != TableViewCellSelectionStyle::none;
        }
        if (dynamic_cast<const CollectionViewCell*>(&v)) {
            const auto* collection = dynamic_cast<const CollectionView*>(v.superview());
            return collection && collection->allowsSelection;
        }
        return false;
    }

    // Whether touches reach a view drawn smaller than a finger all over a
    // finger's area around its centre (a touch area beyond its frame, as
    // the platform's bar buttons have): probed at that area's four edges.
    static bool takesAFinger(const View& v, const Rect& rect) {
        const Rect area = rect.grownTo({kSmallestTarget, kSmallestTarget}).insetBy(kSlack, kSlack);
        const Point c = area.center();
        for (const Point probe : {Point{area.minX(), c.y}, Point{area.maxX(), c.y}, Point{c.x, area.minY()},
                                  Point{c.x, area.maxY()}}) {
            View* hit = TouchInjector::hitTest(probe);
            if (!hit || (hit != &v && !hit->isDescendant(&v))) return false;
        }
        return true;
    }

    // Whether a scroll view around `v` can bring `rect` (on the screen)
    // whole into the part of its frame above the keyboard and inside its
    // content inset, between its least and its greatest offset: a list that
    // makes room for the keys scrolls its rows clear of them, one that does
    // not leaves its foot under them.
    static bool scrollsClearOfTheKeys(const View& v, const Rect& rect, double keysTop) {
        for (const View* up = v.superview(); up; up = up->superview()) {
            const auto* scroll = dynamic_cast<const ScrollView*>(up);
            if (!scroll || !scroll->isScrollEnabled()) continue;
            const Rect frame = onScreen(*scroll, scroll->bounds());
            const EdgeInsets inset = scroll->adjustedContentInset();
            const double top = frame.minY() + inset.top;
            const double bottom = std::min(frame.maxY() - inset.bottom, keysTop);
            const double offset = scroll->contentOffset().y;
            // How far the content may move up (positive) or down from here.
            const double up_ = scroll->maximumContentOffset().y - offset;
            const double down = scroll->minimumContentOffset().y - offset;
            const double least = std::max(rect.maxY() - bottom, down);
            const double most = std::min(rect.minY() - top, up_);
            if (least <= most + kSlack) return true;
        }
        return false;
    }

    // Whether a screen point lies in the band along an edge of the scroll
    // view around `v` that the scroll view's content inset keeps clear.
    static bool inInsetBand(const View& v, Point screen) {
        for (const View* up = v.superview(); up; up = up->superview()) {
            const auto* scroll = dynamic_cast<const ScrollView*>(up);
            if (!scroll) continue;
            const Rect frame = onScreen(*scroll, scroll->bounds());
            return frame.contains(screen) && !frame.inset(scroll->adjustedContentInset()).contains(screen);
        }
        return false;
    }

    // Controls and selectable cells: large enough, and reached by a touch.
    void target(const Painted& p) {
        const View& v = *p.view;
        const auto* control = dynamic_cast<const Control*>(&v);
        if (!control && !selectableCell(v)) return;
        if (control && (!control->isEnabled() || &owner(v) != &v)) return;
        if (!p.interactive) return;
        if (!systemSized(v) && (p.rect.width() < kSmallestTarget - kSlack || p.rect.height() < kSmallestTarget - kSlack) &&
            !takesAFinger(v, p.rect)) {
            report(AuditIssue::small, v,
                   fmt::format("{} x {}, smaller than 44 x 44", formatNumber(p.rect.width()), formatNumber(p.rect.height())));
        }
        const Rect visible = p.visible();
        const Point centre = visible.center();
        // Under the software keyboard, which stands in front of every window
        // (a list scrolls its rows clear of it; the tab bar is the screen's
        // foot, which the keyboard stands over on the system too).
        if (Keyboard::isVisible() && Keyboard::frame().contains(centre) && !inTabBar(v) &&
            !(p.scrolls && scrollsClearOfTheKeys(v, p.rect, Keyboard::frame().minY()))) {
            report(AuditIssue::covered, v,
                   fmt::format("a touch at ({},{}) reaches the keyboard (its top at {}){}", formatNumber(centre.x),
                               formatNumber(centre.y), formatNumber(Keyboard::frame().minY()),
                               p.scrolls ? ", and its scroll view cannot move it above the keys" : ""));
            return;
        }
        // Half out of sight in a scroll view: scrolled into view before a tap.
        if (p.scrolls && !holds(visible, p.rect)) return;
        // Under what lies over a scroll view's edge where its content inset
        // makes room (a bar over a list's foot): scrolled clear before a tap.
        if (p.scrolls && inInsetBand(v, centre)) return;
        View* hit = TouchInjector::hitTest(centre);
        if (!hit || hit == &v || hit->isDescendant(&v) || v.isDescendant(hit) || inNotificationBanner(hit)) {
            // A row of a list whose edge runs under a fixed bar or footer
            // that the list does not make room for: that part can never be
            // scrolled clear of it.
            if (p.scrolls) underAFixedView(p, visible);
            return;
        }
        report(AuditIssue::covered, v,
               fmt::format("a touch at ({},{}) reaches {}", formatNumber(centre.x), formatNumber(centre.y), describe(*hit)));
    }

    void underAFixedView(const Painted& p, const Rect& visible) {
        const View& v = *p.view;
        const ScrollView* list = nullptr;
        for (const View* up = v.superview(); up && !list; up = up->superview()) list = dynamic_cast<const ScrollView*>(up);
        // Probed 4 points inside its top and bottom edges.
        constexpr double kInside = 4;
        if (!list || visible.height() < 3 * kInside) return;
        const double x = visible.center().x;
        for (const double y : {visible.minY() + kInside, visible.maxY() - kInside}) {
            const Point probe{x, y};
            View* hit = TouchInjector::hitTest(probe);
            if (!hit || hit == &v || hit->isDescendant(&v) || v.isDescendant(hit) || hit->isDescendant(list) ||
                inNotificationBanner(hit))
                continue;
            if (inInsetBand(v, probe)) continue;
            // A bar or footer is seen: a clear overlay (a page's controls
            // laid over it) hides nothing of the row.
            bool drawn = false;
            for (const View* up = hit; up && !list->isDescendant(up); up = up->superview()) {
                if (const auto bg = up->backgroundColor(); bg && bg->alpha >= 0.5) drawn = true;
            }
            if (!drawn) continue;
            report(AuditIssue::covered, v,
                   fmt::format("its edge at ({},{}) is under {}, which its list does not scroll it clear of",
                               formatNumber(x), formatNumber(y), describe(*hit)));
            return;
        }
    }

    // The system's notification banner passes over the app by itself: what
    // it covers for its few seconds is not the app's layout.
    static bool inNotificationBanner(const View* v) {
        for (; v; v = v->superview()) {
            if (v->accessibilityIdentifier() == NotificationBanners::identifier) return true;
        }
        return false;
    }

    static bool inTabBar(const View& v) {
        for (const View* up = &v; up; up = up->superview()) {
            if (dynamic_cast<const TabBar*>(up)) return true;
        }
        return false;
    }

    static bool hasImage(const std::optional<Image>& image) { return image && !image->isEmpty(); }

    // The part of `placed` (where a bitmap is drawn) that its pixels that
    // are not clear cover; null when every pixel is clear.
    static Rect paintedPart(const Bitmap& bitmap, const Rect& placed) {
        if (bitmap.width <= 0 || bitmap.height <= 0 ||
            bitmap.rgba.size() < std::size_t(bitmap.width) * std::size_t(bitmap.height) * 4)
            return placed;
        const auto box = detail::paintedBox(bitmap, 8);
        if (!box) return Rect::null();
        const double sx = placed.width() / bitmap.width, sy = placed.height() / bitmap.height;
        return {placed.minX() + box->left * sx, placed.minY() + box->top * sy, box->width() * sx, box->height() * sy};
    }

    bool showsSomething(std::size_t index) const {
        const Painted& whole = views_[index];
        for (std::size_t j = index; j < whole.end; ++j) {
            const View& v = *views_[j].view;
            // In a scroll view, what lies in the view but out of sight (a row
            // at the table's end) scrolls into sight.
            const Rect inView = views_[j].rect.intersection(whole.rect);
            if (whole.scrolls ? inView.isNull() || inView.width() <= 0 || inView.height() <= 0 : !views_[j].shown())
                continue;
            if (!v.displayText().empty()) return true;
            if (const auto* imageView = dynamic_cast<const ImageView*>(&v); imageView && hasImage(imageView->image()))
                return true;
            if (const auto* button = dynamic_cast<const Button*>(&v);
                button && (hasImage(button->currentImage()) || hasImage(button->currentBackgroundImage())))
                return true;
            if (j != index && dynamic_cast<const Control*>(&v)) return true;
        }
        return false;
    }

    void labelled(const Painted& p) {
        const View& v = *p.view;
        const bool label = !v.accessibilityLabel().empty();
        if (const auto* button = dynamic_cast<const Button*>(&v)) {
            if (!label && v.displayText().empty() && !hasImage(button->currentImage()) &&
                !hasImage(button->currentBackgroundImage()))
                report(AuditIssue::unlabelled, v, "a button with neither a title, an image nor an accessibility label");
        } else if (const auto* imageView = dynamic_cast<const ImageView*>(&v)) {
            if (&owner(v) != &v) return;
            if (!label && !hasImage(imageView->image()) && imageView->animationImages.empty())
                report(AuditIssue::unlabelled, v, "an image view with neither an image nor an accessibility label");
        } else if (dynamic_cast<const TableViewCell*>(&v) || dynamic_cast<const CollectionViewCell*>(&v)) {
            if (!label && !showsSomething(indexOf(&v)))
                report(AuditIssue::unlabelled, v, "a cell with neither a text, an image nor an accessibility label");
        }
    }

    void checkImage(const View& v, const std::optional<Image>& image) {
        if (!image || image->isEmpty()) return;
        if (!image->name().empty() && !image->isSymbol() && !Image::named(image->name())) {
            report(AuditIssue::missingImage, v, fmt::format("the bundle has no image \"{}\"", image->name()));
        } else if (!image->bitmap()) {
            report(AuditIssue::missingImage, v,
                   fmt::format("the image \"{}\" has no pixels and is drawn as a placeholder box", image->name()));
        }
    }

    void images(const Painted& p) {
        const View& v = *p.view;
        checkImage(v, v.layer().contents);
        if (auto why = v.missingPicture(); !why.empty()) report(AuditIssue::missingImage, v, std::move(why));
        if (const auto* imageView = dynamic_cast<const ImageView*>(&v)) checkImage(v, imageView->image());
        if (const auto* button = dynamic_cast<const Button*>(&v)) {
            checkImage(v, button->currentBackgroundImage());
            // The image itself is checked on the button's image view.
        }
    }

    // The drawn contents inside a subtree, on the screen, cut by what
    // clips them.
    void contents(std::size_t index, std::vector<std::pair<Rect, const View*>>& out) {
        for (std::size_t j = index; j < views_[index].end; ++j) {
            if (!views_[j].shown()) continue;
            Rect c = content(j);
            if (c.isNull()) continue;
            c = c.intersection(views_[j].clip);
            if (!c.isNull() && c.width() > 0 && c.height() > 0) out.emplace_back(c, views_[j].view);
            // A control or cell is one piece: what it holds is its own.
            if (dynamic_cast<const Control*>(views_[j].view) || dynamic_cast<const TableViewCell*>(views_[j].view) ||
                dynamic_cast<const CollectionViewCell*>(views_[j].view)) {
                j = views_[j].end - 1;
            }
        }
    }

    void overlaps(std::size_t index) {
        const Painted& parent = views_[index];
        const bool inScroll = dynamic_cast<const ScrollView*>(parent.view) != nullptr;
        std::vector<std::size_t> children;
        for (std::size_t j = index + 1; j < parent.end; j = views_[j].end) {
            if (views_[j].shown()) children.push_back(j);
        }
        if (children.size() < 2) return;
        auto isCell = [](const View* v) {
            return dynamic_cast<const TableViewCell*>(v) || dynamic_cast<const CollectionViewCell*>(v);
        };
        std::vector<std::vector<std::pair<Rect, const View*>>> pieces(children.size());
        for (std::size_t k = 0; k < children.size(); ++k) contents(children[k], pieces[k]);
        for (std::size_t a = 0; a < children.size(); ++a) {
            for (std::size_t b = a + 1; b < children.size(); ++b) {
                const Painted& back = views_[children[a]];
                const Painted& front = views_[children[b]];
                // A scroll view's headers float over its rows on purpose.
                if (inScroll && !(isCell(back.view) && isCell(front.view))) continue;
                // One covering the other whole: a background, an overlay, a badge.
                if (holds(back.rect, front.rect) || holds(front.rect, back.rect)) continue;
                reportOverlap(pieces[a], pieces[b]);
                reportTouch(children[a], children[b]);
            }
        }
    }

    // The drawn lines of every text inside a subtree (a control's title
    // too), on the screen, cut by what clips them.
    void textLines(std::size_t index, std::vector<std::pair<Rect, const View*>>& out) {
        for (std::size_t j = index; j < views_[index].end; ++j) {
            if (!views_[j].shown()) continue;
            const auto& shown = shownText(j);
            if (!shown) continue;
            const View& v = *views_[j].view;
            auto add = [&](Rect r) {
                r = r.intersection(views_[j].clip);
                if (!r.isNull() && r.width() > 0 && r.height() > 0) out.emplace_back(r, &v);
            };
            if (shown->cut) add(views_[j].rect);
            else
                for (const auto& line : shown->lines) add(onScreen(v, line));
        }
    }

    // A text of punctuation only ("...", ":"), which a layout joins to the
    // text beside it ("Loading" and its dots).
    static bool joinsItsNeighbour(const View& v) {
        std::string text = v.displayText();
        for (std::size_t at; (at = text.find("\u2026")) != std::string::npos;) text.erase(at, 3);
        return std::ranges::none_of(text, [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte >= 0x80 || std::isalnum(byte);
        });
    }

    // Texts of two siblings side by side on one line, closer than a space:
    // "Like", "Follow" and "Rate" read as "LikeFollowRate". A text of
    // punctuation only is joined to its neighbour by its layout.
    void reportTouch(std::size_t back, std::size_t front) {
        constexpr double kTouchGap = 3;
        std::vector<std::pair<Rect, const View*>> left, right;
        textLines(back, left);
        if (left.empty()) return;
        textLines(front, right);
        for (const auto& [rb, vb] : left) {
            for (const auto& [rf, vf] : right) {
                const double shared = std::min(rb.maxY(), rf.maxY()) - std::max(rb.minY(), rf.minY());
                if (shared < 0.5 * std::min(rb.height(), rf.height())) continue;
                const double gap = std::max(rf.minX() - rb.maxX(), rb.minX() - rf.maxX());
                // Texts drawn over each other are the overlap above.
                if (gap >= kTouchGap || gap <= -1 || joinsItsNeighbour(*vb) || joinsItsNeighbour(*vf)) continue;
                report(AuditIssue::overlap, owner(*vf),
                       fmt::format("its text touches the text of {} ({} points apart on one line at ({},{}))",
                                   describe(owner(*vb)), formatNumber(std::max(0.0, gap)),
                                   formatNumber(std::min(rb.maxX(), rf.maxX())), formatNumber(rf.minY())));
                return;
            }
        }
    }

    // The first piece of the front sibling that overlaps one of the back one's.
    void reportOverlap(const std::vector<std::pair<Rect, const View*>>& back,
                       const std::vector<std::pair<Rect, const View*>>& front) {
        for (const auto& [rb, vb] : back) {
            for (const auto& [rf, vf] : front) {
                const Rect both = rb.intersection(rf);
                if (both.isNull() || both.width() < 1 || both.height() < 1) continue;
                report(AuditIssue::overlap, *vf,
                       fmt::format("overlaps {} by {} x {} at ({},{})", describe(owner(*vb)), formatNumber(both.width()),
                                   formatNumber(both.height()), formatNumber(both.minX()), formatNumber(both.minY())));
                return;
            }
        }
    }

    // Each view's laid-out text, computed once (text layout is the costly part).
    const std::optional<ShownText>& shownText(std::size_t index) {
        if (texts_.size() != views_.size()) {
            texts_.assign(views_.size(), std::nullopt);
            laidOut_.assign(views_.size(), false);
        }
        if (!laidOut_[index]) {
            texts_[index] = textOf(*views_[index].view);
            laidOut_[index] = true;
        }
        return texts_[index];
    }

    std::vector<Painted> views_;
    std::vector<std::optional<ShownText>> texts_;
    std::vector<bool> laidOut_;
    std::unordered_map<const View*, std::size_t> indices_;
    std::vector<AuditFinding> findings_;
    std::set<std::pair<const View*, AuditIssue>> reported_;
};

}  // namespace

std::vector<AuditFinding> Driver::audit() const {
    layoutAll();
    return Auditor().run();
}

}  // namespace platform::ui::test
